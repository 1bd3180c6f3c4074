#!/bin/sh
# The host program makes the demo database and its main job reports the
# layers and rows in it; a second creation over the same file is refused
# and leaves the file as it was.
# Usage: demo_db_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/demo-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$vantor" create-demo-db "$db") || fail "create-demo-db exited $?"
echo "$out"
# The counts grow with the demo; they must agree with what the store reports.
nlayers=$(echo "$out" | sed -n "s|^demo database created: $db (\([0-9][0-9]*\) layers, [0-9][0-9]* data rows)$|\1|p")
[ -n "$nlayers" ] || fail "unexpected create output"
[ "$nlayers" -ge 57 ] || fail "too few demo layers: $nlayers"
size=$(wc -c < "$db")
# The signature database beside it, named by the workplace's setting 28.
echo "$out" | grep -q "^signature database created: .*/demo-test-$$.sign.fdb$" || fail "no signature database: $out"
[ -s "${db%.fdb}.sign.fdb" ] || fail "the signature database is missing"

# The second store holds the system data of the amendment register (the
# layer descriptions, operation types, element types and settings), none of
# the demo's amendments.
second=$(isql-fb -q -ch UTF8 -user SYSDBA "${db%.fdb}.second.fdb" <<'SQL' || fail "isql on the second store exited $?"
SET HEADING OFF;
SELECT 'described', COUNT(*) FROM Vozadi WHERE Alias STARTING WITH 'РеестрПоправок.' OR Alias STARTING WITH 'Платформа.Поправки.' OR Alias STARTING WITH 'Закон.ТекстыДокументов.';
SELECT 'types', COUNT(*) FROM LayerData WHERE LayerRef = 8664500;
SELECT 'amendments', COUNT(*) FROM LayerData WHERE LayerRef IN (8664100, 8664200, 8664300, 8664400, 8664600, 8664700);
SQL
)
for line in "described +10" "types +3" "amendments +0"; do
  echo "$second" | grep -Eq "^${line} *$" || fail "second store: missing $line in: $second"
done
# The second store lacks most system layers (import schemes among them):
# opened as the main database it describes what it has and does not loop
# asking the factories for the missing ones.
"$vantor" --db "${db%.fdb}.second.fdb" info > /dev/null || fail "info on the second store exited $?"

out=$("$vantor" --db "$db" --user ivanov info) || fail "info exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^database: $db \(InterBase\)$"
expect "^user: ivanov$"
expect "^layers: $nlayers$"
expect "^  1000 +НСИ\.ВидыРасходов +Виды расходов +LayerData +3 +5$"
expect "^  1010 +НСИ\.Организации +Организации +LayerData +2 +3$"
expect "^  1020 +НСИ\.ЕдиницыИзмерения +Единицы измерения +LayerData +3 +3$"
expect "^  1100 +Бюджет\.Заявки +Бюджетные заявки +LayerData +6 +2$"
expect "^  1110 +Бюджет\.Заявки\.Строки +Строки бюджетной заявки +LayerData +17 +4$"
expect "^  99000020 +Платформа\.СвязиЗаписей +Связи записей +LayerData +7 +5$"
expect "^  99000010 +Платформа\.Свойства +Свойства платформы +LayerData +2 +4$"
# The controller descriptions with the demo script controllers and their outputs.
expect "^  99000301 +Платформа\.Контроллеры\.ОписаниеПараметров +Описание параметров контроллеров +LayerData +7 +920$"
expect "^properties: 4$"
expect "^  Системные\.Версии\.ИспользоватьНовуюВерсионность = да$"
expect "^  Установка\.Название = Демонстрационная база$"

# The seeded records carry their stored natural keys: none is missing where
# the layer has natural-key fields, and recalculating a document, its lines
# and a handbook changes none of them.
keys() {
  isql-fb -q -ch UTF8 -user SYSDBA "$db" <<'SQL' || fail "isql exited $?"
SET HEADING OFF;
SELECT 'missing', COUNT(*) FROM LayerData d
  WHERE d.NaturalKey IS NULL AND d.LayerRef IN (SELECT RecordIndex FROM LayerFields WHERE NaturalKey > 0);
SELECT d.ID, d.NaturalKey FROM LayerData d WHERE d.LayerRef IN (1000, 1010, 1100, 1110, 99000400) ORDER BY d.ID;
SQL
}
before=$(keys)
echo "$before" | grep -Eq "^missing +0 *$" || fail "seeded records without their natural key: $before"
for alias in Бюджет.Заявки Бюджет.Заявки.Строки НСИ.Организации Платформа.Импорт.СхемыИмпорта; do
  "$vantor" --db "$db" recalc-nk "$alias" >/dev/null || fail "recalc-nk $alias exited $?"
done
[ "$(keys)" = "$before" ] || fail "recalc-nk changed the seeded natural keys"

# The default command is the same job; the database may come from the environment.
out=$(VANTOR_DB="$db" "$vantor") || fail "default job exited $?"
echo "$out" | grep -q "^layers: $nlayers$" || fail "default job without layers"

err=$("$vantor" create-demo-db "$db" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "second create-demo-db exited $rc"
echo "$err" | grep -q "^vantor: " || fail "no message on stderr: $err"
[ "$(wc -c < "$db")" -eq "$size" ] || fail "the existing database was changed"

# Whole or nothing: when the second database cannot be made (a folder
# stands in its place), the first is taken away again and a rerun begins
# anew.
db2="$dir/demo-test-half-$$.fdb"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$db2" "${db2%.fdb}.sign.fdb"; rm -rf "${db2%.fdb}.second.fdb"' EXIT
mkdir -p "${db2%.fdb}.second.fdb/kept" || fail "cannot make the blocking folder"
err=$("$vantor" create-demo-db "$db2" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "create-demo-db with the second path blocked exited $rc"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "not one line: $err"
[ ! -e "$db2" ] || fail "the first database was left behind: $err"
[ -d "${db2%.fdb}.second.fdb/kept" ] || fail "the blocking folder was touched"
rm -rf "${db2%.fdb}.second.fdb"
"$vantor" create-demo-db "$db2" >/dev/null || fail "the rerun exited $?"
[ -s "$db2" ] && [ -s "${db2%.fdb}.second.fdb" ] || fail "the rerun made no databases"
echo "demo database: ok"
