#!/usr/bin/env bash
# Installs what is needed, builds the three programs and fills the bundled examples into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target housefill flatfill objectfill

mkdir -p out
# Each program says where it wrote the filled document.
build/release/housefill --force --output=out/house.filled.docx examples/house/house.txt 1
build/release/flatfill --force --output=out/flat.filled.docx examples/flat/flat.txt 1
build/release/objectfill --force --output=out/object.filled.docx examples/object/object.txt

echo
echo "The filled examples are in $(pwd)/out:"
ls -l out/*.filled.docx
