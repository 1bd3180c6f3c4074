#!/bin/sh
# The layer parameter panel: "params layer" fills the host's panel from a
# layer of the demo database, types the texts of --set into its parameters
# through their events and prints the condition variables; --open opens a
# layer with them (only the matching rows come back, a hostile text is a
# value); --png renders the panel; unknown layers and parameters are
# one-line errors; malformed commands are usage errors.
# Usage: params_layer_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/params-layer-test-$$.fdb"
png="$dir/params-layer-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
params() { "$vantor" --db "$db" params layer "$@"; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1 in: $out"; }
absent() { echo "$out" | grep -Eq "$1" && fail "unexpected: $1 in: $out"; return 0; }

# The panel alone: every field a variable, the panel-wide ones unprefixed.
out=$(params НСИ.ВидыРасходов) || fail "plain panel exited $?"
expect "^layer: НСИ\.ВидыРасходов$"
expect '^\$Layer\.Код = $'
expect '^ТипДатыУнивер = $'
expect '^НачальнаяДата = $'
expect "^variables: [0-9]+$"
absent 'Ограничение'

# An integer list under "Равно" becomes "in"; the layer opens with it.
out=$(params НСИ.ВидыРасходов --set Код=2,4 --open НСИ.ВидыРасходов) || fail "list exited $?"
echo "$out" | tail -4
expect '^\$Layer\.Код = 2,4$'
expect '^\$Layer\.Код\.Ограничение = in$'
expect "^rows: 2$"
expect "^row: Код=2$"
expect "^row: Код=4$"

# The operator chosen by its caption.
out=$(params НСИ.ВидыРасходов --set '$Layer.Код.Ограничение=Больше' --set Код=3 --open НСИ.ВидыРасходов) ||
  fail "operator exited $?"
expect '^\$Layer\.Код\.Ограничение = >$'
expect "^rows: 2$"
expect "^row: Код=5$"

# A text that is no number is dropped by the integer parameter.
out=$(params НСИ.ВидыРасходов --set 'Код=1 or 1=1' --open НСИ.ВидыРасходов) || fail "bad number exited $?"
expect '^\$Layer\.Код = $'
expect "^rows: 5$"

# A string field: "containing"; a hostile text is a value, never SQL.
out=$(params НСИ.Организации --set ИНН=0003 --open НСИ.Организации) || fail "string exited $?"
expect '^\$Layer\.ИНН\.Ограничение = containing$'
expect "^rows: 1$"
expect "^row: ИНН=7701000003$"
out=$(params НСИ.Организации --set "ИНН=' or '1'='1" --open НСИ.Организации) || fail "hostile exited $?"
expect "^rows: 0$"
odd=$(printf 'a,"b c",\001x')
out=$(params НСИ.Организации --set "ИНН=$odd") || fail "odd text exited $?"
expect '^\$Layer\.ИНН = a,"b c",'

# The panel rendered.
out=$(params НСИ.ВидыРасходов --set Код=1 --png "$png") || fail "png exited $?"
expect "^png: "
[ -s "$png" ] || fail "no picture written"

# Errors: one line, exit 1.
for args in "Нет.Слоя" "НСИ.ВидыРасходов --set Нет=1" "НСИ.ВидыРасходов --open Нет.Слоя"; do
  # shellcheck disable=SC2086
  err=$(params $args 2>&1 >/dev/null); rc=$?
  [ "$rc" -eq 1 ] || fail "'$args' exited $rc"
  [ "$(echo "$err" | wc -l)" -eq 1 ] || fail "'$args' error is not one line: $err"
  echo "$err"
done
err=$(params "$(printf 'НСИ\001\377')" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "an odd alias exited $rc"
long=$(head -c 100000 /dev/zero | tr '\0' 'x')
err=$(params "$long" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "a long alias exited $rc"

# Usage errors: exit 2.
"$vantor" --db "$db" params layer >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "'params layer' exited $rc"
"$vantor" --db "$db" params layer a b >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "'params layer a b' exited $rc"
"$vantor" --db "$db" params layer "" >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "'params layer \"\"' exited $rc"
"$vantor" params layer НСИ.ВидыРасходов >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "params layer without --db exited $rc"
"$vantor" params --help | grep -q "params layer ALIAS" || fail "--help does not tell params layer"
echo PASS
