#!/bin/sh
# The layer controllers through the host program: the names still to come
# listed by info --pending; "Платформа.ВызватьОшибку" ends the run with its
# text; "Платформа.ПолучитьЗначениеИзРеестра" reads the demo configuration
# (null for a missing value); the report-panel controller refuses a value
# that is no panel; run-script hands layers to a controller (--layer with
# --where, --with) and stores them only with --save; wrong layer options
# are refused before anything runs.
# Usage: layer_controllers_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/layer-controllers-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# Names without a class yet; the built ones are not listed.
out=$("$vantor" info --pending) || fail "info --pending exited $?"
expect "^pending names: [0-9]+$"
refuse "Платформа\.Слои\.ПересчитатьВычислимыеПоля"
refuse "РасчетИтогов"
refuse "ПроставитьПоследнийНомерВЗаписиСлоя"
refuse "ПроверкаУникальностиЗаписиПоАтрибутам"
refuse "ЗадатьОписаниеПоля"
refuse "ВыполнитьРазыменовкиСОбновлениемКэша"
refuse "СортировкаСлоевПоЗависимостям"
refuse "ПрименитьФильтрПоОграничениям"
refuse "ВызватьОшибку"
refuse "Платформа\.Слои\.ВычислитьФормулу"
refuse "СтандартнаяИнициализацияЗаписи"
refuse "МногострочныеСлои\.ЗапретитьВычисления"
refuse "ЗаполнитьСистемныеПоляНовойОперации"
out=$("$vantor" --db "$db" layers --pending 2>&1) && fail "--pending outside info accepted"
expect "layers takes no --pending"

# A raised error: its text, exit 1.
out=$("$vantor" --db "$db" run-script Платформа.ВызватьОшибку ТекстОшибки=X 2>&1)
[ $? -eq 1 ] || fail "ВызватьОшибку did not exit 1"
expect "^vantor: X$"
refuse "^script:"
out=$("$vantor" --db "$db" run-script Платформа.ВызватьОшибку 2>&1)
[ $? -eq 1 ] || fail "ВызватьОшибку without text did not exit 1"
expect "ТекстОшибки"

# Registry values of the demo configuration.
out=$("$vantor" --db "$db" --config "$config" run-script Платформа.ПолучитьЗначениеИзРеестра \
      'Ветвь=%ПРОЕКТ%\Ресурсы\Наборы картинок\Грид' Имя=Высота) || fail "registry value exited $?"
expect "^Результат = 16$"
out=$("$vantor" --db "$db" --config "$config" run-script Платформа.ПолучитьЗначениеИзРеестра \
      'Ветвь=%ПРОЕКТ%\Ресурсы\Наборы картинок\Грид' Имя=Нет) || fail "missing registry value exited $?"
expect "^Результат = null$"
out=$("$vantor" --db "$db" --config "$config" run-script Платформа.ПолучитьЗначениеИзРеестра \
      'Ветвь=%ПРОЕКТ%\..\..\etc' Имя=passwd) || fail "path out of the root exited $?"
expect "^Результат = null$"

# The report panel: a value that is no panel is an error; a blank prefix
# writes nothing.
out=$("$vantor" --db "$db" run-script Платформа.Отчеты.ПолучитьКонтекстИзПанелиОтчета Префикс=Отчет SPLayer=1 2>&1)
[ $? -eq 1 ] || fail "a panel that is none was accepted"
expect "^vantor: TGetCustomConditionFromSPLayer\.Perform: "
out=$("$vantor" --db "$db" run-script Платформа.Отчеты.ПолучитьКонтекстИзПанелиОтчета 'Префикс=  ' SPLayer=1) ||
  fail "blank prefix exited $?"
refuse "^Контекст ="

# Layers handed to a controller: stored only with --save. The controller
# fills the system fields of the first operation of the register.
op=РеестрПоправок.ПоправкиКЗакону.ЗаполнитьСистемныеПоляНовойОперации
ops=РеестрПоправок.ПоправкиКЗакону.Операции
out=$("$vantor" --db "$db" --user ivanov run-script $op --with СлойОпераций=$ops) ||
  fail "operation without --save exited $?"
expect "^СлойОпераций = <layer РеестрПоправок\.ПоправкиКЗакону\.Операции, 23 rows>$"
out=$("$vantor" --db "$db" open $ops --where ИД=8661101) || fail "open exited $?"
refuse "ivanov"
out=$("$vantor" --db "$db" --user ivanov run-script $op --with СлойОпераций=$ops --save) ||
  fail "operation with --save exited $?"
out=$("$vantor" --db "$db" open $ops --where ИД=8661101) || fail "open exited $?"
expect "^8661101 +8664211 +2 +0 +1 .*Поправки  \(плюс/минус\) +3 +ivanov$"
# --layer: the rows found, under "Слой" and "Layer"; a failing run stores
# nothing even with --save.
out=$("$vantor" --db "$db" run-script Платформа.ВызватьОшибку ТекстОшибки=стоп --layer $ops \
      --where ИД=8661102 --save 2>&1)
[ $? -eq 1 ] || fail "failing run with --save did not exit 1"
out=$("$vantor" --db "$db" --user petrov run-script $op --layer $ops --where ИД=8661102 \
      --with СлойОпераций=$ops) || fail "--layer run exited $?"
expect "^Слой = <layer РеестрПоправок\.ПоправкиКЗакону\.Операции, 1 row>$"
expect "^Layer = <layer РеестрПоправок\.ПоправкиКЗакону\.Операции, 1 row>$"

# Wrong layer options are refused before anything runs.
out=$("$vantor" --db "$db" run-script $op --where ИД=8661101 2>&1)
[ $? -eq 2 ] || fail "--where without --layer accepted"
expect "only with --layer"
out=$("$vantor" --db "$db" run-script $op --save 2>&1)
[ $? -eq 2 ] || fail "--save without layers accepted"
for bad in "=$ops" "Слой=" "Слой"; do
  out=$("$vantor" --db "$db" run-script $op --with "$bad" 2>&1)
  [ $? -eq 2 ] || fail "--with $bad accepted"
  expect "--with needs ENTRY=ALIAS"
done
out=$("$vantor" --db "$db" run-script $op --with А=$ops --with а=$ops 2>&1)
[ $? -eq 2 ] || fail "--with twice for one entry accepted"
out=$("$vantor" --db "$db" open $ops --with А=Б 2>&1)
[ $? -eq 2 ] || fail "--with outside run-script accepted"
out=$("$vantor" --db "$db" run-script $op --layer Нет.ТакогоСлоя 2>&1)
[ $? -eq 1 ] || fail "unknown layer did not exit 1"
out=$("$vantor" --db "$db" run-script $op --layer $ops --where НетПоля=1 2>&1)
[ $? -eq 1 ] || fail "unknown field did not exit 1"

# The dependency sort: the caption before its detail, the alias list as
# given; the aliases a layer depends on.
out=$("$vantor" --db "$db" run-script Платформа.Слои.СортировкаСлоевПоЗависимостям 'Слои=Демо.ПланРасходов.Строки,Демо.ПланРасходов' 2>&1) || fail "sort exited $?"
expect "^Слои = Демо\.ПланРасходов,Демо\.ПланРасходов\.Строки$"
out=$("$vantor" --db "$db" run-script Платформа.Слои.СортировкаСлоевПоЗависимостям Слои=Нет.ТакогоСлоя 2>&1)
[ $? -eq 1 ] || fail "sort of an unknown layer did not exit 1"
out=$("$vantor" --db "$db" run-script Платформа.Слои.ПолучитьАлиасыСлоевИсточников АлиасСлоя=Демо.Решатель.РасходыПоВидам 2>&1) || fail "sources exited $?"
expect "^Результат = НСИ\.ВидыРасходов,Бюджет\.Заявки\.Строки$"

# A request line saved with edit --new takes the next number of its request
# (the demo's lines of З-002 have 1 and 2); the control relations of the
# lines answer through the layer's own rules.
out=$("$vantor" --db "$db" edit Бюджет.Заявки.Строки --new --set Заявка=11002 --set ВидРасходов=10002 \
  --set Единица=10201 --set Количество=1 --set Сумма=100 --set Примечание=Третья 2>&1) || fail "new line exited $?"
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --where Примечание=Третья 2>&1) || fail "open line exited $?"
expect "Номер строки$"
expect "^11002 .* Третья +3$"
out=$("$vantor" --db "$db" --config "$config" run-script Платформа.Слои.ВыполнитьКонтрольныеСоотношения \
  --layer Бюджет.Заявки.Строки 2>&1) || fail "control relations exited $?"
expect "^Результат = (true|false)$"
out=$("$vantor" --db "$db" --config "$config" run-script Платформа.Слои.ВыполнитьКонтрольныеСоотношения \
  --layer НСИ.ВидыРасходов 2>&1) || fail "control relations without rules exited $?"
expect "^Результат = true$"

# The options are in --help.
out=$("$vantor" run-script --help)
expect "^  --with ENTRY=ALIAS  one more layer"
expect "^  --layer ALIAS     the layer handed to the controller"
out=$("$vantor" info --help)
expect "^  --pending         list the registered names"

echo PASS
