#!/usr/bin/env bash
# The build that the README's first command (scripts/fill-examples.sh) makes, which builds the
# program targets alone: it brings the message catalog, so that the programs speak Russian under
# a Russian locale, and what the installation holds besides the programs (the manual pages), so
# that it installs. The build tree's catalog and manual pages are removed first, then the
# script's targets are built again.
#
#   first_command.sh SOURCE_DIR BUILD_DIR PROGRAM_DIR
set -euo pipefail
source=$(realpath "$1")
build=$(realpath "$2")
built=$(realpath "$3")
work=$(mktemp -d /tmp/fill-first-command.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED (the first command's build): $*" >&2
  exit 1
}

# The targets as the script names them.
targets=$(sed -n 's/^cmake --build .* --target \(.*\)$/\1/p' "$source/scripts/fill-examples.sh")
[ -n "$targets" ] || fail "scripts/fill-examples.sh builds no --target list"

catalog="$built/share/locale/ru/LC_MESSAGES/fillprograms.mo"
[ -f "$catalog" ] || fail "the build has no catalog at $catalog"
rm "$catalog"
rm -f "$build"/packaging/gz/*.gz
# shellcheck disable=SC2086
cmake --build "$build" --parallel 3 --target $targets >"$work/build.log" 2>&1 ||
  fail "building $targets: $(cat "$work/build.log")"

[ -f "$catalog" ] || fail "building $targets made no catalog"
for program in housefill flatfill objectfill; do
  env -u LANGUAGE LC_ALL=ru_RU.UTF-8 "$built/$program" --help >"$work/help" </dev/null
  grep -qxF "Коды завершения:" "$work/help" || fail "$program --help is not Russian: $(cat "$work/help")"
done

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  fail "the installation fails: $(cat "$work/install.log")"
for file in bin/housefill share/locale/ru/LC_MESSAGES/fillprograms.mo \
  share/man/man1/objectfill.1.gz share/man/ru/man1/flatfill.1.gz \
  share/doc/fillprograms/changelog.gz; do
  [ -f "$work/prefix/$file" ] || fail "the installation holds no $file"
done
env -u LANGUAGE LC_ALL=ru_RU.UTF-8 "$work/prefix/bin/housefill" --help >"$work/help" </dev/null
grep -qxF "Коды завершения:" "$work/help" || fail "the installed housefill --help is not Russian"
echo "passed: the first command's build speaks Russian and installs"
