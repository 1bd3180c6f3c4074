#!/bin/sh
# A macro writes the data of layers through the entities of the script
# module CoreBase ("Атрибут", an attribute assigned as a property,
# "ЗаписатьСвойствоОбъекта", "СохранитьОбъектДанных",
# "УдалитьОбъектДанных") under the same checks as the host's edit: a system
# field (a workflow state set without a jump, a user lock cleared, the
# record's identifier and layer), a field of a read-only layer, a reference
# naming no record, a record locked by a user, a change or a deletion the
# user has no right to are refused with the message edit gives, and nothing
# of them is saved; a permitted change is saved.
# Usage: script_writes_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/script-writes-test-$$.fdb"
cfg="$dir/script-writes-test-$$.xml"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# The macro runs the cases its parameter names (blank-separated); each
# opens its layer through the layers factory, takes the entity of one
# record and writes it. A case's outcome is its own output value: the
# error's text, or "сохранено".
cat > "$cfg" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<registry version="1">
	<node name="Толвар">
		<node name="Сценарии">
			<entry name="Записи" kind="7">function слой(алиас) {
  ИмяОбъекта = алиас;
  ВызватьКонтроллер("Платформа.СоздатьОбъект", Параметры);
  var с = Объект;
  с.Open();
  return с;
}
function запись(алиас, поле, значение) {
  var с = слой(алиас), д = с.LayerData;
  for (д.First(); !д.Eof(); д.Next()) {
    var з = СоздатьАдаптерЗаписиСлоя(с);
    if (String(з.Атрибут(поле)) == значение) return з;
  }
  throw new Error("нет записи " + поле + " = " + значение + " в слое " + алиас);
}
function заявка() { return запись("Бюджет.Заявки", "Номер", "З-002"); }
function смета() { return запись("Демо.Сметы", "Наименование", "Общая смета"); }
var случаи = {
  Состояние: function () { var з = заявка(); з.Атрибут("DocStateRef", 3); СохранитьОбъектДанных(з, "Бюджет.Заявки"); },
  Разблокировка: function () { var з = смета(); з.Атрибут("LockStatus", 0); СохранитьОбъектДанных(з, "Демо.Сметы"); },
  Свойство: function () { var з = заявка(); з.ID = 5; СохранитьОбъектДанных(з, "Бюджет.Заявки"); },
  Путь: function () { var з = заявка(); ЗаписатьСвойствоОбъекта(з, "LayerRef", 1); СохранитьОбъектДанных(з, "Бюджет.Заявки"); },
  ПутьВКавычках: function () { var з = заявка(); ЗаписатьСвойствоОбъекта(з, ' "DocStateRef" ', 3); СохранитьОбъектДанных(з, "Бюджет.Заявки"); },
  ПутьСоСкобками: function () {
    var з = смета();
    Параметры.Смета = з;
    try { ЗаписатьСвойствоОбъекта(Параметры, " Смета [LockStatus] ", 0); } finally { Параметры.Смета = null; }
    СохранитьОбъектДанных(з, "Демо.Сметы");
  },
  Чтение: function () {
    var с = слой("Демо.ОписанияПолейТолькоЧтение");
    с.LayerData.First();
    СоздатьАдаптерЗаписиСлоя(с).Атрибут("ИмяПоля", "x");
  },
  Ссылка: function () {
    var з = запись("Бюджет.Заявки.Строки", "Примечание", "Компьютеры");
    з.Атрибут("ВидРасходов", 99999);
    СохранитьОбъектДанных(з, "Бюджет.Заявки.Строки");
  },
  Блокировка: function () { var з = смета(); з.Атрибут("Сумма", 1.5); СохранитьОбъектДанных(з, "Демо.Сметы"); },
  Изменение: function () { var з = заявка(); з.Сумма = 777; СохранитьОбъектДанных(з, "Бюджет.Заявки"); Сумма = з.Атрибут("Сумма"); },
  Удаление: function () { УдалитьОбъектДанных(заявка(), "Бюджет.Заявки"); }
};
var имена = String(Случаи).split(" ");
for (var и = 0; и &lt; имена.length; и++) {
  var итог;
  try { случаи[имена[и]](); итог = "сохранено"; } catch (e) { итог = String(e.message || e); }
  Параметры[имена[и]] = итог;
}
</entry>
		</node>
	</node>
</registry>
XML
run() { "$vantor" --db "$db" --config "$cfg" --user "$@"; }
# What a refused write must leave as it was: the requests with their lines,
# and the estimate, as sidorova (every request) reads them.
tables() {
  "$vantor" --db "$db" --user sidorova open Бюджет.Заявки || fail "open of the requests exited $?"
  "$vantor" --db "$db" --user sidorova open Демо.Сметы --where "Наименование=Общая смета" || fail "open of the estimate exited $?"
}

# petrov locks the estimate; ivanov's edit of it is refused.
"$vantor" --db "$db" --user petrov locks toggle Демо.Сметы --where "Наименование=Общая смета" >/dev/null ||
  fail "locking the estimate exited $?"
before=$(tables)

# The messages of edit for the same changes: case, user, edit's arguments.
edit_says() {
  case $1 in
    Ссылка) set -- ivanov Бюджет.Заявки.Строки --where Примечание=Компьютеры --set ВидРасходов=#99999 ;;
    Блокировка) set -- ivanov Демо.Сметы --where "Наименование=Общая смета" --set Сумма=1.5 ;;
    Изменение) set -- petrov Бюджет.Заявки --where Номер=З-002 --set Сумма=5 ;;
  esac
  who=$1
  shift
  "$vantor" --db "$db" --user "$who" edit "$@" 2>&1 >/dev/null | sed 's/^vantor: //'
}

# Refused for ivanov, case by case: the text (or, with "edit", the message
# edit gives for the same change) is part of the case's outcome.
out=$(run ivanov run-script '%root%\Сценарии\Записи' "Случаи=Состояние Разблокировка Свойство Путь ПутьВКавычках ПутьСоСкобками Чтение Ссылка Блокировка") ||
  fail "ivanov's macro exited $?"
echo "$out"
while IFS='|' read -r case expected; do
  got=$(echo "$out" | sed -n "s/^$case = //p")
  [ "$expected" = edit ] && expected=$(edit_says "$case")
  [ -n "$expected" ] || fail "$case: edit gave no message"
  case $got in
    *"$expected"*) echo "$case refused: ok" ;;
    *) fail "$case: \"$got\", expected \"$expected\"" ;;
  esac
done <<'TABLE'
Состояние|поле DocStateRef слоя Бюджет.Заявки системное: его значение задаёт система, а не пользователь
Разблокировка|поле LockStatus слоя Демо.Сметы системное
Свойство|поле ID слоя Бюджет.Заявки системное
Путь|поле LayerRef слоя Бюджет.Заявки системное
ПутьВКавычках|поле DocStateRef слоя Бюджет.Заявки системное
ПутьСоСкобками|поле LockStatus слоя Демо.Сметы системное
Чтение|поле ИмяПоля слоя Демо.ОписанияПолейТолькоЧтение только для чтения
Ссылка|edit
Блокировка|edit
TABLE

# petrov may neither change nor delete a request: the right's message, as
# edit gives it.
out=$(run petrov run-script '%root%\Сценарии\Записи' "Случаи=Изменение Удаление") || fail "petrov's macro exited $?"
echo "$out"
expected=$(edit_says Изменение)
echo "$expected" | grep -q "^Нет прав на изменение данных слоя Бюджет\.Заявки$" || fail "edit's rights message: $expected"
for case in Изменение Удаление; do
  echo "$out" | grep -q "^$case = .*$expected" || fail "$case of petrov: $out"
done
[ "$(tables)" = "$before" ] || fail "a refused write reached the tables"

# ivanov's own change is saved, written as a property of the entity.
out=$(run ivanov run-script '%root%\Сценарии\Записи' "Случаи=Изменение") || fail "the permitted macro exited $?"
echo "$out" | grep -q "^Изменение = сохранено$" || fail "the permitted change: $out"
echo "$out" | grep -q "^Сумма = 777$" || fail "the entity does not read its saved value: $out"
after=$(tables)
echo "$after" | grep -Eq "^З-002 .* 777\.00 " || echo "$after" | grep -Eq "^З-002 .* 777\.00$" ||
  fail "the permitted change was not saved: $after"
[ "$(echo "$after" | grep -v "^З-002 ")" = "$(echo "$before" | grep -v "^З-002 ")" ] ||
  fail "the permitted change touched other rows"
echo PASS
