#!/bin/sh
# show hierarchical --interface PATH: the hierarchical master/detail form
# of the demo description in the configuration registry, embedded in the
# workplace's frame: the caption grid with a page per detail level (the
# other pages hidden), the picture not blank; --control lists the documents
# the documents' control finds fault with; a missing description, a
# missing --interface and --interface elsewhere are one line each.
# Usage: hierarchical_show_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/hierarchical-show-test-$$.fdb"
png="$dir/hierarchical-show-test-$$.png"
cfg="$dir/hierarchical-show-test-$$.config.xml"
mkdir -p "$dir"
rm -f "$db" "$png" "$cfg"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" --config "$cfg" show hierarchical --interface . --png "$png" --tree) ||
  fail "show exited $?"
echo "$out"
expect 'TForm axBaseForm "План расходов"'
expect 'TCoolGrid cgCaptions'
expect 'TToolButton tbCalcTotal "Итоги"'
expect 'TToolButton tbControl "Контроль"'
# The demo's plans are not signed: no signature button.
expect 'TToolButton tbEDS "Подпись" .* hidden'
# The caption's rows with the sums in their format and the authorship.
expect 'grid cgCaptions: [0-9]+ columns, 5 rows'
expect '\| 8160103 \| 10001 \| 2025 \|.*\| 120 000.00 \| 2 \| Черновик \| SYSDBA, SYSDBA'
# The plans' states by name.
expect '\| 8160102 \| 10003 \|.*\| 1 \| Утверждён \|'
expect 'Результат бюджетного контроля'
! echo "$out" | grep -q '| ControlResult |' || fail "a field name as title"
expect 'TTabSheet tsDetail1 "Строки плана"'
# The plans' stored note.
expect '\| Изменил \| Примечание \|'
expect '\| 8160101 \|.*\| SYSDBA \| Согласовать с финотделом \|'
# The lines' classifier codes.
expect '\| Мероприятие \| КЭСР \| Сумма, руб\. \|'
expect '\| Зарплата первого полугодия \| 211 \| 100 000.00 \|'
expect 'TTabSheet tsDetail2 "Подвиды расходов"'
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${c:-0}" -ge 16 ] || fail "the form looks blank ($c colours)"

# The user's layout of the caption grid went into the --config file and
# comes back: with the note moved first, the next show starts with it.
grep -q '<entry name="cgCaptions" [^>]*>1;.*;Примечание,,160,1,0;' "$cfg" || fail "no stored layout of the caption grid"
sed -i -e 's/;Примечание,,160,1,0;/;/' -e 's/\(<entry name="cgCaptions" [^>]*>1;\)/\1Примечание,,160,1,0;/' "$cfg"
out=$("$vantor" --db "$db" --config "$cfg" show hierarchical --interface . --tree) || fail "second show exited $?"
expect '^  \| Примечание \| Номер \| Вид расходов \|'
[ "$(grep -c '<entry name="cgCaptions"' "$cfg")" -eq 1 ] || fail "the layout is stored more than once"
# The documents' control over every plan: the plans' layer and its
# registered control through the engine; version 2 of kind 10001 (120 000)
# breaks the kind's 100 000, version 1 holds.
out=$("$vantor" --db "$db" --config "$cfg" show hierarchical --interface . --control --tree 2>&1) ||
  fail "show --control exited $?: $out"
expect 'grid cgControlResult: 2 columns, 1 rows'
expect '\| 8160103 \| Сумма планов по виду расходов больше 100 000$'
out=$("$vantor" --db "$db" --config "$cfg" show hierarchical --tasks --control --tree 2>&1)
rc=$?
[ "$rc" -eq 2 ] || fail "--control with --tasks exited $rc"
expect "takes --control only for hierarchical --interface PATH"

# The whole path names the same node; a node without a description stops
# with the registry path.
out=$("$vantor" --db "$db" --config "$cfg" show hierarchical --interface 'Толвар\Объекты\Интерфейсы\Нет' --tree 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "a missing description exited $rc"
expect '^vantor: Невозможно получить описание интерфейса из удаленного реестра! Толвар\\Объекты\\Интерфейсы\\Нет$'
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"

out=$("$vantor" --db "$db" --config "$cfg" show hierarchical --tree 2>&1)
rc=$?
[ "$rc" -eq 2 ] || fail "no --interface exited $rc"
expect "needs --interface PATH"
out=$("$vantor" --db "$db" show controls --interface . --tree 2>&1)
rc=$?
[ "$rc" -eq 2 ] || fail "--interface elsewhere exited $rc"
expect "takes --interface only for hierarchical"
echo "hierarchical show: PASS"
