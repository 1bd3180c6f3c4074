#!/bin/sh
# Edit prohibitions: "locks schemas" lists the lock schemas of the demo
# database with the number of their locks, and one schema's locks in
# decision order (a row's order, else the lock's own) with their field and
# operation entries; an unknown or hostile name is a one-line error, a
# malformed command a usage error.
# Usage: locks_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/locks-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" locks schemas) || fail "locks schemas exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^lock schemas: 4$"
expect "^  Демо\.Расщепление\.СхемаБлокировок \(0 locks\)$"
expect "^  Платформа\.Блокировки\.Стандартные\.ПустаяСхемаБлокировок \(0 locks\)$"
expect "^  Демо\.БлокировкиЗаявок \(5 locks\)$"

out=$("$vantor" --db "$db" locks schemas Демо.БлокировкиЗаявок) || fail "locks schemas NAME exited $?"
echo "$out"
expect "^schema: Демо\.БлокировкиЗаявок$"
expect "^locks: 5$"
# The locks in decision order, each followed by its entries.
order=$(echo "$out" | sed -n 's/^  \([0-9-][0-9]*\) \([^ ]*\) (alias: \(.*\))$/\1 \2 \3/p' | tr '\n' ';')
[ "$order" = "300 Демо.Блокировки.ВидыРасходовНеИзменяются НСИ.ВидыРасходов;150 Демо.Блокировки.СуммаЗаявки Бюджет.Заявки;100 Демо.Блокировки.ЗаявкаНеИзменяется Бюджет.Заявки;50 Платформа.Блокировки.Стандартные.РазблокироватьВставкуУдаление any;0 Платформа.Блокировки.Стандартные.РазблокироватьВсеПоляИДействия any;" ] ||
  fail "decision order: $order"
echo "$out" | grep -A3 "ЗаявкаНеИзменяется" | grep -q '^    field Строки\.Примечание: unlock$' || fail "field entry"
echo "$out" | grep -A4 "ЗаявкаНеИзменяется" | grep -q '^    field RejectCause: unlock$' || fail "reject cause entry"
echo "$out" | grep -A4 "ЗаявкаНеИзменяется" | grep -q '^    action every operation on "Строки": lock$' || fail "action entry"
[ "$(echo "$out" | grep -c '^    action insert on "\*": unlock$')" -eq 1 ] || fail "insert unlock on details"

out=$("$vantor" --db "$db" locks schemas Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок) || fail "empty schema exited $?"
echo "$out" | grep -q "^locks: 0$" || fail "the empty schema has locks"

# Unknown and hostile names: one line, exit 1, and the schemas stay as they were.
for name in Нет.Такой "x' or '1'='1" '%' 'Демо.БлокировкиЗаявок;DROP TABLE LayerData'; do
  err=$("$vantor" --db "$db" locks schemas "$name" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 1 ] || fail "'$name' exited $rc"
  [ "$err" = "vantor: Схема блокировок под названием $name отсутствует" ] || fail "'$name': $err"
done
"$vantor" --db "$db" locks schemas | grep -q "^  Демо\.БлокировкиЗаявок (5 locks)$" || fail "schemas changed"

# The server edition, which registers no locks, is not the database's.
err=$("$vantor" --edition server --db "$db" locks schemas 2>&1 >/dev/null)
rc=$?
[ $rc -eq 2 ] || fail "server edition exited $rc"
[ "$err" = "vantor: --edition server: the database belongs to the edition tolvar" ] || fail "server edition: $err"

# Malformed commands.
for args in "locks" "locks list" "locks schemas a b"; do
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" $args 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 2 ] || fail "'$args' exited $rc"
  echo "$err" | grep -q "^vantor: locks needs" || fail "'$args': $err"
done
err=$("$vantor" --db "$db" locks schemas "" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "empty name accepted"
err=$(VANTOR_DB= "$vantor" locks schemas 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "locks without a database: $err"
"$vantor" locks --help | grep -q "locks schemas \[SCHEMA\]$" || fail "locks schemas missing from locks --help"
# A request's organization is locked by the schema bound to the layer: the
# edit is refused by the field's name and the row reads back unchanged.
before=$("$vantor" --db "$db" open Бюджет.Заявки --where Номер=З-001 2>&1)
err=$("$vantor" --db "$db" edit Бюджет.Заявки --where Номер=З-001 --set Организация=7701000001 2>&1 >/dev/null)
[ $? -ne 0 ] || fail "locked field changed"
echo "$err" | grep -q "поле Организация изменять нельзя" || fail "locked field refusal: $err"
after=$("$vantor" --db "$db" open Бюджет.Заявки --where Номер=З-001 2>&1)
[ "$before" = "$after" ] || fail "locked row changed: $after"
"$vantor" --db "$db" edit Бюджет.Заявки --where Номер=З-001 --set Сумма=5 >/dev/null 2>&1 || fail "free field refused"
# The schema also answers insertion and deletion: a new request and a
# deletion pass while it allows them; once the organization lock also
# forbids them the deletion is refused, with the rows left as they were.
"$vantor" --db "$db" edit Бюджет.Заявки --new --set Номер=З-009 --set Дата=01.03.2024 --set Организация=10102 >/dev/null 2>&1 ||
  fail "a new request refused"
"$vantor" --db "$db" edit Бюджет.Заявки --where Номер=З-009 --delete >/dev/null 2>&1 || fail "a deletion refused"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$VANTOR_FIREBIRD_DIR"' EXIT
printf '%s\n' \
  "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
     VALUES (8693900, 8810020, 8693900, 8693520, 1, 1, '');" \
  "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, StrField00)
     VALUES (8693901, 8810020, 8693901, 8693520, 2, 1, '');" "commit;" |
  FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    isql-fb -q -ch UTF8 -user SYSDBA "$db" || fail "isql exited $?"
# The insertion still passes: the requests follow a workflow whose start
# state has a jump, and its standard unlock of insertions stands before
# every lock of the schema.
"$vantor" --db "$db" edit Бюджет.Заявки --new --set Номер=З-010 --set Дата=01.03.2024 --set Организация=10102 >/dev/null 2>&1 ||
  fail "the workflow's insertion unlock did not hold"
before=$("$vantor" --db "$db" open Бюджет.Заявки 2>&1)
err=$("$vantor" --db "$db" edit Бюджет.Заявки --where Номер=З-002 --delete 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a locked deletion passed"
[ "$err" = "vantor: запись З-002 слоя Бюджет.Заявки удалять нельзя" ] || fail "locked deletion: $err"
after=$("$vantor" --db "$db" open Бюджет.Заявки 2>&1)
[ "$before" = "$after" ] || fail "locked rows changed: $after"
echo PASS
