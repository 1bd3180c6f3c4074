#!/bin/sh
# Personal-account rights through the host: a user limited to some
# personal accounts sees only the records of his accounts and those without
# an account; a user without rows sees every record; a record outside his
# accounts is out of his reach for edit.
# Usage: facial_acc_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/facial-acc-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" --user sidorova open Демо.Сметы) || fail "open as sidorova exited $?"
echo "$out"
echo "$out" | grep -q "^rows: 3$" || fail "sidorova sees other than 3 rows"
echo "$out" | grep -q "Смета школы" && fail "sidorova sees an account outside hers"
echo "$out" | grep -q "^Общая смета" || fail "the record without an account is hidden"
echo "$out" | grep -q "^Смета отдела учёта" || fail "an account of her subtree is hidden"

out=$("$vantor" --db "$db" --user ivanov open Демо.Сметы) || fail "open as ivanov exited $?"
echo "$out" | grep -q "^rows: 4$" || fail "ivanov is limited: $out"

# A record outside her accounts: nothing is found, nothing is saved.
out=$("$vantor" --db "$db" --user sidorova edit Демо.Сметы --where "Наименование=Смета школы № 1" --set "Сумма=1" 2>&1)
[ $? -eq 1 ] || fail "edit outside must find nothing: $out"
echo "$out" | grep -q "^vantor: edit: no row of Демо.Сметы matches" || fail "a record outside her accounts was saved: $out"
"$vantor" --db "$db" --user ivanov open Демо.Сметы --where "Наименование=Смета школы № 1" | grep -q "800 000.00" ||
  fail "the record outside her accounts changed"
# Hers she may change.
out=$("$vantor" --db "$db" --user sidorova edit Демо.Сметы --where "Наименование=Смета отдела учёта" --set "Сумма=121000") ||
  fail "edit of her record exited $?"
echo "$out" | grep -q "^saved rows: 1$" || fail "her record was not saved: $out"
echo "personal-account rights: ok"
