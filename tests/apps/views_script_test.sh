#!/bin/sh
# A macro works on the composite view "Демо.Анкета" made by the object
# factory through the members of the script module Views: the name, the
# refresh and the control of the view itself (members a composite view
# inherits) and of an item found by name; the name assigned as a property;
# a member or module function that does not exist ends in one line naming
# it.
# Usage: views_script_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/views-script-test-$$.fdb"
cfg="$dir/views-script-test-$$.xml"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# "Виды" answers what the members gave; "Ошибка" calls what its parameter
# names, unguarded.
cat > "$cfg" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<registry version="1">
	<node name="Толвар">
		<node name="Сценарии">
			<entry name="Виды" kind="7">ИмяОбъекта = "Демо.Анкета";
ВызватьКонтроллер("Платформа.СоздатьОбъект", Параметры);
var п = Объект;
Имя = "[" + п.Имя() + "]";
var к = п.Компонент();
Компонент = к === null ? "null" : typeof к;
Обновить = String(п.Обновить());
п.Имя = "Анкета";
ИмяПосле = п.Имя();
var с = п.Элемент("Согласие");
Элемент = с.Имя() + ": " + с.Компонент().Caption;
с.Имя = "Согласие2";
ЭлементПосле = п.Элемент("Согласие2").Компонент().Caption + "; " + п.Элемент("Согласие");
</entry>
			<entry name="Ошибка" kind="7">ИмяОбъекта = "Демо.Анкета";
ВызватьКонтроллер("Платформа.СоздатьОбъект", Параметры);
var п = Объект;
if (Вызов == "модуль") Views.НетТакой();
if (Вызов == "член") п.НетТакого();
if (Вызов == "имя") НетТакого();
</entry>
		</node>
	</node>
</registry>
XML

out=$("$vantor" --db "$db" --config "$cfg" run-script '%root%\Сценарии\Виды' 2>&1) || fail "the macro exited $?: $out"
echo "$out"
for line in "Имя = \[\]" "Компонент = object" "Обновить = undefined" "ИмяПосле = Анкета" \
            "Элемент = Согласие: Согласен на обработку данных" \
            "ЭлементПосле = Согласен на обработку данных; null"; do
  echo "$out" | grep -Eq "^$line$" || fail "missing: $line"
done

for case in 'модуль|"Views.НетТакой" не является функцией' \
            'член|"СоставноеПредставление.НетТакого" не является функцией' \
            'имя|"НетТакого" не является функцией'; do
  call=${case%%|*}; message=${case#*|}
  out=$("$vantor" --db "$db" --config "$cfg" run-script '%root%\Сценарии\Ошибка' "Вызов=$call" 2>&1)
  rc=$?
  echo "$out"
  test $rc -eq 1 || fail "$call: exited $rc"
  test "$(echo "$out" | wc -l)" -eq 1 || fail "$call: more than one line"
  echo "$out" | grep -Fq "строка " || fail "$call: no line named"
  echo "$out" | grep -Fq ": $message" || fail "$call: $out"
done
echo PASS
