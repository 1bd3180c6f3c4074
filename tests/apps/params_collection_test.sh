#!/bin/sh
# Constraint-parameter collections: "params collection" makes the demo
# collection "Демо.ОграниченияЗаявок" by name, gives its parameters the
# texts of --set and prints the merged result (a parameter without a value
# gives no variable, a description's value stays until it is set; the
# collection is initialised first, so a comparison row can be set); --open
# hands an opened layer over and reads it again with the result; unknown collections, parameters and layers,
# hostile names and texts are one-line errors or plain values; malformed
# commands are usage errors.
# Usage: params_collection_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/params-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
coll=Демо.ОграниченияЗаявок

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
params() { "$vantor" --db "$db" params "$@"; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1 in: $out"; }
absent() { echo "$out" | grep -Eq "$1" && fail "unexpected: $1 in: $out"; return 0; }

# The description's value only.
out=$(params collection "$coll") || fail "plain collection exited $?"
echo "$out"
expect "^collection: Демо\.ОграниченияЗаявок$"
expect '^\$Layer\.Организация = 10102$'
# The layer parameter of the requests and the empty grouping go along.
expect '^СлойЗаявок = 1100$'
expect '^\$GroupClause = $'
expect "^variables: 3$"

# Values in the order of the collection; an empty text clears.
out=$(params collection "$coll" --set '$Layer.Номер=З-001' --set '$Layer.Организация=') || fail "set exited $?"
echo "$out"
expect '^\$Layer\.Номер = З-001$'
absent 'Организация'
expect "^variables: 3$"

# Comma texts and odd bytes are values like any other.
odd=$(printf 'a,"b c",\001x')
out=$(params collection "$coll" --set "\$Layer.Состояние=$odd") || fail "odd text exited $?"
expect '^\$Layer\.Состояние = a,"b c",'
expect "^variables: 4$"
# With --open the layer is read with the result: an odd text on a text field
# finds nothing; on an enumeration field it is refused in one line.
out=$(params collection "$coll" --set "\$Layer.Номер=$odd" --open Бюджет.Заявки) || fail "odd text, open exited $?"
expect '^\$Layer\.Номер = a,"b c",'
expect "^rows: 0$"
err=$(params collection "$coll" --set "\$Layer.Состояние=$odd" --open Бюджет.Заявки 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "an odd enumeration value exited $rc"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "the odd enumeration value's error is not one line: $err"

# The merged result opens the layer: the description's organisation, a
# number, the text classifier's pattern with LIKE, the data version, and
# the states ticked nowhere give none.
out=$(params collection "$coll" --open Бюджет.Заявки) || fail "open exited $?"
echo "$out"
expect "^rows: 1$"
expect "^row: Номер=З-001$"
out=$(params collection "$coll" --set '$Layer.Организация=' --set 'ИННОрганизации=770100000_' \
  --set '$Version.ВерсияДанных=2' --open Бюджет.Заявки) || fail "classifier exited $?"
echo "$out"
expect "^ИННОрганизации = 770100000_$"
expect "^ИННОрганизации\.Ограничение = LIKE$"
expect '^\$Version\.ВерсияДанных = 2$'
expect "^variables: 5$"
expect "^rows: 2$"
out=$(params collection "$coll" --set '$Layer.Организация=10103' --set 'СостояниеДокумента=8890202' \
  --open Бюджет.Заявки) || fail "organisation exited $?"
expect "^rows: 1$"
expect "^row: Номер=З-002$"
absent "СостояниеДокумента ="

# The collection is initialised first, as the screen does: the sum's
# comparison row exists and its operator goes with the sum into the result.
out=$(params collection "$coll" --set '$Layer.Сумма.Ограничение=>') || fail "the operator alone exited $?"
absent 'Сумма'
for c in '=|З-002' '>|З-001' '<=|З-002'; do
  out=$(params collection "$coll" --set "\$Layer.Сумма.Ограничение=${c%%|*}" --set '$Layer.Сумма=42000' \
    --set '$Layer.Организация=' --open Бюджет.Заявки) || fail "operator ${c%%|*} exited $?"
  expect "^\\\$Layer\\.Сумма\\.Ограничение = ${c%%|*}$"
  expect "^rows: 1$"
  expect "^row: Номер=${c#*|}$"
done

# Errors: one line, exit 1.
for args in "collection Демо.НетТакой" "collection $coll --set \$Layer.Нет=1" "collection $coll --open Нет.Слоя" \
            "collection $coll --set Слой=x"; do
  # shellcheck disable=SC2086
  err=$(params $args 2>&1 >/dev/null); rc=$?
  [ "$rc" -eq 1 ] || fail "'$args' exited $rc"
  [ "$(echo "$err" | wc -l)" -eq 1 ] || fail "'$args' error is not one line: $err"
  echo "$err"
done
err=$(params collection "$(printf 'Демо\001\377')" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "an odd name exited $rc"
long=$(head -c 100000 /dev/zero | tr '\0' 'x')
err=$(params collection "$long" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "a long name exited $rc"

# Usage errors: exit 2.
for args in "" "collection" "list $coll" "collection a b"; do
  # shellcheck disable=SC2086
  params $args >/dev/null 2>&1; rc=$?
  [ "$rc" -eq 2 ] || fail "'params $args' exited $rc"
done
"$vantor" --db "$db" open Бюджет.Заявки --open Бюджет.Заявки >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "open --open exited $rc"
params collection "$coll" --set '$Layer.Номер=1' --set '$Layer.Номер=2' >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "a name set twice exited $rc"
# The amendment parameter: the bill chosen by its identifier unfolds into
# its amendments (the accepted one ticked) and the switches; the rows are
# read with the result as their context, the chosen amendment's live
# request is laid on them through the register's described controller and
# each amendment row shows its amendment, request and operation.
out=$("$vantor" --db "$db" --config "$config" params collection Демо.Поправки \
      --set '$Modifications.DocumentID=8664001' --open Демо.Расходы) ||
  fail "the amendment collection exited $?"
expect "^\\\$Modifications\\.DocumentID = 8664001$"
expect "^\\\$Modifications\\.List = 8664111$"
expect "^\\\$Modifications\\.SourceData = 1$"
expect "^Поправки\\.ОтметитьИзменения = 1$"
expect "^Поправки\\.СвернутьПоправки = 1$"
expect "^rows: 4$"
expect "^row: Раздел=1; Статья=1; UpdateStatus=1; UpdateGroup_Amendment=1; UpdateGroup__RequestNum=1 \\(ЛС \\); UpdateGroup__Operation=1$"
expect "^row: Раздел=3; Статья=1; UpdateStatus=2; UpdateGroup_Amendment=1; "
expect "^row: Раздел=1; Статья=2; UpdateStatus=; UpdateGroup_Amendment=; "
# The list: the collections and the panels' assemblies, each once.
out=$("$vantor" --db "$db" params --list) || fail "params --list exited $?"
expect "^Демо\.ОграниченияЗаявок +collection$"
expect "^Демо\.ПараметрыЗаявок +panel$"
[ -z "$(echo "$out" | sed -n '3,$p' | sort | uniq -d)" ] || fail "listed twice: $out"
"$vantor" --db "$db" params --list collection "$coll" >/dev/null 2>&1; [ $? -eq 2 ] || fail "params --list NAME accepted"
"$vantor" params --help | grep -q "params collection NAME" || fail "--help does not tell params"
echo PASS
