#!/bin/sh
# The examples of README.md and docs/*.md run as written, in order (the
# README first, then docs/ by name), on one fresh demo database: every
# command of a fenced "sh" block runs in a scratch folder holding what the
# examples read from the repository (db/demo-config.xml, scripts/*.txt),
# with the program on the path. Each must exit 0, or the code its comment
# states ("# exit 1"); a block marked "sh no-run" is not run. Fences must
# be closed, and no example may hide in an indented block. Then the help:
# the list of commands, one command's part, an unknown command.
# Usage: docs_examples_test.sh VANTOR WORKDIR SOURCE_DIR
set -u
vantor=$1
dir=$2
src=$3
work="$dir/docs-examples-$$"
rm -rf "$work"
mkdir -p "$work/db" "$work/scripts" "$work/bin"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
trap 'rm -rf "$work" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM VANTOR_DB VANTOR_DB_USER VANTOR_DB_PASSWORD VANTOR_DB_ROLE \
  VANTOR_DB_DIALECT VANTOR_DB_LOCK_TIMEOUT VANTOR_DB_CACHE_PAGES

cp "$src/db/demo-config.xml" "$work/db/" || fail "no demo configuration"
cp "$src"/scripts/*.txt "$work/scripts/" || fail "no call scripts"
# The examples call the program by its name; it loads its libraries from
# its own folder.
ln -s "$vantor" "$work/bin/vantor"
PATH="$work/bin:$PATH"
export PATH

# The commands of the examples, one a line (continuation lines joined),
# each after its file and line number and a tab.
list="$dir/docs-examples-$$.list"
trap 'rm -rf "$work" "$VANTOR_FIREBIRD_DIR" "$list"' EXIT
for file in "$src/README.md" "$src"/docs/*.md; do
  awk -v name="${file#"$src"/}" '
    /^```/ {
      if (fence) { if (cmd != "") print "FAIL: " start ": the command goes on past its fence"; cmd = ""; fence = 0; run = 0; next }
      fence = 1; run = ($0 ~ /^```sh[ \t]*$/); next
    }
    !fence && /^    (vantor|build\/bin\/vantor) / { print "FAIL: " name ":" NR ": an example outside a fence" }
    fence && run {
      line = $0
      if (cmd == "") { if (line ~ /^[ \t]*(#.*)?$/) next; start = name ":" NR }
      if (line ~ /\\$/) { cmd = cmd substr(line, 1, length(line) - 1); next }
      print start "\t" cmd line
      cmd = ""
    }
    END { if (fence) print "FAIL: " name ": a fence is not closed" }
  ' "$file"
done >"$list" || fail "the examples cannot be read"
grep -q '^FAIL: ' "$list" && fail "$(grep '^FAIL: ' "$list" | head -1 | sed 's/^FAIL: //')"
count=$(wc -l <"$list")
[ "$count" -ge 20 ] || fail "only $count examples found"
[ "$count" -le 200 ] || fail "$count examples: keep the documentation's examples under 200"

tab=$(printf '\t')
while IFS="$tab" read -r where cmd; do
  expected=$(printf "%s\n" "$cmd" | sed -n 's/.*# exit \([0-9][0-9]*\).*/\1/p')
  [ -n "$expected" ] || expected=0
  out=$(cd "$work" && sh -c "$cmd" 2>&1 </dev/null)
  rc=$?
  [ "$rc" -eq "$expected" ] || fail "$where: exit $rc, not $expected: $cmd → $(printf "%s\n" "$out" | tail -5)"
done <"$list"

# The help: the commands one a line, one command's part, an unknown command.
out=$("$vantor" --help) || fail "--help exited $?"
printf "%s\n" "$out" | grep -q "^Usage: vantor" || fail "--help has no usage line"
printf "%s\n" "$out" | grep -Eq "^  open +print a layer's rows" || fail "--help does not list open on one line"
printf "%s\n" "$out" | grep -q -- "--where F=V" && fail "--help shows the options of commands"
for cmd in "open --help" "help open"; do
  out=$("$vantor" $cmd) || fail "$cmd exited $?"
  printf "%s\n" "$out" | grep -q "^Usage: vantor --db PATH open ALIAS" || fail "$cmd: no usage of open: $out"
  printf "%s\n" "$out" | grep -q -- "--deref" || fail "$cmd does not name --deref"
  printf "%s\n" "$out" | grep -q "show NAME" && fail "$cmd shows other commands"
done
for cmd in "nosuch --help" "help nosuch"; do
  out=$("$vantor" $cmd 2>&1)
  rc=$?
  [ "$rc" -eq 2 ] || fail "$cmd exited $rc, not 2"
  printf "%s\n" "$out" | grep -q 'unknown command "nosuch"' || fail "$cmd: $out"
done
# docs/cli.md holds every command's help as the program prints it.
helps="$work/cli-helps"
mkdir -p "$helps"
awk -v dir="$helps" '
  /^## / { every = ($0 == "## Every command") }
  every && /^### / { cmd = substr($0, 5); next }
  every && cmd != "" && /^```text$/ { out = dir "/" cmd; printf "" > out; inblock = 1; next }
  inblock && /^```$/ { inblock = 0; close(out); cmd = ""; next }
  inblock { print >> out }
' "$src/docs/cli.md"
n=0
for f in "$helps"/*; do
  [ -f "$f" ] || continue
  cmd=$(basename "$f")
  n=$((n + 1))
  "$vantor" "$cmd" --help | diff "$f" - >/dev/null || fail "docs/cli.md: the help of $cmd differs from 'vantor $cmd --help'"
done
[ "$n" -ge 30 ] || fail "docs/cli.md holds the help of $n commands only"
echo "PASS: $count examples"
