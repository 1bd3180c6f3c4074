#!/bin/sh
# The request screen shows the workflow: the history button and one button
# per action (pictures of the collection "СостоянияЗаявок" after the bar's
# own), the column "Состояние документа" with each request's state name and
# the state picture beside each row (next to the review picture), after a
# jump on the command line; ivanov sees his one request. The group-size settings and the demo's error
# layer are open to "open". The picture is not blank.
# Usage: state_screens_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/state-screens-test-$$.fdb"
cfg="$dir/state-screens-test-$$.xml"
png="$dir/state-screens-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$cfg" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"

# З-002 gets its start state on the command line (the demo's requests have
# none); ivanov sees only his own request.
"$vantor" --db "$db" --user ivanov jump Бюджет.Заявки --scheme Демо.СогласованиеЗаявок \
  --action "Отправить на рассмотрение" --where Номер=З-002 >/dev/null || fail "jump exited $?"

out=$("$vantor" --db "$db" --config "$cfg" --user sidorova show Демо.Заявки --layer Бюджет.Заявки --tree --png "$png") ||
  fail "show exited $?"
echo "$out" | grep -E "buttonIncidents|button[0-9]|^grid grid|images" | head -20
for name in IncidentSeparator1 buttonIncidents IncidentSeparator2 button1 button2 button3; do
  echo "$out" | grep -q "TToolButton $name " || fail "no $name on the tool bar"
done
# The bar's 6 pictures and the collection's 7; "Отправить" is the first of them.
echo "$out" | grep -Eq "^toolbar panyeltminstrymyentov: 13 images; .*button1=6, button2=7, button3=8" ||
  fail "the state buttons show no pictures"
echo "$out" | grep -Eq "^grid grid: .*" || fail "no grid"
echo "$out" | grep -A1 "^grid grid: 12 columns" | grep -q "| Состояние документа" || fail "no state column"
echo "$out" | grep -Eq "^  \| З-002 \| .* \| Черновик$" || fail "no state name of З-002"
echo "$out" | grep -Eq "^  \| З-001 \| .* \| $" || fail "a request without a state shows a name"
# Beside З-002 the review picture (0) and the draft's (2 + its place 3).
echo "$out" | grep -Eq "^  row 2 images 0,5: .*;Черновик$" || fail "no state picture beside З-002"
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p' | head -1)
[ "${c:-0}" -ge 16 ] || fail "the screen looks blank ($c colours)"
[ -s "$png" ] || fail "no PNG written"

out=$("$vantor" --db "$db" --config "$cfg" --user ivanov show Демо.Заявки --layer Бюджет.Заявки --tree) ||
  fail "second show exited $?"
echo "$out" | grep -Eq "^grid grid: 12 columns, 1 rows" || fail "ivanov does not see one request"
echo "$out" | grep -Eq "^  \| З-002 \| .* \| Черновик$" || fail "ivanov does not see the state"

out=$("$vantor" --db "$db" open Платформа.Версионность.ГрупповаяСменаСостояния_Ограничения) || fail "open exited $?"
echo "$out" | grep -q "Бюджет.Заявки" || fail "no group size of the requests"
out=$("$vantor" --db "$db" open Платформа.Состояния.Ошибки.СписокОшибок) || fail "open of the errors exited $?"
echo "$out" | grep -q "Не заполнена причина отклонения" || fail "no error rows"
echo PASS
