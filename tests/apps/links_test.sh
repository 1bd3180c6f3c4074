#!/bin/sh
# Cascades and links on the demo database: a changed code of a kind of
# expenses updates the request lines when the question is answered yes and
# changes nothing (exit 1) when it is cancelled; links lists who refers to
# a layer and which records refer to its rows.
# Usage: links_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/links-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# The link table and the field filter (names matched exactly).
out=$("$vantor" --db "$db" links НСИ.ВидыРасходов) || fail "links exited $?"
echo "$out" | grep -q "Бюджет.Заявки.Строки КодВидаРасходов Код" || fail "link of the lines missing: $out"
echo "$out" | grep -Eq "Демо\.ЛимитыПоВидам +КодВида +Код" || fail "link of the limits missing: $out"
echo "$out" | grep -q "^rows: 2$" || fail "two links expected: $out"
echo "$out" | grep -Eq "^ID слоя +Слой +Поле +Ссылается на поле$" || fail "not the heads of the links: $out"
out=$("$vantor" --db "$db" links НСИ.ВидыРасходов --fields Наименование) || fail "links --fields exited $?"
echo "$out" | grep -q "^rows: 0$" || fail "no link to Наименование expected: $out"

# The records referring to the rows found.
out=$("$vantor" --db "$db" links НСИ.ВидыРасходов --where Код=3 --records) || fail "links --records exited $?"
echo "$out" | grep -q "^10003 *11102 *1110 *Бюджет.Заявки.Строки *LayerData$" || fail "referring line missing: $out"
echo "$out" | grep -Eq "^ID записи +ID ссылающейся записи +ID слоя +Слой +Таблица$" || fail "not the heads of the records: $out"
out=$("$vantor" --db "$db" links НСИ.ВидыРасходов --records --current) || fail "links --current exited $?"
# The first kind is referred to by a line and by a limit of the demo.
echo "$out" | grep -q "^10001 *8877201 *8877100 *Демо.ЛимитыПоВидам *LayerData$" || fail "referring limit missing: $out"
echo "$out" | grep -q "^rows: 2$" || fail "two rows for the current record expected: $out"

# A cancelled cascade: the save fails, both tables stay. Unanswered, the
# question is answered Cancel and the error says how to agree.
"$vantor" --answer cancel --db "$db" edit НСИ.ВидыРасходов --where Код=3 --set Код=33 2>/dev/null
rc=$?
[ "$rc" -eq 1 ] || fail "cancelled cascade exited $rc"
out=$("$vantor" --db "$db" edit НСИ.ВидыРасходов --where Код=3 --set Код=33 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "unanswered cascade exited $rc"
[ "$(printf "%s\n" "$out" | wc -l)" -eq 1 ] || fail "the refusal is not one line: $out"
echo "$out" | grep -q "^vantor: .*(the question \"Обновить данные слоя .*\" was answered Cancel for want of an answer: --answer yes agrees)$" ||
  fail "the refusal does not name --answer yes: $out"
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов --where Код=3) || fail "open exited $?"
echo "$out" | grep -q "^rows: 1$" || fail "the handbook row changed: $out"
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки) || fail "open of the lines exited $?"
echo "$out" | grep -q " 3 " || fail "the lines changed: $out"

# Answered yes: the lines follow the new code.
out=$("$vantor" --answer yes --db "$db" edit НСИ.ВидыРасходов --where Код=3 --set Код=33) || fail "cascade exited $?"
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --raw) || fail "open of the lines exited $?"
echo "$out" | grep -q "10003 *33 " || fail "the line was not updated: $out"

# Bad answers are refused on the command line.
"$vantor" --answer maybe --db "$db" links НСИ.ВидыРасходов 2>/dev/null
[ $? -eq 2 ] || fail "--answer maybe accepted"
echo PASS
