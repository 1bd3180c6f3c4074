#!/bin/sh
# The demo screen of operations as a user sees it: the operations panel of
# the balancing table over the operations of the register's request
# 8675100 (its tool buttons in order, its grid in the order of operations,
# the splitter and the properties grid under it) under the button edit
# whose text is the comma list of checked operation types; the picture is
# drawn. The screen opens the whole register when --layer does not give a
# layer, and a panel needs a layer that exists.
# Usage: operations_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/operations-show-test-$$.fdb"
png="$dir/operations-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" --user ivanov show Демо.Операции --layer РеестрПоправок.ПоправкиКЗакону.Операции \
  --where Заявка_ИД=8675100 --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^ +TButtonEdit Типы \"Передвижка,Увеличение\" alTop "
expect "^ +TTruncTableOperationForm Операции \"\" alClient "
buttons=$(echo "$out" | sed -n 's/^ *TToolButton \(btn[A-Za-z]*\) .*/\1/p' | tr '\n' ' ')
[ "$buttons" = "btnUpOper btnDownOper btnDelOper btnShowOpers btnHideOpers btnRecalcOper " ] ||
  fail "tool buttons: $buttons"
grids=$(echo "$out" | sed -n 's/^ *TCoolGrid \(cg[A-Za-z]*\) .*/\1/p' | tr '\n' ' ')
[ "$grids" = "cgOpersProperties cgOperations " ] || [ "$grids" = "cgOperations cgOpersProperties " ] ||
  fail "grids: $grids"
expect "^ +TCoolGrid cgOperations \"\" alClient "
expect "^ +TSplitter Splitter1 .* alBottom "
expect "^ +TCoolGrid cgOpersProperties \"\" alBottom "
expect "^grid cgOperations: [0-9]+ columns, 5 rows$"
# The request's operations in the order of their numbers.
# The demo panel shows number, name and note, not the identifiers.
expect "^  \\| Номер \\| Операция \\| Комментарий$"
rows=$(echo "$out" | sed -n 's/^  | \([0-9]\) | \([^|]*\) | .*/\1 \2/p' | tr '\n' ';')
[ "$rows" = "1 Передвижка;2 Образование;3 Резервный фонд;4 Внутри программы;5 Дорожный фонд;" ] ||
  fail "operations not in their order: $rows"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the screen looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

# Without --layer the screen makes and opens the whole register.
out=$("$vantor" --db "$db" show Демо.Операции --tree) || fail "show without --layer exited $?"
echo "$out" | grep -Eq "^grid cgOperations: [0-9]+ columns, ([6-9]|[1-9][0-9]+) rows$" ||
  fail "the screen did not open the register"

# A layer that does not exist is one readable line and exit 1.
err=$("$vantor" --db "$db" show Демо.Операции --layer Демо.НетТакого --tree 2>&1 >/dev/null)
rc=$?
[ $rc -ne 0 ] || fail "an unknown layer was accepted"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "the error is not one line: $err"
echo PASS
