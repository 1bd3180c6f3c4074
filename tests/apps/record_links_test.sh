#!/bin/sh
# The host program links records of a layer with records of another and
# lists the links of the rows found; a template is expanded with a layer's
# context; identifier lists must be integers.
# Usage: record_links_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/links-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
# The demo's link from request З-001 to its organisation.
out=$("$vantor" --db "$db" open НСИ.Организации --where ИНН=7701000002 --record-links) || fail "open --record-links exited $?"
expect "^11001/Бюджет\.Заявки -> 10102/НСИ\.Организации type 1$"

out=$("$vantor" --db "$db" edit Бюджет.Заявки.Строки --where Примечание=Компьютеры \
      --record-link НСИ.Организации:10101,10103 --type 2 --flags 2) || fail "edit --record-link exited $?"
expect "^linked rows: 1$"
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --where Примечание=Компьютеры --record-links) || fail "list exited $?"
expect "^11104/Бюджет\.Заявки\.Строки -> 10101/НСИ\.Организации type 2$"
expect "^11104/Бюджет\.Заявки\.Строки -> 10103/НСИ\.Организации type 2$"
# Linking again adds nothing.
out=$("$vantor" --db "$db" edit Бюджет.Заявки.Строки --where Примечание=Компьютеры \
      --record-link НСИ.Организации:10101,10103 --type 2 --flags 2) || fail "edit again exited $?"
expect "^linked rows: 0$"
# A list without the one-to-many flag and a value that is no identifier are refused.
"$vantor" --db "$db" edit Бюджет.Заявки.Строки --where Примечание=Компьютеры \
  --record-link НСИ.Организации:10101,10103 --type 2 2>&1 | grep -q "1-к-N" || fail "list without flag accepted"
"$vantor" --db "$db" edit Бюджет.Заявки.Строки --where Примечание=Компьютеры \
  --record-link "НСИ.Организации:1) or (1=1" --type 2 2>&1 | grep -q 'целым числом: "1) or (1=1"' || fail "bad id accepted"

out=$("$vantor" --db "$db" open НСИ.Организации --where ИНН=7701000002 \
      --text 'ИНН <Layer.ИНН>, <!--Нет--по умолчанию-->') || fail "open --text exited $?"
expect "^ИНН 7701000002, по умолчанию$"
# Cells painted through the painter's automation interface by name.
out=$("$vantor" --db "$db" paint НСИ.ВидыРасходов --where Код=3 --fields Код,Наименование --bg 255 \
      --font Arial --style fsBold,fsItalic) || fail "paint exited $?"
expect "^10003 Код bg=255 color=- font=Arial style=3$"
expect "^10003 Наименование bg=255 color=- font=Arial style=3$"
"$vantor" --db "$db" paint НСИ.ВидыРасходов --where Код=3 --fields Код --style fsBlink 2>&1 \
  | grep -q "Неизвестное свойство текста: fsBlink" || fail "unknown style accepted"
echo PASS
