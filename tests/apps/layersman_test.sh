#!/bin/sh
# The host drives LayersMan through a call script on the demo database:
# a layer by alias, its rows selected, a value changed through the layer's
# dataset adapter, saved and read back in a new layer; a save that fails
# leaves the table as it was; without a database LayersMan has no manager.
# Usage: layersman_test.sh VANTOR WORKDIR SCRIPT
set -u
vantor=$1
dir=$2
road=$3
db="$dir/layersman-test-$$.fdb"
bad="$dir/layersman-bad-$$.txt"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$bad"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$road") || fail "the demo script exited $?"
echo "$out"
[ "$out" = "$(printf '1000\nTrue\n2\nTrue\nTrue\n55')" ] || fail "unexpected output of the demo script"
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out" | grep -q "^55 *Начисления на выплаты по оплате труда" || fail "the saved value was not read back"
echo "$out" | grep -q "^rows: 5$" || fail "other rows lost"

# A duplicate natural key: the save fails and nothing of it reaches the table.
cat > "$bad" <<'SCRIPT'
@layer = CreateLayerByAlias НСИ.ВидыРасходов
@layer.SelectData @missing
SCRIPT
err=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$bad" 2>&1 >/dev/null) && fail "an unknown kept value was accepted"
echo "$err" | grep -q "Нет сохранённого значения @missing" || fail "unknown kept value message: $err"

cat > "$bad" <<'SCRIPT'
@layer = CreateLayerByAlias НСИ.ВидыРасходов
@layer.SelectData null
@data = @layer.LayerData
@data.Locate Наименование "Начисления на выплаты по оплате труда"
@data.FieldValue Код = 1
@data.Post
@layer.Commit
SCRIPT
err=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$bad" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "a failing save exited $rc"
echo "$err" | grep -q "натурального ключа" || fail "failing save message: $err"
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out" | grep -q "^4 *Коммунальные услуги" || fail "a failed save changed the table"
echo "$out" | grep -q "^3 *Услуги связи" || fail "a failed save changed the table"

# Without a database the object has no layers manager.
err=$("$vantor" call Vozadi.LayersMan GetLayerIDByAlias НСИ.ВидыРасходов 2>&1 >/dev/null)
echo "$err" | grep -q "LayersMan" || fail "no manager message: $err"
echo "PASS"
