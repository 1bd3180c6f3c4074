#!/bin/sh
# Editing the requests and operations of the amendments table through the
# host program ("edit ALIAS --amendment-table A --table-action ACTION
# --column COLUMN") over the demo amendment 8669100: an operation appended
# as the last of the column's request (its name answered to the dialog) and
# another moved, a
# request appended through the request dialog (its account among the open
# accounts only), read back by new processes; a cancelled dialog and wrong
# options are refused.
# Usage: amendment_table_edit_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/amendment-table-edit-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
edit() { "$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669100 --sums Сумма "$@" 2>&1; }

out=$(edit --table-action append-operation --column Сумма_opd_8669122 --answer text=Новая) ||
  fail "append-operation exited $?: $out"
expect "^done: append-operation$"
out=$(edit --table-action move-operation-right --column Сумма_opd_8669121) || fail "move-operation-right exited $?: $out"
out=$(edit --table-action append-request --answer ok,text=Телеграмма,text=Рост,text=002.01.000.0) ||
  fail "append-request exited $?: $out"
expect "^ЛСЗаявки=2010000$"
out=$("$vantor" --db "$db" fields Демо.Расходы --amendment-table 8669100 --sums Сумма) || fail "fields exited $?"
# The operations of request 8669110 in their new order, the new one last;
# the new request with its first operation "Рост" as the last block.
echo "$out" | grep -E "opd" | awk '{print $1 " " $4}' | tr '\n' ';' | grep -Eq \
  "^Сумма_opd_8669122 Вторая;Сумма_opd_8669121 Первая;Сумма_opd_8669123 Третья;Сумма_opd_[0-9]+ Новая;Сумма_opd_8669124 [^;]*;Сумма_opd_8669126 [^;]*;Сумма_opd_[0-9]+ Рост;$" ||
  fail "operations not in their order: $(echo "$out" | grep opd)"
expect "Заявка №5; Основание: Телеграмма"

# A cancelled name, a closed account, a missing column, wrong options.
out=$(edit --table-action append-operation --column Сумма_opd_8669122)
[ $? -eq 1 ] || fail "a cancelled name was accepted"
expect "^vantor: Добавление операции отменено: не указано имя операции\.$"
out=$(edit --table-action append-request --answer ok,text=Письмо,text=Рост,text=003.00.000.0)
[ $? -eq 1 ] || fail "a closed account was accepted"
expect "^vantor: Лицевой счет с кодом 3000000 отсутствует в справочнике$"
out=$(edit --table-action delete-request)
[ $? -eq 2 ] || fail "an action without its column was accepted"
out=$(edit --table-action rename --column Сумма)
[ $? -eq 2 ] || fail "an unknown action was accepted"
echo PASS
