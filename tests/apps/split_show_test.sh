#!/bin/sh
# show Демо.Расщепление --layer Демо.Расщепление.Источник: the splitting of
# the demo sums by recipient, each source row a header row (a node) and a
# remainder row holding what is not yet distributed; the picture is not one
# flat colour.
# Usage: split_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/split-show-test-$$.fdb"
png="$dir/split-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" show Демо.Расщепление --layer Демо.Расщепление.Источник --png "$png" --tree) ||
  fail "show exited $?: $out"
echo "$out"
# Headers (a node, the source's totals) and remainders (what is left to
# distribute); the children stay hidden under their closed headers.
expect "^grid grid: [0-9]+ columns, 6 rows$"
expect "^  \|  \| Раздел \| Статья \| Получатель \| Сумма, руб\. \| Сумма на второй год, руб\. \|"
expect "^  \| ▸  \| Образование \| 1 \|  \| 1 000\.00 \| 1 200\.00 \|"
expect "^  \|    \| Образование \| 1 \|  \| 250\.00 \| 0\.00 \|"
expect "^  \|    \| Образование \| 2 \|  \| 500\.00 \| 500\.00 \|"
expect "^  \|    \| Здравоохранение \| 1 \|  \| 0\.00 \| 50\.00 \|"
expect "widths: Поле_Состояниеfix=45, Раздел="
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${c:-0}" -ge 8 ] || fail "the screen looks blank ($c colours)"
[ -s "$png" ] || fail "no PNG written"

# A source alias without settings says so in one line.
err=$("$vantor" --db "$db" show Демо.Расщепление --layer Демо.Расщепление.Строки --tree 2>&1 >/dev/null); rc=$?
[ $rc -ne 0 ] || fail "a layer without settings: exit 0"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "not one line: $err"
echo "$err" | grep -q "отсутвуют настройки для слоя \[Демо.Расщепление.Строки\]" || fail "without settings: $err"
echo PASS
