#!/usr/bin/env bash
# Builds the Windows programs and runs their tests under Wine, headless, in a throwaway prefix:
# the unit tests cross-built for Windows, and the programs against the stand-in Word server.
#
#   bash scripts/run-windows-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# script (bsdutils) gives the console cases a terminal.
bash scripts/apt-install.sh wine64 wine xvfb xauth xdotool imagemagick locales unzip bsdutils
# Wine takes the ANSI code page from the locale: ru_RU.UTF-8 gives 1251, en_US.UTF-8 (an English
# Windows) 1252.
for name in ru_RU en_US; do
  if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
    $sudo localedef -i "$name" -f UTF-8 "$name.UTF-8"
  fi
done

# The documents of the stand-in are compared with those of the console programs, which build
# with what the native tests need; the Wine cases also run python3.
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target housefill flatfill objectfill

WINEPREFIX=$(mktemp -d /tmp/fill-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ru_RU.UTF-8
# The windows and error boxes need a display: a virtual one of our own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WINEPREFIX.display" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.display"
}
trap cleanup EXIT
for _ in $(seq 1 50); do [ -s "$WINEPREFIX.display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$WINEPREFIX.display")"
export DISPLAY

# The first start of a prefix now and then fails on a busy machine; try it again afresh.
for attempt in 1 2 3; do
  if timeout 180 wineboot --init >/dev/null 2>&1 && timeout 60 wineserver -w; then break; fi
  echo "wineboot failed (attempt $attempt), retrying" >&2
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
  [ "$attempt" -lt 3 ] || exit 1
done
# One server for all the tests, or each Wine process waits for the last one's to go away.
wineserver -p </dev/null >/dev/null 2>&1
# Wine's own service and desktop processes start with the first program that needs them and
# keep its standard handles; start them here, so that they hold none of the tests' pipes.
: >"$WINEPREFIX/empty.txt"
timeout 60 wine build/windows/bin/objectfill.exe --trace "Z:${WINEPREFIX//\//\\}\\empty.txt" \
  </dev/null >/dev/null 2>&1 || true

ctest --test-dir build/windows --output-on-failure --timeout 300 "$@"
