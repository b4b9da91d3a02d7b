#!/usr/bin/env bash
# Installs what is needed, builds the three programs and fills the bundled examples into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target housefill flatfill objectfill

mkdir -p out
fill() {
  local program=$1 data=$2 output=$3
  shift 3
  "build/release/$program" --force "--output=$output" "$data" "$@"
  echo "$program: $data -> $output"
}
fill housefill examples/house/house.txt out/house.filled.docx 1
fill flatfill examples/flat/flat.txt out/flat.filled.docx 1
fill objectfill examples/object/object.txt out/object.filled.docx

echo
echo "The filled examples are in $(pwd)/out:"
ls -l out/*.filled.docx
