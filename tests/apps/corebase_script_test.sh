#!/bin/sh
# A stored macro of the demo configuration uses the lists, maps and
# contextual constants of the script module CoreBase through run-script:
# the objects that its functions return as any value reach the script with
# their members.
# A second stored macro reads an entity of a demo layer, changes an
# attribute and saves it; the table is read back.
# Usage: corebase_script_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/corebase-script-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
out=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Списки' А=20 Б=30) || fail "macro exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^Количество = 3$"
expect "^Сумма = 51$"
expect "^Последнее = 30$"
expect "^Валюта = RUB$"

# An entity of a demo layer: the layer made through the layers factory,
# its records gathered in a list, one renamed and saved through the entity
# manager; the table holds the new name afterwards, the other rows as they
# were.
out=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Сущности' Код=3 Наименование="Связь и интернет") ||
  fail "entity macro exited $?"
echo "$out"
expect "^Записей = 5$"
expect "^Сохранено = Связь и интернет$"
table=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$table" | grep -q "^3 *Связь и интернет$" || fail "the saved name was not read back: $table"
echo "$table" | grep -q "^4 *Коммунальные услуги$" || fail "another row changed: $table"
echo "$table" | grep -q "^rows: 5$" || fail "rows lost: $table"
# No record of the code: the script's error, nothing saved.
err=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Сущности' Код=99 Наименование="Нет" 2>&1 >/dev/null) &&
  fail "a missing code was accepted"
echo "$err" | grep -q "нет вида расходов с кодом 99" || fail "missing code message: $err"
"$vantor" --db "$db" open НСИ.ВидыРасходов | grep -q "Нет" && fail "a failed run saved a row"

# The current user's login comes from the users-and-groups service of the
# bound project; every iterator the module hands out removes the element it
# gave last from its source (a list's Итератор and ИтераторСписка, the key
# iterator of a map, the iterator of a map's key list).
cfg="$dir/corebase-wiring-$$.xml"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg"' EXIT
cat > "$cfg" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<registry version="1">
	<node name="Толвар">
		<node name="Сценарии">
			<entry name="Итераторы" kind="7">Логин = ЛогинТекущегоПользователя();
var список = СоздатьСписок();
список.Добавить(1); список.Добавить(2); список.Добавить(2); список.Добавить(3);
for (var и = список.Итератор(); и.ЕстьСледующий();)
  if (и.Следующий() == 2) и.УдалитьТекущий();
Список = список.ВзятьОбъект(0) + "," + список.ВзятьОбъект(1) + "/" + список.Размер();
var второй = СоздатьСписок(); второй.Добавить(5); второй.Добавить(6);
var ли = второй.ИтераторСписка(); ли.Следующий(); ли.УдалитьТекущий();
Второй = второй.ВзятьОбъект(0) + "/" + второй.Размер();
var карта = СоздатьХэшКартуОбъектовПоСтрКлючам(); карта.Добавить("а", 1); карта.Добавить("б", 2);
for (var к = карта.ИтераторКлючей(); к.ЕстьСледующий();)
  if (к.Следующий() == "а") к.УдалитьТекущий();
Карта = карта.Размер() + "/" + карта.ПроверитьКлюч("б") + карта.ПроверитьКлюч("а");
var объекты = СоздатьХэшКартуОбъектов(); объекты.Добавить("x", 1); объекты.Добавить("y", 2);
var ключи = объекты.СписокКлючей();
var кк = ключи.Итератор(); кк.Следующий(); кк.УдалитьТекущий();
Ключи = ключи.Размер();
var пустой = СоздатьСписок().Итератор();
try { пустой.УдалитьТекущий(); Раньше = "удалено"; } catch (e) { Раньше = "нет текущего"; }
</entry>
		</node>
	</node>
</registry>
XML
out=$("$vantor" --db "$db" --user ivanov --config "$cfg" run-script '%root%\Сценарии\Итераторы') ||
  fail "iterator macro exited $?"
echo "$out"
expect "^Логин = ivanov$"
expect "^Список = 1,3/2$"
expect "^Второй = 6/1$"
expect "^Карта = 1/10$"
expect "^Ключи = 1$"
expect "^Раньше = нет текущего$"
echo PASS
