#!/bin/sh
# The amendment balancing table through the host program: "open BASIS
# --balancing-request R" builds the table's manager for the demo request
# 8671150 as the screen does, moves down the expenditure chain to the basis
# and prints the chain (the current basis marked), the basis's mappings
# (its basis keys preferred) and the prepared basis; a layer outside the chains, a
# request that does not exist and misused options are refused.
# Usage: balancing_table_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/balancing-table-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" open Демо.Расходы --balancing-request 8671150) || fail "open --balancing-request exited $?"
expect "^basis: Демо\.Расходы \(balancing table of request 8671150\)$"
expect "^    1 Демо\.Расходы\.ГРБС  keys Раздел=Раздел  sums Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2  hidden -$"
expect "^  \* 2 Демо\.Расходы  keys Раздел=Раздел,Статья=Статья  sums "
expect "^basis mappings: keys Раздел=Раздел,Статья=Статья  sums Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2$"
# The basis prepared as the table shows it: keys, per sum its family, the
# counts; the lowest basis has no Dist and NotDist.
expect "^Раздел +Статья +Сумма +СуммаUpdBefore +СуммаEndBefore +СуммаUpd +СуммаEnd +СуммаUpdAfter +СуммаEndAfter +Сумма \(год 1\) +Сумма1UpdBefore .* Сумма2EndAfter +Count +ЗаписьВставлена$"
expect "^1 +1 +1 000\.00 +0\.00 +1 000\.00 +0\.00 +1 000\.00 +0\.00 +1 000\.00 +1 100\.00 .* 1 200\.00 +1$"
expect "^rows: 3$"
echo "$out" | grep -q "СуммаDist" && fail "the lowest basis shows Dist columns"

# The upper basis takes its lower basis's end sums into Dist: Раздел 1 of
# "Демо.Расходы" holds 1 000 + 500, counted with its own row.
out=$("$vantor" --db "$db" open Демо.Расходы.ГРБС --balancing-request 8671150) || fail "open the upper basis exited $?"
expect "^Раздел +Сумма +СуммаUpdBefore +СуммаEndBefore +СуммаUpd +СуммаEnd +СуммаUpdAfter +СуммаEndAfter +СуммаDist +СуммаNotDist +Сумма \(год 1\) .* Count +ЗаписьВставлена$"
expect "^1 +1 500\.00 +0\.00 +1 500\.00 +0\.00 +1 500\.00 +0\.00 +1 500\.00 +1 500\.00 +0\.00 +1 650\.00 .* 3$"
expect "^2 +300\.00 +0\.00 +300\.00 +0\.00 +300\.00 +0\.00 +300\.00 +300\.00 +0\.00 .* 2$"

out=$("$vantor" --db "$db" open НСИ.Организации --balancing-request 8671150 2>&1)
[ $? -eq 1 ] || fail "a layer outside the chains is not exit 1"
expect "НСИ\.Организации не входит ни в одну цепочку.*Демо\.Расходы\.ГРБС, Демо\.Расходы, Демо\.Доходы, Демо\.Источники"

out=$("$vantor" --db "$db" open Демо.Доходы --balancing-request 1 2>&1)
[ $? -eq 1 ] || fail "a missing request is not exit 1"
expect "заявка 1 не найдена"

out=$("$vantor" --db "$db" open Демо.Доходы --balancing-request 8671150 --where КодДохода=101 2>&1)
[ $? -eq 2 ] || fail "--balancing-request with --where is not exit 2"
expect "goes with no other option"

echo PASS
