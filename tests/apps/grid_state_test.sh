#!/bin/sh
# The request screen keeps its user's grid arrangement in the configuration
# registry: a run saves the grid's state line into the --config file when
# the screen is removed, a width written into that line comes back in the
# next run's grid (printed by --tree), and the main grid is painted; the
# line lies under the OS login of the run (the shipped configuration holds
# no user's state, so the test passes under any login); a column hidden in
# the line (visibility 0 or below) stays hidden in every later run. The
# totals grid under it follows its columns and shows the totals of the rows
# the screen got; the status bar counts them; the tool bar's pictures are
# the collection "Грид".
# Usage: grid_state_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/grid-state-test-$$.fdb"
cfg="$dir/grid-state-test-$$.xml"
png="$dir/grid-state-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$cfg" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"

# First run: nothing saved yet; the removal saves the grid's line.
out=$("$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --tree --png "$png") ||
  fail "show exited $?"
echo "$out" | grep -E "^  widths: " | head -3
echo "$out" | grep -Eq "^  widths: .*Номер=[0-9]+" || fail "no widths of the request grid"
grep -q '<node name="Слои">' "$cfg" || fail "no branch Слои in the configuration after the run"
# The entry's text (base64 in the file, since it holds line ends).
state() { sed -n 's/.*<entry name="Заявки" kind="3"[^>]*>\([^<]*\)<.*/\1/p' "$cfg" | base64 -d; }
state | grep -q '^@=' || fail "no state line of Бюджет.Заявки saved"
[ "$(grep -c '<entry name="Заявки" kind="3"' "$cfg")" -eq 1 ] || fail "more than one saved state of Бюджет.Заявки"
if login=$(id -un 2>/dev/null); then
  grep -q "<node name=\"$login\">" "$cfg" || fail "the state is not saved under the login $login"
fi
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the picture looks flat ($colours colours)"
# Between the requests grid and the status bar the totals grid shows one
# line of totals (the number of requests under "Номер", their sum under
# "Сумма"), its columns in the requests grid's order and widths; the status
# bar shows the number of requests; the tool bar's pictures are the
# collection "Грид" (six pictures, the details button "Строки" the sixth).
widths_of() { echo "$out" | sed -n "/^grid $1: /,/^  widths: /s/^  widths: //p" | head -1; }
same_layout() {
  main=$(widths_of grid); totals=$(widths_of itogi)
  [ -n "$main" ] || fail "no widths of the requests grid"
  [ -n "$totals" ] || fail "no totals grid in the tree"
  [ "$main" = "$totals" ] || fail "the totals grid's columns ($totals) differ from the grid's ($main)"
}
same_layout
rows=$(echo "$out" | sed -n 's/^grid grid: [0-9]* columns, \([0-9]*\) rows$/\1/p' | head -1)
[ "${rows:-0}" -eq 2 ] || fail "the requests grid should show 2 rows, not $rows"
# (The requests grid's five fields, then the control and audit columns of
# the layer's grid set-up, and the state-name column.)
echo "$out" | grep -q "^grid itogi: 12 columns, 1 rows$" || fail "the totals grid should show one line"
echo "$out" | sed -n '/^grid itogi: /{n;n;p;}' | grep -q "^  | 2 |  |  |  | 192 000.00 |  |  |  |  |  |  | $" ||
  fail "the totals line: $(echo "$out" | sed -n '/^grid itogi: /{n;n;p;}')"
tree=$(echo "$out" | sed -n '/TPanel ryedaktortablicy/,/TPanel panyeltmdyetalizacij/p' | awk '{print $1":"$2}' | tr '\n' ' ')
case "$tree" in
  *"TCoolGrid:grid TPanel:podval TStatusBar:panyeltmstatusa TCoolGrid:itogi "*) ;;
  *) fail "the totals grid should lie under the grid, over the status bar: $tree" ;;
esac
echo "$out" | grep -q "^status panyeltmstatusa: Всего заявок: | $rows$" || fail "the status bar does not show the count $rows"
echo "$out" | grep -q "^toolbar panyeltminstrymyentov: 13 images; knopka_pokazdyetalizacii=5, Отменить=3, Сохранить=2, Обновить=4, button1=6, button2=7, button3=8$" ||
  fail "the tool bar's pictures: $(echo "$out" | grep '^toolbar panyeltminstrymyentov')"

# A width of 200 for "Номер" written into the saved line comes back.
edited=$(state | sed 's/\(Номер=Индекс:[0-9]*\\Видимость:[01]\\Ширина:\)[0-9]*/\1200/' | base64 -w0)
printf '%s\n' "$edited" | base64 -d | grep -q 'Номер=Индекс:[0-9]*\\Видимость:1\\Ширина:200' ||
  fail "the saved line was not found to edit"
sed -i "s|\(<entry name=\"Заявки\" kind=\"3\"[^>]*>\)[^<]*<|\1$edited<|" "$cfg"
out=$("$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --tree) || fail "second show exited $?"
echo "$out" | grep -Eq "^  widths: (.*, )?Номер=200(,|$)" || fail "the saved width did not come back"
# And the line saved on removal holds it again, once.
[ "$(state | grep -o 'Номер=Индекс:[0-9]*\\Видимость:1\\Ширина:200' | wc -l)" -eq 1 ] ||
  fail "the file does not hold the grid's line with width 200"
# The totals grid follows: width 200 too, and a column moved in the saved
# line (an index beyond the columns) moves in both grids.
echo "$out" | sed -n "/^grid itogi: /,/^  widths: /p" | grep -Eq "^  widths: (.*, )?Номер=200(,|$)" ||
  fail "the totals grid did not take the width 200"
same_layout
moved=$(state | sed 's/\(Номер=Индекс:\)[0-9]*/\199/' | base64 -w0)
sed -i "s|\(<entry name=\"Заявки\" kind=\"3\"[^>]*>\)[^<]*<|\1$moved<|" "$cfg"
out=$("$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --tree) || fail "third show exited $?"
echo "$out" | grep -Eq "^  widths: Дата=[0-9]+, .*Номер=200" || fail "the moved column did not move in the grid"
same_layout
# Over the caller's rows the totals are theirs: one request, or those of
# one organisation (the screen's layer keeps all its rows either way).
for case in "Номер=З-002|1|42 000.00" "Организация=10102|1|150 000.00" "Состояние=1|1|42 000.00"; do
  where=${case%%|*}; rest=${case#*|}; count=${rest%%|*}; sum=${rest#*|}
  out=$("$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --where "$where" --tree) ||
    fail "show over $where exited $?"
  line=$(echo "$out" | sed -n '/^grid itogi: /{n;n;p;}')
  case "$line" in
    *"| $sum |"*) ;;
    *) fail "the totals over $where: $line" ;;
  esac
  echo "$line" | grep -q "| $count |" || fail "the number of requests over $where: $line"
  echo "$out" | grep -q "^status panyeltmstatusa: Всего заявок: | $count$" || fail "the status bar over $where"
done

# "Номер" hidden in the saved line (0, or a number below it) is hidden in
# the grid and in its totals, and is saved hidden again: the next run
# hides it too.
for hidden in 0 -1; do
  line=$(state | sed "s/\(Номер=Индекс:[0-9]*\\\\Видимость:\)[-0-9]*/\1$hidden/" | base64 -w0)
  printf '%s\n' "$line" | base64 -d | grep -q "Номер=Индекс:[0-9]*\\\\Видимость:$hidden\\\\" || fail "no line to hide Номер in"
  sed -i "s|\(<entry name=\"Заявки\" kind=\"3\"[^>]*>\)[^<]*<|\1$line<|" "$cfg"
  for run in 1 2; do
    out=$("$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --tree) ||
      fail "show with Номер hidden ($hidden, run $run) exited $?"
    widths_of grid | grep -q "Номер=" && fail "Номер hidden ($hidden) is shown in run $run: $(widths_of grid)"
    same_layout
    state | grep -q "Номер=Индекс:[0-9]*\\\\Видимость:0\\\\Ширина:200\\\\" ||
      fail "the hidden Номер ($hidden) is not saved hidden after run $run"
  done
done
echo PASS
