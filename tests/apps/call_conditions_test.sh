#!/bin/sh
# Call conditions of handler connections through the host: the demo layer
# "НСИ.Организации" has two connections on its extended context, each with
# a condition on the current record's name; for every record exactly the
# one whose condition holds writes "ВидОрганизации". Conditional nodes of a
# text are computed by the same compiler (value mode); one that does not
# compile or fails takes its default. The compiler is no longer pending.
# Usage: call_conditions_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/call-conditions-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
text() { "$vantor" --db "$db" open НСИ.Организации --where "ИНН=$1" --text "$2"; }

out=$(text 7701000001 'Вид: <ВидОрганизации>') || fail "open 1 exited $?"
echo "$out"
expect "^Вид: департамент$"
out=$(text 7701000002 'Вид: <ВидОрганизации>') || fail "open 2 exited $?"
echo "$out"
expect "^Вид: управление$"
# No record: neither condition holds, the marker stays.
out=$(text 7709999999 'Вид: <ВидОрганизации>') || fail "open 3 exited $?"
echo "$out"
expect "^Вид: <ВидОрганизации>$"

# Value mode: references to the layer and the bag, texts, operators.
out=$(text 7701000002 '[<!--%%Алиас%-->] [<!--%%Поле.Наименование << '"'"'образования'"'"'%-->] [<!--%%Поле.ИНН = 7701000002%-->] [<!--%1.2.3%--не число-->] [<!--%%Нет%--нет-->] [<!--%(((%Поле.ИНН)))%-->]') \
  || fail "nodes exited $?"
echo "$out"
expect "^\[НСИ\.Организации\] \[12\] \[True\] \[не число\] \[нет\] \[7701000002\]$"

out=$("$vantor" --db "$db" info --pending) || fail "info --pending exited $?"
echo "$out" | grep -q "СкомпилироватьУсловиеВызова" && fail "the compiler is still pending"
echo PASS
