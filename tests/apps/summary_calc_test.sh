#!/bin/sh
# The calculation layer of the demo summary form "Демо.Свод" through the
# host program: calc computes 'Демо.Свод.$Calc' from the form's three
# sources (each row marked in Ист by its source), a --where value of the
# form reaches only the source whose context mapping names it, formulas
# shows the take-from operations the layer was built with, info --pending
# lists none of the unit's controllers as still to come, and the alias of a form with
# no description is refused in one line.
# Usage: summary_calc_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/summary-calc-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" calc 'Демо.Свод.$Calc') || fail "calc exited $?"
expect "^layer: Демо\.Свод\.\\\$Calc \(calculated\)$"
expect "^-?[0-9]+ +0101 +2025 +А +100\.00 +110\.00 +11 "
expect "^-?[0-9]+ +0101 +2025 +Б +30\.00 "
expect "^-?[0-9]+ +0101 +2025 +В +12\.00 "
expect "^-?[0-9]+ +0103 +2025 +Б +70\.00 "
refuse "0102 +2025 +Б"
expect "^rows: 7$"

# The form's Год goes to source Б only (its context mapping Год=Год).
out=$("$vantor" --db "$db" calc 'Демо.Свод.$Calc' --where Год=2026) || fail "calc --where exited $?"
refuse " Б "
expect "^-?[0-9]+ +0101 +2025 +А +100\.00 "
expect "^rows: 5$"

out=$("$vantor" --db "$db" formulas 'Демо.Свод.$Calc') || fail "formulas exited $?"
expect "^layer: Демо\.Свод\.\\\$Calc \(-8670040\)$"
expect "fields S2 +from Демо\.Свод\.ИсточникБ +keys КодБК=КБК,Год,Ист='Б' +insert 1 +filter Утвержден=1"
expect "mapping Сумма=sum\(S0\+S2\+S3\);Сумма1=sum\(S1\);"

# The unit's controllers have all come: nothing of it is pending.
out=$("$vantor" info --pending) || fail "info --pending exited $?"
refuse "^uSummaryLayers "

out=$("$vantor" --db "$db" calc 'Демо.Нет.$Calc' 2>&1) && fail "calc of no form succeeded"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
expect "^vantor: .*Демо\.Нет\.\\\$Calc"

echo PASS
