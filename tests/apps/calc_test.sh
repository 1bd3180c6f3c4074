#!/bin/sh
# The layer calculation through the host program: calc computes the demo
# layer "Демо.Решатель.РасходыПоВидам" from the request lines (sums by kind
# of expenses, the average price by Разделить, the sum in thousands) and the
# handbook of kinds (their names); --where narrows the sources through the
# renames, --need runs every operation of a layer with macros, --links prints
# the record links of the calculated rows (only theirs, never saved); bad
# input is refused.
# Usage: calc_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/calc-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db" "$dir/calc-test-$$.second.fdb"
trap 'rm -f "$db" "$dir/calc-test-$$.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам) || fail "calc exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layer: Демо.Решатель.РасходыПоВидам \(calculated\)$"
expect "^ID +Вид расходов +Наименование вида +Количество +Сумма, руб. +Сумма, тыс. руб. +Средняя цена +Сумма с надбавкой +Цена с надбавкой$"
expect "^-1 +10001 +Оплата труда +1.00 +120 000.00 +120.000 +120 000.00 +144 000.00 +144 000.00$"
expect "^-2 +10003 +Услуги связи +12.00 +30 000.00 +30.000 +2 500.00 +36 000.00 +3 000.00$"
expect "^-3 +10004 +Коммунальные услуги +1.00 +30 000.00 +30.000 +30 000.00 +36 000.00 +36 000.00$"
expect "^-4 +10005 +Приобретение основных средств +2.00 +12 000.00 +12.000 +6 000.00 +14 400.00 +7 200.00$"
expect "^rows: 4$"

# The kind of expenses reaches the lines and the handbook through the renames.
out=$("$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам --where ВидРасходов=10003 --links 3) \
  || fail "calc --where --links exited $?"
echo "$out"
expect "^[0-9]+ +10003 +Услуги связи +12.00 +30 000.00 +30.000 +2 500.00 +36 000.00 +3 000.00$"
expect "^rows: 1$"
expect "^links: 2$"
# The computed row has an identifier of its own, not the request line's
# (11102), and the links name it.
id=$(echo "$out" | sed -n 's/^\([0-9][0-9]*\) \{1,\}10003 .*/\1/p')
test -n "$id" && test "$id" != 11102 || fail "the computed row took the identifier \"$id\""
expect "^$id +8220001 +11102 +1110 +3$"
expect "^$id +8220001 +10003 +1000 +3$"

# Links only for the rows printed: every link names a computed row, and
# a kind without request lines (10002) has no row and no link.
out=$("$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам --links 3) || fail "calc --links exited $?"
echo "$out"
expect "^links: 8$"
ids=$(echo "$out" | sed -n '/^ID /,/^rows:/s/^\([0-9][0-9]*\) .*/\1/p' | sort -u)
left=$(echo "$out" | sed -n '/^links:/,$s/^\([0-9][0-9]*\) \{1,\}8220001 .*/\1/p' | sort -u)
test "$(echo "$ids" | wc -l)" -eq 4 || fail "computed rows: $ids"
test "$ids" = "$left" || fail "links name records that are not printed: $left (rows $ids)"
out=$("$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам --where ВидРасходов=10002 --links 3) \
  || fail "calc of a kind without lines exited $?"
expect "^rows: 0$"
expect "^links: 0$"
# calc saves no links.
out=$("$vantor" --db "$db" open Платформа.СвязиЗаписей) || fail "open of the links exited $?"
echo "$out" | grep -q " 8220001 " && fail "calc saved links"

# The demo layer names macros, and a layer with macros is calculated whole
# whatever fields are needed (a macro may read any of them).
out=$("$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам --need Количество) || fail "calc --need exited $?"
echo "$out"
expect "^-2 +10003 +Услуги связи +12.00 +30 000.00 +30.000 +2 500.00 +36 000.00 +3 000.00$"

"$vantor" --db "$db" calc Бюджет.Заявки >/dev/null 2>&1
test $? -eq 1 || fail "a layer that is not calculated did not fail"
"$vantor" --db "$db" calc Нет.ТакогоСлоя >/dev/null 2>&1
test $? -eq 1 || fail "an unknown layer did not fail"
"$vantor" --db "$db" calc >/dev/null 2>&1
test $? -eq 2 || fail "a missing alias was not refused"
"$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам --links x >/dev/null 2>&1
test $? -eq 2 || fail "a bad link type was not refused"
echo PASS
