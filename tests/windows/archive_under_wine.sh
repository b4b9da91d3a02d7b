#!/usr/bin/env bash
# The Windows archive, unpacked into a fresh folder: its housefill.exe fills its own example
# there with the embedded engine, so the archive holds all that the programs need (no DLL
# missing), and speaks Russian there (the catalog is built into the programs, so any folder
# will do). Runs in the Wine prefix, display and Russian locale that
# scripts/run-windows-tests.sh sets up.
#
#   archive_under_wine.sh ARCHIVE
set -euo pipefail
archive=$(realpath "$1")
work=$(mktemp -d /tmp/fill-archive.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED (archive): $*" >&2
  exit 1
}

[ -f "$archive" ] || fail "no archive $archive: bash scripts/build-windows.sh makes it"
# Unpacked under a folder of the user's own naming, far from the build.
unzip -q "$archive" -d "$work/some folder"
top="$work/some folder/$(basename "$archive" .zip)"
for file in housefill.exe flatfill.exe objectfill.exe README.txt \
  examples/house/house.doc examples/house/house.txt examples/flat/flat.doc \
  examples/flat/flat.txt examples/object/object.doc examples/object/object.txt; do
  [ -f "$top/$file" ] || fail "the archive lacks $file"
done
grep -q "Коды завершения" "$top/README.txt" && grep -q "Exit statuses" "$top/README.txt" ||
  fail "the README is not in Russian and English"

# Wine brings DLLs that Windows lacks (zlib1.dll among them): the programs may import only
# those of Windows itself.
for program in housefill flatfill objectfill; do
  imports=$(LC_ALL=C x86_64-w64-mingw32-objdump -p "$top/$program.exe" | awk '/DLL Name:/ { print $3 }')
  [ -n "$imports" ] || fail "no imports read from $program.exe"
  foreign=$(grep -viE '^(kernel32|user32|gdi32|advapi32|ole32|oleaut32|msvcrt|shell32|comctl32|comdlg32|ws2_32|bcrypt|crypt32|version|shlwapi)\.dll$' \
    <<<"$imports" || true)
  [ -z "$foreign" ] || fail "$program.exe needs DLLs that Windows lacks: $foreign"
done

cd "$top"
status=0
timeout 120 wine housefill.exe --engine=docx 'examples\house\house.txt' 1 >"$work/stdout" \
  2>"$work/stderr" </dev/null || status=$?
[ "$status" -eq 0 ] || fail "housefill.exe ended with $status: $(cat "$work/stderr")"
filled=examples/house/house.filled.docx
[ -s "$filled" ] || fail "no filled document: $(cat "$work/stdout")"
# The data file's line 2 (what the works were for), in UTF-8 as the document holds it, lands
# in the document.
line2=$(sed -n 2p examples/house/house.txt | tr -d '\r' | iconv -f WINDOWS-1251 -t UTF-8)
document=$(unzip -p "$filled" word/document.xml)
grep -qF "$line2" <<<"$document" || fail "the document lacks line 2 of the data file"

# The programs' own words are Russian from here too: the check's verdict.
status=0
timeout 120 wine objectfill.exe --check 'examples\object\object.txt' >"$work/stdout" \
  2>"$work/stderr" </dev/null || status=$?
[ "$status" -eq 0 ] || fail "objectfill.exe --check ended with $status: $(cat "$work/stderr")"
grep -qF "каждое значение из examples\object\object.txt нашло бы своё место в" \
  <<<"$(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")" ||
  fail "the check does not speak Russian: $(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")"
echo "passed: the archive"
