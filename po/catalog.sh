#!/usr/bin/env bash
# The messages that the code wraps in Tr, against the catalog ru.po.
#
#   bash po/catalog.sh update   # adds the new messages to ru.po (untranslated) and marks the
#                               # changed ones fuzzy: translate them, then run check
#   bash po/catalog.sh check    # fails when a message has no translation, or a fuzzy one
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git ls-files '*.cpp' '*.h' 2>/dev/null >"$work/sources" ||
  find app word datafile layouts backends docx text system i18n -name '*.cpp' -o -name '*.h' >"$work/sources"
xgettext --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=TrLater --no-location --package-name=fillprograms \
  --files-from="$work/sources" --output="$work/messages.pot"

case "${1:-check}" in
  update)
    msgmerge --quiet --update --backup=none --no-wrap --no-location po/ru.po "$work/messages.pot"
    ;;
  check)
    msgmerge --quiet --no-wrap po/ru.po "$work/messages.pot" --output="$work/merged.po"
    statistics=$(msgfmt --statistics --output-file=/dev/null "$work/merged.po" 2>&1)
    if grep -qE 'fuzzy|untranslated' <<<"$statistics"; then
      echo "po/ru.po: $statistics (run bash po/catalog.sh update and translate):" >&2
      msgattrib --untranslated --no-obsolete "$work/merged.po" >&2
      msgattrib --only-fuzzy --no-obsolete "$work/merged.po" >&2
      exit 1
    fi
    echo "every message has its translation"
    ;;
  *)
    echo "usage: catalog.sh update|check" >&2
    exit 2
    ;;
esac
