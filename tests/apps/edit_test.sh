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
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

value="Связь'); delete from LayerData; --"
out=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=$value") || fail "edit exited $?"
echo "$out"
echo "$out" | grep -q "^saved rows: 1$" || fail "one row expected to be saved"

out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out"
echo "$out" | grep -Fq "3   $value" || fail "the new value was not read back"
echo "$out" | grep -q "^rows: 5$" || fail "other rows lost"

# Nothing found: nothing saved, and the job says so (exit 1).
out=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=99" --set "Наименование=x" 2>&1)
[ $? -eq 1 ] || fail "edit of nothing must exit 1: $out"
[ "$out" = "vantor: edit: no row of НСИ.ВидыРасходов matches --where Код=99" ] || fail "edit of nothing: $out"

# An unknown field, and a missing --set.
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" --set "НетТакого=1" 2>/dev/null && fail "unknown field accepted"
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" 2>/dev/null
[ $? -eq 2 ] || fail "edit without --set must exit 2"
# An empty --where value selects the rows without a value, never all rows.
out=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Наименование=" --set "Наименование=x" 2>&1)
[ $? -eq 1 ] || fail "edit of empty must find nothing: $out"
echo "$out" | grep -q "no row of НСИ.ВидыРасходов matches --where Наименование=$" ||
  fail "an empty --where value must not select every row: $out"

# A natural key equal to another layer's value is no clash: 796 is a row of
# "НСИ.ЕдиницыИзмерения", not of "НСИ.ВидыРасходов".
out=$("$vantor" --answer yes --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Код=796") || fail "Код=796 refused"
echo "$out" | grep -q "^saved rows: 1$" || fail "Код=796 expected to be saved"
out=$("$vantor" --db "$db" open НСИ.ЕдиницыИзмерения --where "Код=796") || fail "open of the units exited $?"
echo "$out" | grep -q "Штука" || fail "the other layer's row 796 changed"
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов --where "Код=1") || fail "open exited $?"
echo "$out" | grep -q "^rows: 1$" || fail "a layer must see only its own rows"
# ... but a key of the own layer is.
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=796" --set "Код=1" 2>/dev/null && fail "a clash within the layer saved"

# System fields are not the user's to set.
for f in ID LayerRef RVersion; do
  err=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" --set "$f=10201" 2>&1) && fail "--set $f accepted"
  echo "$err" | grep -q "системное" || fail "no clear error for --set $f: $err"
done
out=$("$vantor" --db "$db" open НСИ.ЕдиницыИзмерения) || fail "open of the units exited $?"
echo "$out" | grep -q "^rows: 3$" || fail "rows of another layer changed"

# A text longer than its field is an error naming the field and its size.
err=$("$vantor" --db "$db" edit НСИ.Организации --where "ИНН=7701000001" --set "ИНН=7701000001999" 2>&1) \
  && fail "a 13-character ИНН was saved into a field of 12"
echo "$err" | grep -q "ИНН" || fail "the error does not name the field: $err"
echo "$err" | grep -q "12" || fail "the error does not name the size: $err"

# A new record: its identifier from the shared generator, its layer reference
# and the values set; saved and read back.
out=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --new --set Код=9 --set "Наименование=Прочие расходы") \
  || fail "edit --new exited $?"
echo "$out"
id=$(echo "$out" | sed -n 's/^new record: \([0-9][0-9]*\)$/\1/p')
[ -n "$id" ] && [ "$id" -gt 0 ] || fail "no identifier of the new record: $out"
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов --where "Код=9") || fail "open of the new record exited $?"
echo "$out" | grep -q "^9 *Прочие расходы" || fail "the new record was not read back: $out"
err=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --new --where Код=1 --set Код=10 2>&1) && fail "--new with --where accepted"
echo "PASS"
