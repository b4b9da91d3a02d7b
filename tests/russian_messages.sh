#!/usr/bin/env bash
# The programs' own messages under a Russian locale: run from the build tree (the catalog that
# the build puts beside them), and from an installation of the build (the catalog where the
# installed programs look for it): --help, failures of the front and of the engine in Russian,
# while Word's and the system's texts stay as they come and an English locale keeps English.
#
#   russian_messages.sh BUILD_DIR EXAMPLES_DIR PROGRAM_DIR
set -euo pipefail
build=$(realpath "$1")
examples=$(realpath "$2")
built=$(realpath "$3")
work=$(mktemp -d /tmp/fill-russian.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED (russian messages): $*" >&2
  exit 1
}

locale -a | grep -qix 'ru_RU.utf-\?8' ||
  fail "the locale ru_RU.UTF-8 is missing (scripts/install-deps.sh generates it)"

# Runs a program under the locale $1; status, standard output and error land in $status,
# $work/out and $work/err.
run() {
  local locale=$1
  shift
  status=0
  env -u LANGUAGE LC_ALL="$locale" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
}
# Runs a program with nothing of the locale set but the assignments before it.
run_with_only() {
  status=0
  env -i PATH="$PATH" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
}
expect() {
  local want_status=$1 stream=$2 text=$3
  [ "$status" -eq "$want_status" ] || fail "$*: status $status, not $want_status: $(cat "$work/err")"
  grep -qxF -- "$text" "$work/$stream" || fail "no line \"$text\" in: $(cat "$work/$stream")"
}

# The programs as built, where the README's first command runs them: Russian too, also when
# started through a link from another folder.
for program in housefill flatfill objectfill; do
  run ru_RU.UTF-8 "$built/$program" --help
  expect 0 out "Коды завершения:"
done
ln -s "$built/objectfill" "$work/objectfill"
run ru_RU.UTF-8 "$work/objectfill" --colour x.txt
expect 2 err "objectfill: неизвестный параметр --colour (см. --help)"
rm "$work/objectfill"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
bin="$work/prefix/bin"
run ru_RU.UTF-8 "$bin/housefill" --help
expect 0 out "Использование: housefill [ПАРАМЕТРЫ] ФАЙЛ_ДАННЫХ [ФЛАГ]"
expect 0 out "Коды завершения:"
expect 0 out "  5  заполнение остановилось на ошибке; записанное до неё остаётся"

run ru_RU.UTF-8 "$bin/flatfill" --colour x.txt
expect 2 err "flatfill: неизвестный параметр --colour (см. --help)"
run C "$bin/flatfill" --colour x.txt
expect 2 err "flatfill: unknown option --colour (see --help)"

# A data file without its template: the engine's reason in Russian, which names the template
# once.
cp "$examples/object/object.txt" "$work/"
run ru_RU.UTF-8 "$bin/objectfill" "$work/object.txt"
expect 3 err "objectfill: не удалось прочитать шаблон $work/object.doc: его нет или он не открывается"

# The engine's refusals of a template that is no Word document, in Russian.
cp "$examples/object/object.txt" "$work/plain.txt"
echo "plain text" >"$work/plain.doc"
run ru_RU.UTF-8 "$bin/objectfill" "$work/plain.txt"
expect 3 err "objectfill: шаблон $work/plain.doc — не документ Word (ни пакет .docx, ни документ Word 97-2003, ни RTF)"
cp "$examples/object/object.txt" "$work/folder.txt"
mkdir "$work/folder.doc"
run ru_RU.UTF-8 "$bin/objectfill" "$work/folder.txt"
expect 3 err "objectfill: шаблон $work/folder.doc — папка, а не документ Word"

# A request that the template refuses (the object template has fewer cells than the house
# data needs): Word's text stays English, the engine's reason after it is in Russian, and an
# English locale keeps it all English.
cp "$examples/house/house.txt" "$work/house.txt"
cp "$examples/object/object.doc" "$work/house.doc"
run ru_RU.UTF-8 "$bin/housefill" --output="$work/ru.docx" "$work/house.txt"
expect 5 err "housefill: заполнение остановилось на строке 23 файла данных $work/house.txt: таблица 2, строка 2, столбец 4: The requested member of the collection does not exist. (ячеек в строке: 3)"
run C "$bin/housefill" --output="$work/en.docx" "$work/house.txt"
expect 5 err "housefill: the fill stopped at line 23 of the data file $work/house.txt: table 2, row 2, column 4: The requested member of the collection does not exist. (the row has 3 cells)"

# The template given for the data file: refused at once, in Russian, naming the data file
# expected.
run ru_RU.UTF-8 "$bin/housefill" --check "$work/house.doc"
expect 4 err "housefill: $work/house.doc — шаблон, а не файл данных: укажите файл данных $work/house.txt (путь шаблона — путь файла данных без трёх последних символов и \"doc\" на их месте)"

# A particular that fails its check: the check and the fill name it in Russian.
sed 's/^123-456-789 64\r$/123-456-789 46\r/' "$examples/house/house.txt" >"$work/snils.txt"
cp "$examples/house/house.doc" "$work/snils.doc"
run ru_RU.UTF-8 "$bin/housefill" --check "$work/snils.txt" 1
expect 1 out "строка 15: у СНИЛС 123-456-789 46 неверное контрольное число (должно быть 64)"
run ru_RU.UTF-8 "$bin/housefill" --strict "$work/snils.txt" 1
expect 7 err "housefill: строка 15: у СНИЛС 123-456-789 46 неверное контрольное число (должно быть 64)"
# A valid SNILS written with blanks, and an INN of zeros: a note that makes no status, and a
# placeholder that fails.
sed -e 's/^123-456-789 64\r$/123 456 789 64\r/' "$examples/house/house.txt" >"$work/note.txt"
cp "$examples/house/house.doc" "$work/note.doc"
run ru_RU.UTF-8 "$bin/housefill" --check "$work/note.txt" 1
expect 0 out "строка 15: примечание: СНИЛС 123 456 789 64 проходит проверку, но обычно его записывают 123-456-789 64 (дефисы между группами, обычный пробел перед контрольным числом)"
sed 's/^7701234560\r$/0000000000\r/' "$examples/flat/flat.txt" >"$work/zeros.txt"
cp "$examples/flat/flat.doc" "$work/zeros.doc"
run ru_RU.UTF-8 "$bin/flatfill" --check "$work/zeros.txt" 1
expect 1 out "строка 5: 0000000000 — заполнитель из нулей, а не номер"

# The data file's own text in a message is shown in the locale's character set, not as the
# data file's Windows-1251 bytes: a third line that is no integer, by the fill and the check.
cp "$examples/house/house.doc" "$work/word.doc"
{ head -n 2 "$examples/house/house.txt"; printf '\xEE\xE4\xE8\xED\r\n'; tail -n +4 "$examples/house/house.txt"; } >"$work/word.txt"
run ru_RU.UTF-8 "$bin/housefill" --output="$work/word-ru.docx" "$work/word.txt" 1
expect 5 err "housefill: заполнение остановилось на строке 3 файла данных $work/word.txt: 'один' is not a valid integer value"
run C.UTF-8 "$bin/housefill" --output="$work/word-en.docx" "$work/word.txt" 1
expect 5 err "housefill: the fill stopped at line 3 of the data file $work/word.txt: 'один' is not a valid integer value"
run ru_RU.UTF-8 "$bin/housefill" --check "$work/word.txt" 1
expect 1 out "строка 3: заполнение остановилось бы здесь: 'один' is not a valid integer value"
run C.UTF-8 "$bin/housefill" --check "$work/word.txt" 1
expect 1 out "line 3: the fill would stop here: 'один' is not a valid integer value"
# Only the messages' category Russian, the character types left to C (taken as UTF-8): the
# Russian comes in the UTF-8 of the data's text, not transliterated into ASCII.
for only in "LC_MESSAGES=ru_RU.UTF-8" "LANG=C LC_MESSAGES=ru_RU.UTF-8"; do
  # shellcheck disable=SC2086 # the assignments are words of their own
  run_with_only $only "$bin/housefill" --check "$work/word.txt" 1
  expect 1 out "строка 3: заполнение остановилось бы здесь: 'один' is not a valid integer value"
  run_with_only $only "$bin/housefill" --force --output="$work/word-only.docx" "$work/word.txt" 1
  expect 5 err "housefill: заполнение остановилось на строке 3 файла данных $work/word.txt: 'один' is not a valid integer value"
done

# A line that the data file's code page does not read (0x98 is undefined in Windows-1251): the
# stop shows the line, marks the byte, and names --codepage.
cp "$examples/house/house.doc" "$work/byte.doc"
{ head -n 12 "$examples/house/house.txt"; printf 'Petrov\x98\r\n'; tail -n +14 "$examples/house/house.txt"; } >"$work/byte.txt"
run ru_RU.UTF-8 "$bin/housefill" --output="$work/byte-ru.docx" "$work/byte.txt" 1
expect 5 err "housefill: заполнение остановилось на строке 13 файла данных $work/byte.txt: закладка \"KadInFIO\": текст \"Petrov<0x98>\" записан не в кодовой странице WINDOWS-1251 (байты, показанные как <0x..>, в ней не определены); кодовую страницу файла данных указывает --codepage"
run C.UTF-8 "$bin/housefill" --check "$work/byte.txt" 1
expect 1 out "line 13: the fill would stop here: bookmark \"KadInFIO\": the text \"Petrov<0x98>\" is not written in the code page WINDOWS-1251 (the bytes shown as <0x..> are not defined in it); name the data file's code page with --codepage"

# The system's text for a missing data file stays as it stands.
run ru_RU.UTF-8 "$bin/housefill" --trace "$work/missing.txt" 1
expect 4 err "housefill: File not found: $work/missing.txt"
echo "passed: the Russian messages"
