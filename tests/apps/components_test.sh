#!/bin/sh
# Components from descriptions through the host program: a field caption
# changed by a field extension shows in open and fields; a named formula is
# computed for the first row found (--where values bound); bad input is
# refused.
# Usage: components_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/components-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^Код +Статья расходов$"

out=$("$vantor" --db "$db" fields НСИ.ВидыРасходов) || fail "fields exited $?"
echo "$out"
expect "^Наименование .*Статья расходов$"

out=$("$vantor" --db "$db" named-formula СуммаСНДС --layer Бюджет.Заявки --where Номер=З-001) ||
  fail "named-formula exited $?"
echo "$out"
expect "^formula: СуммаСНДС$"
expect "^value: 180000$"

out=$("$vantor" --db "$db" named-formula СуммаЗаявки --layer Бюджет.Заявки --where Номер=З-002) ||
  fail "named-formula of the second request exited $?"
expect "^value: 42000$"

"$vantor" --db "$db" named-formula СуммаСНДС --layer Бюджет.Заявки --where "Номер=x' or '1'='1" >/dev/null 2>&1
test $? -eq 1 || fail "a value that looks like SQL found a row"
"$vantor" --db "$db" named-formula НетТакой >/dev/null 2>&1
test $? -eq 1 || fail "an unknown formula did not fail"
"$vantor" --db "$db" named-formula >/dev/null 2>&1
test $? -eq 2 || fail "a missing name was not refused"
"$vantor" --db "$db" named-formula СуммаСНДС --where Номер=З-001 >/dev/null 2>&1
test $? -eq 2 || fail "--where without --layer was not refused"
echo PASS
