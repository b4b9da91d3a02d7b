#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/apt-install.sh cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  libpugixml-dev libzip-dev python3 libreoffice-writer-nogui libreoffice-dev \
  clang libclang-rt-14-dev
