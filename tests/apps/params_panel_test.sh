#!/bin/sh
# Parameter panels: "params panel" builds the panel of the demo assembly
# "Демо.ПараметрыЗаявок" by name, gives its parameters the texts of --set
# and the operators of --op, prints the variables the panel is read into
# and with --open opens the layer restricted by them; unknown assemblies
# and parameters, hostile texts and malformed options are one-line errors
# or plain values.
# Usage: params_panel_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/params-panel-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
panel=Демо.ПараметрыЗаявок

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
params() { "$vantor" --db "$db" params "$@"; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1 in: $out"; }
absent() { echo "$out" | grep -Eq "$1" && fail "unexpected: $1 in: $out"; return 0; }

# No values: nothing is written and the layer is not restricted.
out=$(params panel "$panel" --open Бюджет.Заявки) || fail "plain panel exited $?"
expect "^panel: Демо\.ПараметрыЗаявок$"
expect "^variables: 0$"
expect "^rows: 2$"

# The state parameter restricts the requests to those in state 2.
out=$(params panel "$panel" --set '$Layer.Состояние=2' --open Бюджет.Заявки) || fail "state exited $?"
echo "$out"
expect '^\$Layer\.Состояние = 2$'
absent 'Ограничение'
expect "^variables: 1$"
expect "^rows: 1$"
expect "^row: Номер=З-001$"

# Operators go with their values; names ignore letter case; an operator
# without a value writes nothing.
out=$(params panel "$panel" --set '$layer.сумма=100000' --op '$Layer.Сумма=<' --op '$Layer.Номер=containing' \
      --open Бюджет.Заявки) || fail "operators exited $?"
echo "$out"
expect '^\$Layer\.Сумма = 100000$'
expect '^\$Layer\.Сумма\.Ограничение = <$'
absent 'Номер\.Ограничение'
expect "^variables: 2$"
expect "^rows: 1$"
expect "^row: Номер=З-002$"

# An empty text is no value.
out=$(params panel "$panel" --set '$Layer.Номер=' --op '$Layer.Номер==') || fail "empty text exited $?"
expect "^variables: 0$"

# Hostile texts are values like any other.
odd=$(printf "a'b,\"c\";--\001")
out=$(params panel "$panel" --set "\$Layer.Номер=$odd") || fail "odd text exited $?"
expect "^variables: 1$"

# Errors: one line each.
err=$(params panel Нет.Такой 2>&1 >/dev/null) && fail "unknown assembly accepted"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "more than one line: $err"
echo "$err" | grep -q "^vantor: Сборка параметров под названием Нет.Такой отсутствует$" || fail "assembly error: $err"
err=$(params panel "$panel" --op 'X==' 2>&1 >/dev/null) && fail "unknown parameter accepted"
echo "$err" | grep -q 'has no parameter "X"' || fail "parameter error: $err"
err=$(params panel "$panel" --set '$Layer.Номер=1' --open Нет.Слоя 2>&1 >/dev/null) && fail "unknown layer accepted"
echo "$err" | grep -q 'Нет.Слоя' || fail "layer error: $err"
err=$(params panel "$panel" --op '=x' 2>&1) && fail "--op without a name accepted"
echo "$err" | grep -q -- "--op needs NAME=OPERATOR" || fail "--op error: $err"
err=$(params panel "$panel" --op 'a==' --op 'A=<' 2>&1) && fail "--op twice accepted"
echo "$err" | grep -q "twice" || fail "--op twice error: $err"
err=$(params layer Бюджет.Заявки --op 'a==' 2>&1) && fail "--op outside panel accepted"
echo "$err" | grep -q "only params panel takes --op" || fail "--op outside panel: $err"
err=$("$vantor" --db "$db" open Бюджет.Заявки --op 'a==' 2>&1) && fail "--op on open accepted"
echo "$err" | grep -q "open takes no --op" || fail "--op on open: $err"
"$vantor" params --help | grep -q "params panel ASSEMBLY" || fail "--help lacks params panel"
"$vantor" params --help | grep -q -- "--op NAME=OP" || fail "--help lacks --op"
echo PASS
