#!/bin/sh
# show handbook --layer ALIAS [--multi]: the handbook selection form over a
# handbook, drawn before the dialog service answers; a coded handbook opens
# as a tree. "--answer ok,pick=ID" chooses a record, several picks with
# --multi tick them; an identifier the handbook lacks and a missing --layer
# are clear errors.
# Usage: handbook_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/handbook-show-test-$$.fdb"
png="$dir/handbook-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" show handbook --layer Демо.СтатьиРасходов --png "$png" --tree) ||
  fail "show handbook exited $?"
echo "$out"
expect "^TfLayerHandbookForm fLayerHandbookForm \"Статьи расходов\" "
expect "TToolButton btnTree \"Дерево\""
expect "^  \| Уровень \| Код статьи \| Наименование \|"
expect "^status sbLayerView: Число записей \| 5 \| Выделено \| --- \| $"
expect "^modal result: 2$"
[ "$(echo "$out" | grep -c '^png: ')" -eq 1 ] || fail "the form was drawn more than once"
colours "the tree form"

out=$("$vantor" --db "$db" show handbook --layer НСИ.ВидыРасходов --answer ok,pick=10003 --png "$png") ||
  fail "a single choice exited $?"
expect "^modal result: 1$"
expect "^chosen: 10003$"
rm -f "$png"

out=$("$vantor" --db "$db" show handbook --layer НСИ.ВидыРасходов --multi --answer ok,pick=10002,10004 --png "$png" --tree) ||
  fail "a multiple choice exited $?"
expect "^chosen: 10002,10004$"
expect "^status sbLayerView: Число записей \| 5 \| Выделено \| 2 \| $"
colours "the ticks"

err=$("$vantor" --db "$db" show handbook --layer НСИ.ВидыРасходов --answer ok,pick=77 --png "$png" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a missing identifier did not fail"
echo "$err" | grep -q "нет записи с ID=77" || fail "no message for the missing identifier: $err"

err=$("$vantor" --db "$db" show handbook 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "show handbook without --layer did not exit 2"
echo "$err" | grep -q "needs --layer ALIAS" || fail "no message without --layer: $err"
err=$("$vantor" --db "$db" show layer-view --layer НСИ.ВидыРасходов --multi 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "--multi outside handbook did not exit 2"
echo "handbook show: PASS"
