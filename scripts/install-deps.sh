#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

# libssl-dev: the SHA-256 that keys the conversion cache; poppler-utils: the tests read the PDF
# copy back; fontconfig and fonts-dejavu-core: the test of the user's fonts copies a serif under
# a home of its own and asks fc-match for it; perl: a parent that ignores SIGCHLD.
bash scripts/apt-install.sh cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  libpugixml-dev libzip-dev zlib1g-dev libssl-dev python3 libreoffice-writer-nogui \
  libreoffice-dev gettext locales clang libclang-rt-14-dev poppler-utils fontconfig \
  fonts-dejavu-core perl

# The tests of the Russian messages run under ru_RU.UTF-8.
if ! locale -a 2>/dev/null | grep -qx 'ru_RU.utf8'; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
