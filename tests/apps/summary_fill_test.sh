#!/bin/sh
# Filling and control of the demo summary form "Демо.Свод" through the host
# program: calc FORM computes it for display (stored and computed rows,
# nothing saved); check --summary finds the row whose source changed since
# the last refill (exit 1), for the form and for that source, and renders
# the control form with --png; calc --save --source refills only that
# source's rows and saves them, after which the check passes; a full
# refill keeps it so; misuse is refused in one line with exit 2.
# Usage: summary_fill_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/summary-fill-test-$$.fdb"
png="$dir/summary-fill-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# Display: the stored rows and the computed ones; nothing saved.
out=$("$vantor" --db "$db" calc Демо.Свод) || fail "calc exited $?"
expect "^summary form: Демо\.Свод \(computed for display, nothing saved\)$"
expect "^8676004 +0103 +2025 +Б +75\.00"
expect "^-[0-9]+ +0103 +2025 +Б +70\.00"
expect "^rows: 14$"
out=$("$vantor" --db "$db" open Демо.Свод) || fail "open exited $?"
expect "^rows: 7$"

# The control: the stale row fails, the others pass.
out=$("$vantor" --db "$db" check Демо.Свод --summary 2>&1) && fail "check of the stale form passed"
expect "^8676004 +0103 +2025 +Б +75\.00 +3 +Сумма в сводном слое отличается от суммы в детальных слоях$"
expect "^8676000 +0101 +2025 +А +100\.00 +110\.00 +1 *$"
expect "^check: failed$"
expect "^vantor: check of Демо\.Свод failed"
# The source checked against its form; the control form drawn.
out=$("$vantor" --db "$db" check Демо.Свод.ИсточникБ --summary --png "$png" 2>&1) && fail "check of Б passed"
expect "^8670083 +0103 +2025 +70\.00 +1 +3 "
expect "^png: .* colours\)$"
[ -s "$png" ] || fail "no picture"

# Refill of Б's rows only, saved; the check passes afterwards.
out=$("$vantor" --db "$db" calc Демо.Свод --save --source Демо.Свод.ИсточникБ) || fail "calc --save --source exited $?"
expect "^summary form: Демо\.Свод \(rows of Демо\.Свод\.ИсточникБ refilled and saved\)$"
expect "^8676000 +0101 +2025 +А +100\.00"
expect "^[0-9]+ +0103 +2025 +Б +70\.00"
refuse "^8676004 "
expect "^rows: 7$"
out=$("$vantor" --db "$db" check Демо.Свод --summary) || fail "check after the refill exited $?"
expect "^check: passed$"
out=$("$vantor" --db "$db" calc Демо.Свод --save) || fail "calc --save exited $?"
refuse "^867600[0-6] "
expect "^rows: 7$"
out=$("$vantor" --db "$db" check Демо.Свод --summary) || fail "check after the full refill exited $?"

# Misuse and a layer that is no form: one line each.
for args in "calc Демо.Свод --source Демо.Свод.ИсточникБ" "calc Демо.Расходы --save" "check Демо.Свод --png $png"; do
  out=$("$vantor" --db "$db" $args 2>&1)
  rc=$?
  [ $rc -eq 2 ] || fail "$args exited $rc"
  [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
done
out=$("$vantor" --db "$db" check Демо.Расходы --summary 2>&1) && fail "check --summary of no form passed"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
expect "^vantor: слой Демо\.Расходы не является сводной формой"
out=$("$vantor" --db "$db" calc Демо.Свод --save --source Демо.Расходы 2>&1) && fail "a foreign source was taken"
expect "^vantor: слой Демо\.Расходы не является источником сводной формы Демо\.Свод$"

echo PASS
