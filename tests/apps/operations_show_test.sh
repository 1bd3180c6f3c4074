#!/bin/sh
# The demo screen of operations as a user sees it: the operations panel of
# the balancing table over "Демо.СписокОпераций" (its tool buttons in order
# and its grid in the order of operations) under the button edit whose text
# is the comma list of checked operation types; the picture is drawn. The
# screen opens its own layer when --layer does not give one, and a panel
# needs a layer that exists.
# Usage: operations_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/operations-show-test-$$.fdb"
png="$dir/operations-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" --user ivanov show Демо.Операции --layer Демо.СписокОпераций --png "$png" --tree) ||
  fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^ +TButtonEdit Типы \"Передвижка,Увеличение\" alTop "
expect "^ +TTruncTableOperationForm Операции \"\" alClient "
buttons=$(echo "$out" | sed -n 's/^ *TToolButton \(btn[A-Za-z]*\) .*/\1/p' | tr '\n' ' ')
[ "$buttons" = "btnUpOper btnDownOper btnDelOper btnShowOpers btnHideOpers btnRecalcOper " ] ||
  fail "tool buttons: $buttons"
expect "^ +TCoolGrid cgOperations \"\" alClient "
# The six fields of the operations, then the control and audit columns
# of the layer's grid set-up.
expect "^grid cgOperations: 12 columns, 5 rows$"
expect "^  \| Ид \| Порядок \| Операция \| Тип \| Номер \| Показана \| Результат контроля \|"
rows=$(echo "$out" | sed -n 's/^  | \([0-9]\) | \([0-9]\) | .*/\2:\1/p' | tr '\n' ' ')
[ "$rows" = "1:2 2:1 3:3 4:5 5:4 " ] || fail "operations not in their order: $rows"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the screen looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

# Without --layer the screen makes and opens its own operations layer.
out=$("$vantor" --db "$db" show Демо.Операции --tree) || fail "show without --layer exited $?"
echo "$out" | grep -Eq "^grid cgOperations: 12 columns, 5 rows$" || fail "the screen did not open its layer"

# A layer that does not exist is one readable line and exit 1.
err=$("$vantor" --db "$db" show Демо.Операции --layer Демо.НетТакого --tree 2>&1 >/dev/null)
rc=$?
[ $rc -ne 0 ] || fail "an unknown layer was accepted"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "the error is not one line: $err"
echo PASS
