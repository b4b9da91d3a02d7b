#!/usr/bin/env bash
# Builds the Windows programs (housefill.exe, flatfill.exe, objectfill.exe) and their unit tests
# with Debian's mingw-w64. Debian ships no mingw builds of libzip, pugixml or GoogleTest, so they
# are built here from Debian's own sources into build/windows-deps (kept between runs; delete it
# to rebuild them). The programs land in build/windows/bin.
#
#   bash scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
deps="$root/build/windows-deps"
build="$root/build/windows"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

bash scripts/apt-install.sh cmake make pkg-config dpkg-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest gettext

# The Debian source packages of the libraries, from the mirror that the machine already uses.
fetch_sources() {
  local sources=/etc/apt/sources.list.d/fill-windows-deb-src.sources
  if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    local mirror
    mirror=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | grep -v security | head -n1 |
      awk '{print $2}')
    if [ -z "$mirror" ]; then
      mirror=$(grep -hs '^deb ' /etc/apt/sources.list | grep -v security | head -n1 | awk '{print $2}')
    fi
    mirror=${mirror:-http://deb.debian.org/debian}
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
      "$mirror" /usr/share/keyrings/debian-archive-keyring.gpg | $sudo tee "$sources" >/dev/null
    $sudo apt-get update
  fi
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get source --only-source libzip pugixml)
}

cmake_deps() {
  local source=$1 name=$2
  shift 2
  cmake -S "$source" -B "$deps/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$deps/build/$name" -j "$jobs"
  cmake --install "$deps/build/$name"
}

stamp="$deps/.built"
if [ ! -f "$stamp" ]; then
  rm -rf "$deps"
  fetch_sources
  cmake_deps "$(ls -d "$deps"/src/libzip-*/)" libzip \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  cmake_deps "$(ls -d "$deps"/src/pugixml-*/)" pugixml -DPUGIXML_BUILD_TESTS=OFF
  cmake_deps /usr/src/googletest googletest -Dgtest_disable_pthreads=OFF
  touch "$stamp"
fi

# pkg-config sees only the libraries built for mingw, with what their static builds link.
export PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DPKG_CONFIG_ARGN=--static \
  -DFILL_BUILD_BENCH=OFF -DFILL_WITH_WRITER=OFF \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build/bin"
cmake --build "$build" -j "$jobs"

# The archive for Windows users: the programs, a README in Russian and English, the examples.
rm -f "$build"/fillprograms-*-windows-x64.zip
(cd "$build" && cpack -G ZIP)
