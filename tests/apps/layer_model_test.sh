#!/bin/sh
# The host program lists enumerations (and one's values through the
# factory System.LayerEnums), the fields of a layer as built for the user's
# or a named applied-type context, and the entities of a layer; bad input is
# refused.
# Usage: layer_model_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/layer-model-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" enums) || fail "enums exited $?"
echo "$out"
expect "^3000 +СостоянияЗаявки$"

out=$("$vantor" --db "$db" enums СостоянияЗаявки) || fail "enums NAME exited $?"
echo "$out"
expect "^2 +Отправлена$"
expect "^1=Черновик,2=Отправлена,3=Утверждена$"
"$vantor" --db "$db" enums НетТакого 2>/dev/null && fail "an unknown enumeration was listed"

out=$("$vantor" --db "$db" fields НСИ.Организации) || fail "fields exited $?"
echo "$out"
expect "^ИНН +Строка +12 +Символы\[\[0\.\.9\]\]\^\[0-9\]\+\\\$ +1 +ИНН$"
out=$("$vantor" --db "$db" fields НСИ.Организации --context Казна) || fail "fields --context exited $?"
echo "$out"
expect "^ИНН +Строка +10 +Символы\[\[0\.\.9\]\] +1 +ИНН$"
"$vantor" --db "$db" fields НетТакого.Слоя 2>/dev/null && fail "an unknown layer was described"
"$vantor" --db "$db" fields 2>/dev/null
[ $? -eq 2 ] || fail "fields without an alias was not refused"

out=$("$vantor" --db "$db" entities Платформа.Слои.ОписанияПеречислений) || fail "entities exited $?"
echo "$out"
expect "^СостоянияЗаявки +Состояния заявки$"
expect "^повторный запрос: из кэша, без чтения$"
echo "layer model: ok"
