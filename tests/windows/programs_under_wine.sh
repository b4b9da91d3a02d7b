#!/usr/bin/env bash
# One case of the Windows programs under Wine, against the stand-in Word server registered
# under Word's CLSID in the current WINEPREFIX. Needs DISPLAY (an Xvfb) for the windows.
#
#   programs_under_wine.sh CASE WINDOWS_BIN_DIR NATIVE_BIN_DIR EXAMPLES_DIR
set -euo pipefail
case_name=$1
bin=$(realpath "$2")
native=$(realpath "$3")
examples=$(realpath "$4")

work=$(mktemp -d /tmp/fill-wine-case.XXXXXX)
# A stand-in left by a failed case must not serve the next one.
trap 'wine "$bin/word_stand_in.exe" --stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
log="$work/calls.log"
saved="$work/stand-in.docx"
: >"$log"

fail() {
  echo "FAILED ($case_name): $*" >&2
  echo "--- calls recorded by the stand-in:" >&2
  cat "$log" >&2
  exit 1
}

# What the program wrote on standard error, from the ANSI code page 1251. The prefix runs with
# a Russian interface language, so the programs' own words are Russian.
stderr_text() { iconv -f WINDOWS-1251 -t UTF-8 "$work/stderr"; }

# A Unix path as Windows programs under Wine name it.
winpath() { echo "Z:${1//\//\\}"; }

stand_in="$(winpath "$bin/word_stand_in.exe") --log=$(winpath "$log") --save=$(winpath "$saved")"

register_stand_in() {
  local clsid='{000209FF-0000-0000-C000-000000000046}'
  wine reg add "HKCR\\CLSID\\$clsid\\LocalServer32" /ve /d "$stand_in $*" /f >/dev/null 2>&1
  wine reg add "HKCR\\CLSID\\$clsid\\ProgID" /ve /d "Word.Application" /f >/dev/null 2>&1
  wine reg add "HKCR\\Word.Application\\CLSID" /ve /d "$clsid" /f >/dev/null 2>&1
}

# Runs a Windows program; its exit status lands in $status, its standard error in $work/stderr.
run_program() {
  status=0
  timeout 120 wine "$bin/$1.exe" "${@:2}" >"$work/stdout" 2>"$work/stderr" || status=$?
}

# Presses OK on the error box captioned $1 (the program's name); its text stays on the screen
# long enough for a screenshot when FILL_SCREENSHOTS names a folder.
press_ok_on_box() {
  local id
  id=$(timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) ||
    fail "no error box captioned $1"
  if [ -n "${FILL_SCREENSHOTS:-}" ]; then
    sleep 1
    import -window root "$FILL_SCREENSHOTS/$case_name.png" || true
  fi
  # Keys reach the box once it has the focus; press again while this box is still there.
  local shown
  for _ in $(seq 1 5); do
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key Return 2>/dev/null || true
    for _ in $(seq 1 20); do
      sleep 0.25
      shown=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)
      grep -qx "$id" <<<"$shown" || return 0
    done
  done
  fail "the error box did not close"
}

# Starts a Windows program whose failure is to show an error box and leave its window open:
# presses OK on the box; the program's process id lands in $program, its window in $form.
start_program_left_open() {
  timeout 120 wine "$bin/$1.exe" "${@:2}" >"$work/stdout" 2>"$work/stderr" &
  program=$!
  press_ok_on_box "$1"
  form=$(timeout 30 xdotool search --sync --name '^Form1$' | head -n1) ||
    fail "the window did not stay open"
}

# Runs a Windows program that is to show an error box, and presses its OK.
run_program_with_box() {
  timeout 120 wine "$bin/$1.exe" "${@:2}" >"$work/stdout" 2>"$work/stderr" &
  local pid=$!
  press_ok_on_box "$1"
  status=0
  wait $pid || status=$?
}

# Runs a Windows program from a command prompt in a console (Wine's, on a terminal of its own
# that is wide enough for every line): its exit status lands in $status, what the console shows
# in $work/console, in UTF-8. An error box that the program is to show ($1 given as "box") is
# pressed.
run_in_console() {
  local box=""
  if [ "$1" = box ]; then box=1; shift; fi
  local command
  command="stty cols 400 rows 100; exec wine cmd /c $(printf '%q ' "$(winpath "$bin/$1.exe")" "${@:2}")"
  timeout 120 script -qec "$command" /dev/null >"$work/console.raw" </dev/null &
  local pid=$!
  [ -z "$box" ] || press_ok_on_box "$1"
  status=0
  wait $pid || status=$?
  # The terminal's control sequences out; a run of blanks that the console moves over instead
  # of writing is blanks again.
  python3 - "$work/console.raw" >"$work/console" <<'PYTHON'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r", "", text)
sys.stdout.write(text)
PYTHON
}
expect_in_console() {
  grep -qF -- "$1" "$work/console" || fail "the console does not show \"$1\": $(cat "$work/console")"
}

# Starts a Windows program as Explorer does, without a console or standard streams, and waits
# for it; what its window (captioned $1, the program's name) shows lands in $work/window, and
# the window is closed.
run_from_explorer() {
  timeout 120 wine start /wait /unix "$bin/$1.exe" "${@:2}" </dev/null >/dev/null 2>&1 &
  local pid=$!
  timeout 90 wine "$bin/window_text.exe" "$1" 60 >"$work/window" 2>/dev/null ||
    fail "$1 started from Explorer showed no window"
  status=0
  wait $pid || status=$?
}

# Word stays after the programs end; so does the stand-in, until it is told to stop.
wait_for_stand_in_end() {
  wine "$bin/word_stand_in.exe" --stop >/dev/null 2>&1 || true
  for _ in $(seq 1 150); do
    grep -q '^Ended$' "$log" && return 0
    sleep 0.2
  done
  fail "the stand-in did not end"
}

expect_call() { grep -qxF "$1" "$log" || fail "no call: $1"; }
expect_no_call() { ! grep -qF "$1" "$log" || fail "unexpected call: $1"; }

# Every argument the programs pass is a 32-bit integer, a wide string, True as -1 or an
# omitted argument; nothing else crosses to Word.
check_argument_types() {
  local odd
  odd=$(grep '^Invoke' "$log" | grep -oE 'VT_[A-Z0-9]+(:[-0-9A-F]+)?' |
    grep -vE '^(VT_I4:-?[0-9]+|VT_BSTR|VT_BOOL:-1|VT_ERROR:80020004)$' | sort -u || true)
  [ -z "$odd" ] || fail "arguments of unexpected types: $odd"
  expect_call "Invoke Documents.Open call(VT_BSTR$(printf ', VT_ERROR:80020004%.0s' {1..11}))"
  expect_call "Invoke Application.Visible put(VT_BOOL:-1)"
}

# The Invoke calls that a table cell costs, from the call after the previous request to the text
# typed into the cell, for each cell that the table filler selects and types into; the objects
# fetched once for a document or table (the first such call with its arguments) are not counted.
cell_costs() {
  awk '/^Invoke/ {
         line = $0; sub(/ \[other document\]$/, "", line)
         if (line ~ /^Invoke (Document\.(Tables|ActiveWindow)|Tables\.Item|Window\.Selection) /) {
           if (!seen[line]++) next
         }
         n++
         if (line !~ /^Invoke (Application\.(ActiveDocument|Selection)|Document\.(Tables|ActiveWindow)|Tables\.Item|Window\.Selection|Table\.Cell|Cell\.Select|Selection\.TypeText) /) {
           n = 0; selected = 0; next
         }
         if (line ~ /^Invoke Cell\.Select /) selected = 1
         if (line ~ /^Invoke Selection\.TypeText /) { if (selected) print n; n = 0; selected = 0 }
       }' "$log"
}

# Fills the example with the stand-in (given the stand-in's further arguments) and with the
# console program of this machine; the two documents must hold the same XML, part for part.
fill_example() {
  local program=$1 example=$2 flag=$3
  shift 3
  cp "$examples/$example/"* "$work/"
  register_stand_in "$@"
  local started=$SECONDS
  run_program "$program" "$(winpath "$work/$example.txt")" $flag
  [ "$status" -eq 0 ] || fail "$program ended with $status: $(cat "$work/stderr")"
  wait_for_stand_in_end
  echo "$program: the fill through the stand-in took $((SECONDS - started)) s," \
    "$(grep -c '^Invoke' "$log") calls, $(grep -c '^GetIDsOfNames' "$log") name look-ups"
  [ "$(grep -c '^CreateInstance$' "$log")" -eq 1 ] || fail "Word was not started once"
  check_argument_types
  [ -f "$saved" ] || fail "the stand-in saved no document"

  LC_ALL=ru_RU.UTF-8 "$native/$program" --output="$work/native.docx" "$work/$example.txt" $flag \
    >/dev/null || fail "the console $program failed"
  local part
  for part in $(unzip -Z1 "$work/native.docx"); do
    local literal=${part//\[/[[]}  # unzip takes the name as a pattern
    unzip -p "$work/native.docx" "$literal" >"$work/native.part"
    unzip -p "$saved" "$literal" >"$work/stand-in.part" || fail "$part is missing"
    cmp -s "$work/native.part" "$work/stand-in.part" || fail "$part differs from the console program's"
  done
  local costs most
  costs=$(cell_costs)
  if [ -n "$costs" ]; then
    most=$(sort -n <<<"$costs" | tail -n1)
    echo "$program: $(wc -l <<<"$costs") table cells, each at most $most calls to select and type"
    [ "$most" -le 3 ] || fail "a table cell costs $most calls, more than 3"
  fi
}

case "$case_name" in
  fill_house) fill_example housefill house 1 ;;
  document_switch)
    # The user makes another document active in the middle of the fill: every value still
    # lands in the template's document, none in the other.
    fill_example housefill house 1 --switch-after=60
    expect_call "Switched to another document"
    [ "$(sed -n '/^Switched/,$p' "$log" | grep -c '^Invoke')" -gt 100 ] ||
      fail "the switch came too late in the fill"
    expect_no_call "[other document]"
    ;;
  busy_word)
    # Word rejects the first calls as while a dialog is open: they are tried again.
    fill_example objectfill object "" --busy=5
    [ "$(grep -c '^Busy' "$log")" -eq 5 ] || fail "the stand-in was not busy 5 times"
    ;;
  fill_flat) fill_example flatfill flat 1 ;;
  fill_object)
    fill_example objectfill object ""
    expect_call "Invoke Selection.InsertRows call(VT_I4:1)"
    ;;

  running_word)
    # A Word already running is found with GetActiveObject and no new one is started.
    cp "$examples/object/"* "$work/"
    register_stand_in
    wine "$bin/word_stand_in.exe" --log="$(winpath "$log")" --save="$(winpath "$saved")" \
      --running >/dev/null 2>&1 &
    for _ in $(seq 1 150); do grep -q '^Running$' "$log" && break; sleep 0.2; done
    grep -q '^Running$' "$log" || fail "the running stand-in did not start"
    run_program objectfill "$(winpath "$work/object.txt")"
    [ "$status" -eq 0 ] || fail "objectfill ended with $status: $(cat "$work/stderr")"
    wait_for_stand_in_end
    expect_no_call CreateInstance
    [ "$(grep -c '^Started' "$log")" -eq 1 ] || fail "a second Word was started"
    expect_call "Invoke Documents.Open call(VT_BSTR$(printf ', VT_ERROR:80020004%.0s' {1..11}))"
    [ -f "$saved" ] || fail "the running stand-in saved no document"
    ;;

  check_complete)
    # --check with its output redirected: the report on standard output, status 0, Word never
    # started (the stand-in records no call).
    cp "$examples/house/house.txt" "$examples/house/house.doc" "$work/"
    register_stand_in
    run_program housefill --check "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 0 ] || fail "housefill --check ended with $status: $(stderr_text)"
    grep -qF "каждое значение из $(winpath "$work/house.txt") нашло бы своё место в" \
      <<<"$(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")" ||
      fail "no verdict: $(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")"
    [ ! -s "$log" ] || fail "Word was started for a check"
    ls "$work" | grep -q filled && fail "the check wrote a document"
    ;;

  check_missing_bookmark)
    # A template without one bookmark: the check names it with its data line, status 1.
    cp "$examples/house/house.txt" "$work/"
    python3 - "$examples/house/house.doc" "$work/house.doc" <<'PYTHON'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w") as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == "word/document.xml":
            data = data.replace(b'w:name="KadInTel"', b'w:name="KadInPhone"')
        target.writestr(item, data)
PYTHON
    run_program housefill --check "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 1 ] || fail "housefill --check ended with $status, not 1: $(stderr_text)"
    grep -qF 'строка 10: в шаблоне нет закладки "KadInTel"' \
      <<<"$(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")" ||
      fail "the missing bookmark is not named: $(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")"
    ;;

  particulars)
    # A SNILS with a mistyped digit: --check names it in Russian with status 1, and the fill
    # with the engine writes it as given, warns on standard error, and --strict ends with 7.
    sed 's/^123-456-789 64\r$/123-456-789 46\r/' "$examples/house/house.txt" >"$work/house.txt"
    cp "$examples/house/house.doc" "$work/"
    run_program housefill --check "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 1 ] || fail "housefill --check ended with $status, not 1: $(stderr_text)"
    grep -qF "строка 15: у СНИЛС 123-456-789 46 неверное контрольное число (должно быть 64)" \
      <<<"$(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")" ||
      fail "the SNILS is not named: $(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")"
    run_program housefill --engine=docx --strict "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 7 ] || fail "housefill --strict ended with $status, not 7: $(stderr_text)"
    grep -qF "строка 15: у СНИЛС 123-456-789 46 неверное контрольное число" <<<"$(stderr_text)" ||
      fail "the fill does not warn: $(stderr_text)"
    [ -s "$work/house.filled.docx" ] || fail "the document was not written"
    ;;

  no_word)
    # No Word on this computer: the box says so in a sentence, keeps the code in brackets and
    # names the way out; the program ends with status 3.
    cp "$examples/house/house.txt" "$examples/house/house.doc" "$work/"
    wine reg delete 'HKCR\CLSID\{000209FF-0000-0000-C000-000000000046}' /f >/dev/null 2>&1 || true
    wine reg delete 'HKCR\Word.Application' /f >/dev/null 2>&1 || true
    run_program_with_box housefill "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 3 ] || fail "housefill without Word ended with $status, not 3"
    grep -qF "Microsoft Word не установлен на этом компьютере или не может быть запущен (" \
      <<<"$(stderr_text)" || fail "Word's absence is not said in words: $(stderr_text)"
    grep -qF "0x80040154" <<<"$(stderr_text)" || fail "no code for the administrator: $(stderr_text)"
    grep -qF "; с --engine=docx программа заполняет шаблон без Word" <<<"$(stderr_text)" ||
      fail "no way out named: $(stderr_text)"
    ;;

  template_missing)
    # The template cannot be opened: the box says why, Word is not made visible, the data file
    # is not opened, the program ends with status 3.
    cp "$examples/house/house.txt" "$work/"
    register_stand_in
    run_program_with_box housefill "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 3 ] || fail "housefill ended with $status, not 3"
    grep -q "не удалось открыть шаблон" <<<"$(stderr_text)" || fail "no reason: $(stderr_text)"
    wait_for_stand_in_end
    expect_call "Invoke Documents.Open call(VT_BSTR$(printf ', VT_ERROR:80020004%.0s' {1..11}))"
    expect_no_call "Application.Visible"
    # The embedded engine's refusal of a file that is no Word document is in Russian too, in
    # the ANSI code page like the rest of the message and the file name in it.
    cp "$examples/house/house.txt" "$work/plain.txt"
    echo "plain text" >"$work/plain.doc"
    run_program_with_box housefill --engine=docx "$(winpath "$work/plain.txt")" 1
    [ "$status" -eq 3 ] || fail "housefill --engine=docx ended with $status, not 3"
    grep -qF "шаблон $(winpath "$work/plain.doc") — не документ Word (ни пакет .docx" \
      <<<"$(stderr_text)" || fail "the engine's refusal is not in Russian: $(stderr_text)"
    ;;

  data_file_missing)
    # The data file cannot be opened: Word is visible with the template, the box says "File
    # not found", the window stays open, and Word1 runs the fill again on the same Word.
    cp "$examples/house/house.doc" "$work/"
    register_stand_in
    start_program_left_open housefill "$(winpath "$work/house.txt")" 1
    [ -z "${FILL_SCREENSHOTS:-}" ] || { sleep 1; import -window root "$FILL_SCREENSHOTS/form1.png"; }
    xdotool windowfocus --sync "$form" 2>/dev/null || true
    xdotool key space  # Word1 has the focus
    press_ok_on_box housefill
    xdotool windowfocus --sync "$form" 2>/dev/null || true
    xdotool key alt+F4
    status=0
    wait $program || status=$?
    [ "$status" -eq 4 ] || fail "housefill ended with $status, not 4"
    [ "$(grep -cF "File not found: $(winpath "$work/house.txt")" "$work/stderr")" -eq 2 ] ||
      fail "not twice \"File not found\": $(cat "$work/stderr")"
    wait_for_stand_in_end
    [ "$(grep -c '^CreateInstance$' "$log")" -eq 1 ] || fail "Word was not started once"
    [ "$(grep -c '^Invoke Documents.Open' "$log")" -eq 2 ] || fail "the button ran no second fill"
    expect_call "Invoke Application.Visible put(VT_BOOL:-1)"
    expect_no_call "Bookmarks"
    ;;

  data_file_document)
    # A document given for the data file: the box names the data file to give, before Word is
    # started (the stand-in records nothing), and the window stays open.
    cp "$examples/house/house.doc" "$work/"
    printf '%%PDF-1.7\n' >"$work/house.pdf"
    register_stand_in
    start_program_left_open housefill "$(winpath "$work/house.pdf")" 1
    xdotool windowfocus --sync "$form" 2>/dev/null || true
    xdotool key alt+F4
    status=0
    wait $program || status=$?
    [ "$status" -eq 4 ] || fail "housefill ended with $status, not 4"
    grep -qF "укажите файл данных $(winpath "$work/house.txt")" <<<"$(stderr_text)" ||
      fail "the data file expected is not named: $(stderr_text)"
    [ ! -s "$log" ] || fail "Word was started"
    ;;

  layout_failure)
    # A third line that is not an integer: what came before it is written, the box says where
    # the fill stopped, and the program ends with status 5.
    cp "$examples/house/"* "$work/"
    sed -i '3s/.*/x/' "$work/house.txt"
    register_stand_in
    run_program_with_box housefill "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 5 ] || fail "housefill ended with $status, not 5"
    grep -q "на строке 3 " <<<"$(stderr_text)" || fail "the message names no line: $(stderr_text)"
    wait_for_stand_in_end
    [ "$(grep -c '^Invoke Range.InsertAfter' "$log")" -ge 1 ] || fail "nothing was written"
    [ -f "$saved" ] || fail "the stand-in saved no document"
    ;;

  word_request_fails)
    # Word refuses a request: its own description reaches the box.
    cp "$examples/object/"* "$work/"
    register_stand_in --fail=Selection.TypeText
    run_program_with_box objectfill "$(winpath "$work/object.txt")"
    [ "$status" -eq 5 ] || fail "objectfill ended with $status, not 5"
    grep -q "The stand-in was told to fail Selection.TypeText" "$work/stderr" ||
      fail "Word's description is not shown: $(cat "$work/stderr")"
    wait_for_stand_in_end
    ;;

  english_windows)
    # An English Windows: Wine takes the ANSI code page 1252 from the English locale. The
    # house data file is in Windows-1251, which --codepage names by number or by name; the
    # programs' own Russian texts (the kinds of object, the capitals for Name) need no place in
    # the ANSI code page, and every value reaches the document in Cyrillic.
    cp "$examples/house/"* "$work/"
    register_stand_in
    # Read in the ANSI code page, the Cyrillic letters are Latin ones, and the fill goes to its
    # end all the same.
    LC_ALL=en_US.UTF-8 run_program housefill "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 0 ] || fail "housefill in code page 1252 ended with $status: $(cat "$work/stderr")"
    wait_for_stand_in_end
    unzip -p "$saved" word/document.xml | grep -qF "çäàíèå" ||
      fail "the data file was not read in the ANSI code page 1252"
    grep -qF "housefill: note: the data file is read in the ANSI code page 1252; a data file in Windows-1251 needs --codepage=1251" \
      "$work/stderr" || fail "no note names --codepage: $(cat "$work/stderr")"
    rm -f "$saved"
    : >"$log"
    LC_ALL=en_US.UTF-8 run_program housefill --codepage=1251 "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 0 ] || fail "housefill --codepage=1251 ended with $status: $(cat "$work/stderr")"
    ! grep -qF "needs --codepage" "$work/stderr" || fail "a note though --codepage is given"
    wait_for_stand_in_end
    [ -f "$saved" ] || fail "the stand-in saved no document"
    unzip -p "$saved" word/document.xml >"$work/document.xml"
    for text in "ЗДАНИЯ" "здание" "созданием здания, расположенного по адресу"; do
      grep -qF "$text" "$work/document.xml" || fail "\"$text\" is not in the document"
    done
    LC_ALL=en_US.UTF-8 run_program housefill --check --codepage=windows-1251 \
      "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 0 ] || fail "housefill --check ended with $status: $(cat "$work/stderr")"
    grep -qF "every value of $(winpath "$work/house.txt") would find its place in" "$work/stdout" ||
      fail "no verdict: $(cat "$work/stdout")"
    # Started from Explorer, with no console to write to, the fill and the check show the note
    # in their report windows.
    LC_ALL=en_US.UTF-8 run_from_explorer housefill --engine=docx "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 0 ] || fail "housefill from Explorer ended with $status"
    grep -qF "note: the data file is read in the ANSI code page 1252; a data file in Windows-1251 needs --codepage=1251" \
      "$work/window" || fail "the fill's window does not name --codepage: $(cat "$work/window")"
    grep -qF "the filled document is $(winpath "$work/house.filled.docx")" "$work/window" ||
      fail "the fill's window does not name the document: $(cat "$work/window")"
    LC_ALL=en_US.UTF-8 run_from_explorer housefill --check "$(winpath "$work/house.txt")" 1
    grep -qF "housefill: note: the data file is read in the ANSI code page 1252; a data file in Windows-1251 needs --codepage=1251" \
      "$work/window" || fail "the check's window does not name --codepage: $(cat "$work/window")"
    # Read as UTF-8, the Windows-1251 bytes are no text: the stop shows the line with the bytes
    # marked, and names --codepage.
    LC_ALL=en_US.UTF-8 run_program housefill --check --codepage=65001 \
      "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 1 ] || fail "housefill --check --codepage=65001 ended with $status, not 1"
    grep -qF 'line 2: the fill would stop here: bookmark "ViewWork": the text "<0xF1><0xEE><0xE7>' \
      "$work/stdout" || fail "the line is not shown: $(cat "$work/stdout")"
    grep -qF "name the data file's code page with --codepage" "$work/stdout" ||
      fail "--codepage is not named: $(cat "$work/stdout")"
    ;;

  console)
    # In a command prompt's console, the report, the fill's lines, --help and a refusal read in
    # Russian: the console is written in UTF-16, whatever code page it reads (866 here).
    sed 's/^123-456-789 64\r$/123-456-789 46\r/' "$examples/house/house.txt" >"$work/house.txt"
    cp "$examples/house/house.doc" "$work/"
    run_in_console housefill --check "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 1 ] || fail "housefill --check in a console ended with $status, not 1"
    expect_in_console "строка 15: у СНИЛС 123-456-789 46 неверное контрольное число (должно быть 64)"
    expect_in_console "каждое значение из $(winpath "$work/house.txt") нашло бы своё место в"
    run_in_console housefill --engine=docx --strict "$(winpath "$work/house.txt")" 1
    [ "$status" -eq 7 ] || fail "housefill --strict in a console ended with $status, not 7"
    expect_in_console "housefill: заполненный документ: $(winpath "$work/house.filled.docx")"
    expect_in_console "housefill: строка 15: у СНИЛС 123-456-789 46 неверное контрольное число"
    run_in_console box housefill --help
    [ "$status" -eq 0 ] || fail "housefill --help in a console ended with $status"
    expect_in_console "Использование: housefill [ПАРАМЕТРЫ] ФАЙЛ_ДАННЫХ [ФЛАГ]"
    expect_in_console "Коды завершения:"
    run_in_console box housefill --colour "$(winpath "$work/house.txt")"
    [ "$status" -eq 2 ] || fail "housefill --colour in a console ended with $status, not 2"
    expect_in_console "housefill: неизвестный параметр --colour (см. --help)"
    # Redirected, the same texts stay bytes in the ANSI code page.
    run_program housefill --check "$(winpath "$work/house.txt")" 1
    grep -qF "строка 15: у СНИЛС 123-456-789 46" <<<"$(iconv -f WINDOWS-1251 -t UTF-8 "$work/stdout")" ||
      fail "the redirected report is not in Windows-1251: $(cat "$work/stdout")"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "passed: $case_name"
