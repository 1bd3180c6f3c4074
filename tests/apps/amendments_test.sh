#!/bin/sh
# Amendment rows through the host program, on the demo layer "Демо.Расходы"
# (base rows and rows of the demo operations 8661101 and 8661102): a plain
# open reads the base rows only; open --operation lays the operations on by
# keys with their UpdateStatus and UpdateGroupIndex; edit --operation saves
# a change, a deletion and a new row as rows of the operation and leaves the
# base rows; the switch that reads both kinds of rows shows them; a bad
# operation identifier is refused before anything is read.
# Usage: amendments_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/amendments-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }
layer=Демо.Расходы

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" open $layer) || fail "open exited $?"
expect "^rows: 3$"
expect "^1 +1 +1 000\.00 +1 100\.00 +1 200\.00$"
refuse "1 500\.00"

# Operation 8661101 changes 1.1 and adds 3.1; 8661102 deletes 1.2 and
# changes 2.1.
out=$("$vantor" --db "$db" open $layer --operation 8661101,8661102) || fail "open --operation exited $?"
expect "UpdateStatus +UpdateGroupIndex"
expect "^1 +1 +1 500\.00 +1 600\.00 +1 700\.00 +1 +8661101$"
expect "^1 +2 +500\.00 +550\.00 +600\.00 +3 +8661102$"
expect "^2 +1 +250\.00 +250\.00 +250\.00 +1 +8661102$"
expect "^3 +1 +200\.00 +250\.00 +300\.00 +2 +8661101$"
expect "^rows: 4$"

# Edits under operation 8661102: its own copy of 2.1 is updated, the base
# row 1.1 gets a copy, 2.1's base row stays; a new row; a deletion.
out=$("$vantor" --db "$db" edit $layer --operation 8661102 --where Раздел=1 --where Статья=1 --set Сумма=1111) ||
  fail "edit --operation exited $?"
expect "^saved rows: 1$"
out=$("$vantor" --db "$db" edit $layer --operation 8661102 --new --set Раздел=4 --set Статья=1 --set Сумма=40) ||
  fail "edit --operation --new exited $?"
expect "^new record: [0-9]+$"
out=$("$vantor" --db "$db" edit $layer --operation 8661102 --delete --where Раздел=2) ||
  fail "edit --operation --delete exited $?"
expect "^deleted rows: 1$"

out=$("$vantor" --db "$db" open $layer --ctx '$Modification.ВыбратьПоправкиСОсновнымиДанными=1') ||
  fail "open with amendment rows exited $?"
# Base rows unchanged.
expect "^1 +1 +1 000\.00 +1 100\.00 +1 200\.00 *$"
expect "^2 +1 +300\.00 +300\.00 +300\.00 *$"
# The new rows of 8661102: a copy of 1.1, an added row; its copy of 2.1
# deleted for real.
expect "^1 +1 +1 111\.00 +1 100\.00 +1 200\.00 +1 +8661102$"
expect "^4 +1 +40\.00 +2 +8661102$"
refuse "^2 +1 +250\.00"
# (and the added row 2.2 of the rejected request's operation 8661104)
expect "^rows: 9$"

# Under an operation rows are found by key fields only.
out=$("$vantor" --db "$db" edit $layer --operation 8661102 --where Сумма=300 --set Сумма=1 2>&1)
[ $? -eq 1 ] || fail "edit --operation by a non-key field did not exit 1"
expect "поле Сумма не ключевое"

# Deletion markers hidden in the formed rows.
out=$("$vantor" --db "$db" open $layer --ctx '$Modification.ВыбратьПоправкиСОсновнымиДанными=1' \
  --ctx '$Modification.НеПоказыватьУдаленные=1') || fail "open without markers exited $?"
refuse " 3 +8661102 *$"
expect "^rows: 8$"

# An operation identifier that is no whole number: refused, nothing read.
out=$("$vantor" --db "$db" open $layer --operation '1;drop' 2>&1)
[ $? -eq 2 ] || fail "a bad --operation did not exit 2"
expect "--operation needs operation identifiers"
# open --fold folds operations in memory through their types' controllers:
# relative changes add 1500 to 1.1 and the new row 3.1; nothing is saved.
out=$("$vantor" --db "$db" open $layer --fold 8661101 --id 2>&1) || fail "open --fold exited $?: $out"
expect "^rows: 4$"
expect "2 500\.00"
expect "^-4 +3 +1 "
out=$("$vantor" --db "$db" open $layer) || fail "open exited $?"
expect "^rows: 3$"
# A data customisation naming fields of the register: the request's and
# the amendment's numbers (both 1) come into the content and are summed in.
out=$("$vantor" --db "$db" open $layer --fold 8661101 --id \
  --ctx 'Поправки.ДопМаппинг=Сумма1=Заявка.Номер,Сумма2=Поправка.Номер' 2>&1) ||
  fail "open --fold with register fields exited $?: $out"
expect "^rows: 4$"
expect "^8990011 +1 +1 +2 500\.00 +1 101\.00 +1 201\.00$"
expect "^-4 +3 +1 +200\.00 +1\.00 +1\.00$"
out=$("$vantor" --db "$db" open $layer --fold 8661101 --ctx 'Поправки.ДопМаппинг=Сумма1=Заявка.НетПоля' 2>&1)
[ $? -eq 1 ] || fail "a register field that does not exist did not fail: $out"
expect "Ошибка при расширенной группировке данных поправок слоя Демо\.Расходы"
out=$("$vantor" --db "$db" open $layer --fold 'x' 2>&1)
[ $? -eq 2 ] || fail "a bad --fold did not exit 2"
expect "--fold needs operation identifiers"
out=$("$vantor" --db "$db" open $layer --fold 8661101 --operation 8661101 2>&1)
[ $? -eq 2 ] || fail "--fold with --operation did not exit 2"
echo PASS
