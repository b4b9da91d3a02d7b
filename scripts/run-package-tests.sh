#!/usr/bin/env bash
# Builds the Debian package from the release build, checks it with lintian, installs it on this
# machine, fills a copy of an installed example with the installed housefill, checks the filled
# document and the manual pages, and removes the package again.
#
#   bash scripts/run-package-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/apt-install.sh dpkg-dev lintian man-db unzip

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/fillprograms_*.deb
(cd "$build" && cpack -G DEB)
deb=$(realpath "$build"/fillprograms_*_*.deb)
echo "built $deb"
dpkg-deb --info "$deb"
lintian --fail-on error "$deb"

work=$(mktemp -d /tmp/fill-package.XXXXXX)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then $sudo apt-get remove -y fillprograms >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED (package): $*" >&2
  exit 1
}

# Slim images keep dpkg from unpacking manual pages and documentation: ours are let through.
# LibreOffice Writer is only recommended; the tests need none of it.
$sudo apt-get install -y --reinstall --no-install-recommends \
  -o DPkg::Options::=--path-include=/usr/share/doc/fillprograms/* \
  -o DPkg::Options::=--path-include=/usr/share/man/man1/*fill.1.gz \
  -o DPkg::Options::=--path-include=/usr/share/man/ru/man1/*fill.1.gz \
  -o DPkg::Options::=--path-include=/usr/share/locale/*/LC_MESSAGES/fillprograms.mo \
  "$deb"
installed=1

examples=/usr/share/doc/fillprograms/examples
for program in housefill flatfill objectfill; do
  [ "$(command -v $program)" = "/usr/bin/$program" ] || fail "$program is not in /usr/bin"
  page=$(man -w $program) || fail "no manual page for $program"
  [ "$page" = "/usr/share/man/man1/$program.1.gz" ] || fail "$program's manual page is $page"
  page=$(LC_ALL=ru_RU.UTF-8 LANGUAGE='' man -w $program) || fail "no Russian page for $program"
  [ "$page" = "/usr/share/man/ru/man1/$program.1.gz" ] ||
    fail "$program's manual page under a Russian locale is $page"
done
/usr/bin/housefill --version
# The installed catalog gives the messages in Russian.
help=$(LC_ALL=ru_RU.UTF-8 LANGUAGE='' /usr/bin/housefill --help)
grep -qxF "Коды завершения:" <<<"$help" || fail "housefill --help is not in Russian: $help"

# The installed examples are read-only to a user: the fill runs on a copy.
cp -r "$examples/house" "$work/"
/usr/bin/housefill "$work/house/house.txt" 1 >"$work/stdout" 2>"$work/stderr" ||
  fail "housefill ended with $?: $(cat "$work/stderr")"
filled="$work/house/house.filled.docx"
[ -s "$filled" ] || fail "no filled document: $(cat "$work/stdout")"
cmp -s "$examples/house/house.doc" "$work/house/house.doc" || fail "the template was written"
# The data file's line 2 (what the works were for), in UTF-8 as the document holds it, lands
# in the document.
line2=$(sed -n 2p "$work/house/house.txt" | tr -d '\r' | iconv -f WINDOWS-1251 -t UTF-8)
[ -n "$line2" ] || fail "line 2 of the example is empty"
document=$(unzip -p "$filled" word/document.xml)
template=$(unzip -p "$examples/house/house.doc" word/document.xml)
grep -qF "$line2" <<<"$document" || fail "the document lacks line 2 of the data file"
! grep -qF "$line2" <<<"$template" || fail "the template itself holds line 2 of the data file"

$sudo apt-get remove -y fillprograms
installed=0
[ ! -e /usr/bin/housefill ] || fail "housefill is still there after the removal"
echo "passed: the Debian package"
