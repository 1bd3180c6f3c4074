#!/bin/sh
# Control relations through the host program: check runs a layer's rules of
# the table LayerControlRules over its rows (the demo's request lines: one
# hard break, two soft ones, one line that keeps all), --where narrows the
# rows, a broken hard rule fails the job (exit 1), a layer without rules
# passes with every row at 0, nothing is saved and bad input is refused.
# Usage: check_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/check-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db" "$dir/check-test-$$.second.fdb"
trap 'rm -f "$db" "$dir/check-test-$$.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" check Бюджет.Заявки.Строки 2>"$dir/check-err-$$")
rc=$?
err=$(cat "$dir/check-err-$$")
rm -f "$dir/check-err-$$"
echo "$out"
[ $rc -eq 1 ] || fail "a failed check exited $rc"
[ "$err" = "vantor: check of Бюджет.Заявки.Строки failed: a row breaks a hard rule" ] || fail "failed check: $err"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layer: Бюджет.Заявки.Строки \(checked\)$"
expect "^11101 +3 +Сумма строки больше 100 000$"
expect "^11102 +2 +Количество больше 10$"
expect "^11103 +2 +Не заполнено примечание$"
expect "^11104 +1$"
expect "^rows: 4$"
expect "^check: failed$"

out=$("$vantor" --db "$db" check Бюджет.Заявки.Строки --where ВидРасходов=10005) || fail "check --where exited $?"
echo "$out"
expect "^11104 +1$"
expect "^rows: 1$"
expect "^check: passed$"

out=$("$vantor" --db "$db" check НСИ.ВидыРасходов) || fail "check without rules exited $?"
expect "^10001 +0$"
expect "^rows: 5$"
expect "^check: passed$"

# The results stay in memory.
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки) || fail "open exited $?"
echo "$out" | grep -q "больше 100 000" && fail "a check result was saved"

# Bad input: one readable line, nothing changed.
"$vantor" --db "$db" check >/dev/null 2>&1
test $? -eq 2 || fail "a missing alias was not refused"
for args in "check Нет.Такого" "check Бюджет.Заявки.Строки --where Нет=1" \
            "check Бюджет.Заявки.Строки --where ВидРасходов=abc"; do
  err=$("$vantor" --db "$db" $args 2>&1 >/dev/null)
  rc=$?
  [ $rc -ne 0 ] || fail "'$args' exited 0"
  [ "$(echo "$err" | wc -l)" -eq 1 ] || fail "'$args': not one line: $err"
  echo "$err" | grep -q "^vantor: " || fail "'$args': $err"
done
"$vantor" check --help | grep -q "^Usage: vantor --db PATH check ALIAS " || fail "check --help has no usage"
echo "check: PASS"
