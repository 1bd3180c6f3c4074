#!/bin/sh
# The demo accounting register through the host program: open resolves its
# alias through the layer factory and shows its totals (grouped by the
# default dimensions; --ctx gives the register's context values: raw
# deltas, a dimension switched off, a date or state range); register import
# turns the rows found of the requests into changes of the totals and with
# --save stores them as delta records (read back); register recalc-indexes
# renumbers nothing on consistent indexes and writes only a register's own
# storage (a register over the request lines, or with an index in a field
# that is not an integer field of its own, is refused and nothing changes);
# bad input is refused and changes nothing.
# Usage: register_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/register-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db" "$dir/register-test-$$.second.fdb"
trap 'rm -f "$db" "$dir/register-test-$$.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
refuse() {  # refuse CODE TEXT ARGS...: exits CODE, one line with TEXT
  code=$1 text=$2
  shift 2
  out=$("$vantor" --db "$db" "$@" 2>&1)
  rc=$?
  echo "$out"
  [ "$rc" -eq "$code" ] || fail "$* exited $rc, expected $code"
  echo "$out" | grep -Fq -e "$text" || fail "$*: missing \"$text\""
}

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# The accounting date, kept as the integer yyyymmdd, reads as a date.
out=$("$vantor" --db "$db" open Демо.РегистрРасходов) || fail "open exited $?"
echo "$out"
expect "^layer: Демо.РегистрРасходов$"
expect "^01\.02\.2024 +10001 +10102 +1 +1 +150 000.00$"
expect "^01\.02\.2024 +10004 +10103 +2 +2 +42 000.00$"
expect "^rows: 2$"

out=$("$vantor" --db "$db" open Демо.РегистрРасходов --ctx '$Register.RawData=1') || fail "open raw exited $?"
echo "$out"
expect "^15\.01\.2024 +10001 +10102 +1 +1 +100 000.00$"
expect "^rows: 3$"
out=$("$vantor" --db "$db" open Демо.РегистрРасходов --ctx '$Register.RawData=1' --ctx '$Register.Date.To=15.01.2024') \
  || fail "open to a date exited $?"
echo "$out"
expect "^rows: 1$"
out=$("$vantor" --db "$db" open Демо.РегистрРасходов --ctx '$Register.States.Min=0' --ctx '$Register.States.Max=1') \
  || fail "open by states exited $?"
echo "$out"
expect "^01\.02\.2024 +10004 +10103 +2 +2 +42 000.00$"
expect "^rows: 1$"

# An import shows the changes and stores nothing without --save.
out=$("$vantor" --db "$db" register import Демо.РегистрРасходов Бюджет.Заявки --type 2 --where Номер=З-001) \
  || fail "import exited $?"
echo "$out"
expect "^register: Демо.РегистрРасходов$"
expect "^[0-9]{2}\.[0-9]{2}\.[0-9]{4} +1 +10001 +10102 +120 000.00$"
expect "^[0-9]{2}\.[0-9]{2}\.[0-9]{4} +1 +10003 +10102 +30 000.00$"
expect "^rows: 2$"
expect "^changes not saved \(--save stores them\)$"
out=$("$vantor" --db "$db" open Демо.РегистрРасходов --ctx '$Register.RawData=1') || fail "open after import exited $?"
expect "^rows: 3$"

out=$("$vantor" --db "$db" register import Демо.РегистрРасходов Бюджет.Заявки --type 2 --save) \
  || fail "import --save exited $?"
echo "$out"
expect "^rows: 4$"
expect "^saved: 4 delta records$"
out=$("$vantor" --db "$db" open Демо.РегистрРасходов --ctx '$Register.RawData=1') || fail "open after save exited $?"
echo "$out"
expect "^rows: 7$"
# The known combinations kept their indexes, the new ones got the next.
expect "^[0-9]{2}\.[0-9]{2}\.[0-9]{4} +10001 +10102 +1 +1 +120 000.00$"
expect "^[0-9]{2}\.[0-9]{2}\.[0-9]{4} +10003 +10102 +3 +1 +30 000.00$"
expect "^[0-9]{2}\.[0-9]{2}\.[0-9]{4} +10004 +10103 +2 +2 +30 000.00$"
expect "^[0-9]{2}\.[0-9]{2}\.[0-9]{4} +10005 +10103 +4 +2 +12 000.00$"

out=$("$vantor" --db "$db" register recalc-indexes Демо.РегистрРасходов) || fail "recalc-indexes exited $?"
echo "$out"
expect "^indexes changed: 0$"

# The other demo register has a storage of its own, with nothing to renumber.
out=$("$vantor" --db "$db" register recalc-indexes Демо.Регистр) || fail "recalc-indexes of Демо.Регистр exited $?"
expect "^indexes changed: 0$"
# Put over the request lines, with a dimension's index in their quantity:
# a description error, and the lines stay as they were.
lines=$("$vantor" --db "$db" open Бюджет.Заявки.Строки) || fail "open of the lines exited $?"
set_register() {  # set_register LAYER ИД FIELD=VALUE
  "$vantor" --db "$db" edit "Платформа.Слои.Регистры.$1" --where "ИД=$2" --set "$3" >/dev/null ||
    fail "the edit of $1 exited $?"
}
set_register Регистры 1 СлойХранения=Бюджет.Заявки.Строки
set_register Измерения 2 ПолеИндекса=Количество
refuse 1 "vantor: Регистр Демо.Регистр: слой Бюджет.Заявки.Строки не является слоем хранения регистра (в нём нет целого поля REG_DATE)" \
  register recalc-indexes Демо.Регистр
[ "$("$vantor" --db "$db" open Бюджет.Заявки.Строки)" = "$lines" ] || fail "the request lines changed"
# Its own storage again: the index may be neither a fraction nor a field
# the register keeps data in.
set_register Регистры 1 СлойХранения=Демо.Регистр.Хранение
refuse 1 "vantor: Регистр Демо.Регистр: поле индекса Количество измерения Заявка слоя Демо.Регистр.Хранение не годится (оно не целое)" \
  register recalc-indexes Демо.Регистр
set_register Измерения 2 ПолеИндекса=Заявка
refuse 1 "поле индекса Заявка измерения Заявка слоя Демо.Регистр.Хранение не годится (оно занято данными регистра)" \
  open Демо.Регистр

# Bad input: refused, nothing stored.
refuse 2 "register import needs --type N" register import Демо.РегистрРасходов Бюджет.Заявки
refuse 2 "--type must be 0 to 7" register import Демо.РегистрРасходов Бюджет.Заявки --type 8
refuse 2 "--type needs a whole number" register import Демо.РегистрРасходов Бюджет.Заявки --type x
refuse 2 "register needs import ALIAS SOURCE" register collapse Демо.РегистрРасходов
refuse 2 "needs the register alias and the source layer alias" register import Демо.РегистрРасходов
refuse 2 "recalc-indexes takes no" register recalc-indexes Демо.РегистрРасходов --save
refuse 1 "НСИ.Организации не является учётным регистром" register recalc-indexes НСИ.Организации
refuse 1 "Учётный регистр: нет схемы импорта, соответствующей данному слою" \
  register import Демо.РегистрРасходов НСИ.Организации --type 2 --save
refuse 1 "Не удалось создать слой" register import "Демо.\"Регистр'; --" Бюджет.Заявки --type 2
refuse 2 "--ctx needs NAME=VALUE" open Демо.РегистрРасходов --ctx '=1'
refuse 2 "--ctx names" open Демо.РегистрРасходов --ctx 'A=1' --ctx 'A=2'
refuse 2 "edit takes no --ctx" edit Демо.РегистрРасходов --all --set Сумма=1 --ctx 'A=1'
refuse 1 "" open Демо.РегистрРасходов --ctx '$Register.Date.To=31.02.2024'
refuse 1 "" open Демо.РегистрРасходов --ctx '$Register.States.Max=один'
out=$("$vantor" --db "$db" open Демо.РегистрРасходов --ctx '$Register.RawData=1') || fail "final open exited $?"
expect "^rows: 7$"
echo "PASS"
