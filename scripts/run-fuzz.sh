#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# each for a bounded time on the committed seeds, the bundled examples and, when it is beside
# the checkout, a few documents of the shared corpus. A crash, a hang or a leak fails the run;
# the input that caused it is left in build/fuzz/findings.
#
#   bash scripts/run-fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

# The targets link the test support library (GoogleTest) and the engine (zlib, libcrypto).
bash scripts/apt-install.sh clang libclang-rt-14-dev cmake make pkg-config gettext libpugixml-dev \
  libzip-dev zlib1g-dev libssl-dev libgtest-dev

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILL_SANITIZE=ON \
  -DFILL_BUILD_FUZZ=ON -DFILL_BUILD_TESTS=OFF -DFILL_BUILD_BENCH=OFF -DFILL_WITH_WRITER=OFF
cmake --build "$build" -j "$(nproc)" --target package_fuzzer requests_fuzzer datafile_fuzzer

# Each target's working corpus starts from its seeds; what the fuzzer adds stays for the next
# run on this machine.
work="$build/corpus"
findings="$build/findings"
mkdir -p "$work/package" "$work/requests" "$work/datafile" "$findings"
seed() {  # seed TARGET FILE...: each file under a name made of its path
  local target="$1"
  shift
  for file in "$@"; do cp "$file" "$work/$target/$(echo "$file" | tr '/' '_')"; done
}
seed package fuzz/seeds/package/* examples/*/*.doc
seed requests fuzz/seeds/requests/*
seed datafile fuzz/seeds/datafile/* examples/*/*.txt tests/data/*.txt
corpus=../shared/corpus/documents
if [ -d "$corpus" ]; then
  # The small documents: the fuzzer's inputs stay short.
  mapfile -t documents < <(find "$corpus" -name '*.docx' -size -24k | sort | head -n 20)
  seed package "${documents[@]}"
  # Their main parts as well, which the package fuzzer takes as XML.
  python3 - "$work/package" "${documents[@]}" <<'PYTHON'
import sys, zipfile, os
for document in sys.argv[2:]:
    try:
        xml = zipfile.ZipFile(document).read("word/document.xml")
    except (KeyError, zipfile.BadZipFile):
        continue
    if len(xml) <= 32768:
        name = os.path.basename(document) + ".xml"
        open(os.path.join(sys.argv[1], name), "wb").write(xml)
PYTHON
else
  echo "run-fuzz: $corpus is absent; the package fuzzer starts from the committed seeds only"
fi

run() {
  local target="$1" maxLength="$2"
  echo "run-fuzz: $target for ${seconds}s"
  nice -n 10 "$build/fuzz/$target" "$work/${target%_fuzzer}" -max_total_time="$seconds" \
    -max_len="$maxLength" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-"
}
run package_fuzzer 32768
run requests_fuzzer 2048
run datafile_fuzzer 8192
