#!/bin/sh
# The host program sets field values of the rows found and saves the layer
# through the layers manager; the change is read back from the database;
# the value reaches the database as a parameter; bad input is refused.
# Usage: edit_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/edit-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"

value="Связь'); delete from LayerData; --"
out=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=$value") || fail "edit exited $?"
echo "$out"
echo "$out" | grep -q "^saved rows: 1$" || fail "one row expected to be saved"

out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out"
echo "$out" | grep -Fq "3   $value" || fail "the new value was not read back"
echo "$out" | grep -q "^rows: 5$" || fail "other rows lost"

# Nothing found: nothing saved.
out=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=99" --set "Наименование=x") || fail "edit of nothing exited $?"
echo "$out" | grep -q "^saved rows: 0$" || fail "nothing expected to be saved"

# An unknown field, and a missing --set.
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" --set "НетТакого=1" 2>/dev/null && fail "unknown field accepted"
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" 2>/dev/null
[ $? -eq 2 ] || fail "edit without --set must exit 2"
echo "PASS"
