#!/bin/sh
# show mirvel.TaxLayerHandBook / mirvel.TaxEnums: the pick lists of the
# layer-administration library. Embedded (no --answer) they show the tree of
# layer types with the layers of the current type, and the enumerations
# with their values; with --answer they are shown modally: pick=ID chooses
# a layer (and its type) or an enumeration, the modal result and the chosen
# records are printed; an unknown identifier is one line of error; cancel
# chooses nothing; --layer is refused. The pictures are not blank.
# Usage: pick_lists_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/pick-lists-show-test-$$.fdb"
png="$dir/pick-lists-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
colours() {
  c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
  [ "${c:-0}" -ge 16 ] || fail "the form looks blank ($c colours)"
  [ -s "$png" ] || fail "no PNG written"
  rm -f "$png"
}

# Embedded: the types' tree and the layers of the first type.
out=$("$vantor" --db "$db" show mirvel.TaxLayerHandBook --png "$png" --tree) || fail "handbook exited $?"
expect "axLayerHandBook"
expect "cgCaptions"
expect "00\.00\.00\.01 \| Справочники"
expect "99\.00\.03\.00 \| Контроллеры"
expect "^ *\| Виды расходов$"
expect "TTabControl tsMain"
colours
out=$("$vantor" --db "$db" show mirvel.TaxEnums --png "$png" --tree) || fail "enumerations exited $?"
expect "axEnums"
expect "СостоянияЗаявки"
colours

# Modal: a layer picked with its type; an enumeration; cancel; unknown.
out=$("$vantor" --db "$db" show mirvel.TaxLayerHandBook --answer ok,pick=1100 --png "$png") || fail "pick exited $?"
expect "^modal result: 1$"
expect "^ssCaption: ID=2; NAME=Документы$"
expect "^ssDetail: ID=1100; NAME=Бюджетные заявки; Alias=Бюджет\.Заявки$"
colours
out=$("$vantor" --db "$db" show mirvel.TaxEnums --answer ok,pick=3000 --tree) || fail "enumeration pick exited $?"
expect "^modal result: 1$"
expect "^ssCaption: ID=3000; NAME=СостоянияЗаявки$"
out=$("$vantor" --db "$db" show mirvel.TaxLayerHandBook --answer cancel --tree) || fail "cancel exited $?"
expect "^modal result: 2$"
echo "$out" | grep -q "^ssDetail:" && fail "a cancelled pick printed a choice"
err=$("$vantor" --db "$db" show mirvel.TaxLayerHandBook --answer ok,pick=77 --tree 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "an unknown layer exited $rc"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "unknown layer error is not one line: $err"
echo "$err" | grep -q "нет слоя или типа слоя с ID=77" || fail "unknown layer: $err"
"$vantor" --db "$db" show mirvel.TaxLayerHandBook --answer ok --layer НСИ.ВидыРасходов --tree >/dev/null 2>&1
[ $? -eq 2 ] || fail "--layer was taken"
# Listed with the screens, needing nothing.
out=$("$vantor" --db "$db" show --list Tax) || fail "show --list exited $?"
expect "^mirvel\.TaxLayerHandBook +component form +Справочник слоев$"
expect "^mirvel\.TaxEnums +component form +Перечисления$"
echo PASS
