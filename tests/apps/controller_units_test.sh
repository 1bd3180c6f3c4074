#!/bin/sh
# Controllers run by name through the host: the register's collapse
# answers "результат"; index repair of an ordinary layer is refused in one
# line; the grouping of one layer's rows into another saves the target
# (unchanged rows move nothing, with ИгнорироватьСтатус all of them move);
# the cache reset and the do-nothing controller run; the server edition
# runs the input-form unit, the others do not; none of these names is
# pending any more.
# Usage: controller_units_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/controller-units-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# Two deltas of one combination up to March become one record.
out=$("$vantor" --db "$db" run-script Платформа.Слои.Регистры.СвернутьРегистр АлиасРегистра=Демо.РегистрРасходов \
  ДатаПо=20240301) || fail "collapse exited $?"
echo "$out"
expect "^результат = 1$"
refuse "^Результат"
out=$("$vantor" --db "$db" open Демо.РегистрРасходов --ctx '$Register.RawData=1') || fail "open raw exited $?"
expect "^rows: 2$"
# Without the register the required alias is named.
out=$("$vantor" --db "$db" run-script Платформа.Слои.Регистры.СвернутьРегистр ДатаПо=20240301 2>&1) &&
  fail "collapse without a register accepted"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
expect "АлиасРегистра"
out=$("$vantor" --db "$db" run-script Платформа.Слои.Регистры.ПересчитатьИндексы АлиасРегистра=НСИ.ВидыРасходов 2>&1) &&
  fail "index repair of an ordinary layer accepted"
expect "^vantor: Слой НСИ.ВидыРасходов не является регистром!$"

# The draft limits are unchanged: nothing moves, the target stays.
out=$("$vantor" --db "$db" run-script Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя --layer Демо.ЛимитыПроект \
  Приемник=Демо.ЛимитыУтвержденные СохранитьВБД=1) || fail "grouping exited $?"
out=$("$vantor" --db "$db" open Демо.ЛимитыУтвержденные) || fail "open exited $?"
echo "$out"
expect "^10001 +100 000.00$"
expect "^rows: 1$"
# All rows, saved.
out=$("$vantor" --db "$db" run-script Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя --layer Демо.ЛимитыПроект \
  Приемник=Демо.ЛимитыУтвержденные СохранитьВБД=1 ИгнорироватьСтатус=1) || fail "grouping all exited $?"
out=$("$vantor" --db "$db" open Демо.ЛимитыУтвержденные) || fail "open exited $?"
echo "$out"
expect "^10001 +120 000.00$"
expect "^10004 +30 000.00$"
expect "^rows: 2$"
# A target that is no layer.
out=$("$vantor" --db "$db" run-script Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя --layer Демо.ЛимитыПроект \
  Приемник=Демо.НетТакогоСлоя 2>&1) && fail "an unknown target accepted"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"

out=$("$vantor" --db "$db" run-script Платформа.Слои.СброситьКэш) || fail "cache reset exited $?"
out=$("$vantor" --db "$db" run-script Платформа.КонтроллерБезДействия Что=1) || fail "do-nothing exited $?"
expect "^Что = 1$"

out=$("$vantor" --db "$db" --edition server info) || fail "info --edition server exited $?"
expect "^  uLongTimePOPControllers$"
expect "^  uNoActionController$"
out=$("$vantor" --db "$db" info) || fail "info exited $?"
refuse "^  uLongTimePOPControllers"
expect "^  uBufferControllers$"

out=$("$vantor" info --pending) || fail "info --pending exited $?"
for name in СброситьКэш ПреобразоватьПараметрыОграниченийВФильтр ЗаполнитьПустыеЗначенияИзЗаголовка \
  УстановитьФильтрИсточникаДляСправочника ПоказатьСправочникМодально ОбновитьДанныеСправочника ПолучитьСлойСправочника \
  ПостроитьЗапросОписанияСлоев ДобавитьСлойВОбъединенные УдалитьСлойИзОбъединенных СохранениеОбъединенныхСлоев \
  Регистры; do
  refuse "$name"
done
echo "controller units: ok"
