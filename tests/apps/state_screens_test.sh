#!/bin/sh
# The request screen shows the workflow: the history button and one button
# per action the user may take (pictures of the collection "СостоянияЗаявок"
# after the bar's own), the first column "Состояние документа" with each
# request's state name and the state picture beside each row (next to the
# review picture). A jump on the command line is shown by the next run;
# ivanov sees his one request. The group-size settings and the demo's error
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
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "$cfg" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"

out=$("$vantor" --db "$db" --config "$cfg" --user sidorova show Демо.Заявки --layer Бюджет.Заявки --tree --png "$png") ||
  fail "show exited $?"
echo "$out" | grep -E "buttonIncidents|button[0-9]|Состояние документа|images" | head -20
for name in IncidentSeparator1 buttonIncidents IncidentSeparator2 button1; do
  echo "$out" | grep -q "$name" || fail "no $name on the tool bar"
done
echo "$out" | grep -Eq "^toolbar .*: 13 images; .*button1=[0-9]+" || fail "the state buttons show no pictures"
echo "$out" | grep -Eq "^  \| Состояние документа \| " || fail "the state column is not the first"
echo "$out" | grep -Eq "^  \| (Черновик|На рассмотрении|Утверждён|Отклонён|) \| З-00" || fail "no state names in the rows"
echo "$out" | grep -Eq "^  row [0-9]+ images .*(Черновик|На рассмотрении|Утверждён|Отклонён)" ||
  fail "no state pictures beside the rows"
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p' | head -1)
[ "${c:-0}" -ge 16 ] || fail "the screen looks blank ($c colours)"
[ -s "$png" ] || fail "no PNG written"

# A jump on the command line: the next run names the new state.
"$vantor" --db "$db" --user ivanov jump Бюджет.Заявки --scheme Демо.СогласованиеЗаявок \
  --action "Отправить на рассмотрение" --where Номер=З-002 >/dev/null || fail "jump exited $?"
out=$("$vantor" --db "$db" --config "$cfg" --user ivanov show Демо.Заявки --layer Бюджет.Заявки --tree) ||
  fail "second show exited $?"
echo "$out" | grep -Eq "^grid [^:]*: [0-9]+ columns, 1 rows" || fail "ivanov does not see one request"
echo "$out" | grep -Eq "^  \| На рассмотрении \| З-002" || fail "the jump is not shown"

out=$("$vantor" --db "$db" open Платформа.Версионность.ГрупповаяСменаСостояния_Ограничения) || fail "open exited $?"
echo "$out" | grep -q "Бюджет.Заявки" || fail "no group size of the requests"
out=$("$vantor" --db "$db" open Платформа.Состояния.Ошибки.СписокОшибок) || fail "open of the errors exited $?"
echo "$out" | grep -q "Не заполнена причина отклонения" || fail "no error rows"
echo PASS
