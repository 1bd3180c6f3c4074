#!/bin/sh
# show layer --layer ALIAS: the layer in the editor its visualizer chooses,
# the table editor for a layer without shown details (navigator over the
# grid set up by the layer's customizer, the system columns after the
# fields), the document editor's level view for one with a shown detail;
# --where chooses the rows; the picture is drawn. Without --layer, with an
# unknown layer: a clear error and nothing shown.
# Usage: layer_editor_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/layer-editor-show-test-$$.fdb"
png="$dir/layer-editor-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" show layer --layer НСИ.ВидыРасходов --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^TForm ViewForm \"НСИ.ВидыРасходов — РедакторТаблицы\" "
expect "^    TDBNavigatorEx Навигатор \"\" alTop "
expect "^    TCoolGrid Грид \"\" alClient "
expect "^  \| Код \| Статья расходов \| Результат контроля \| Авторизация \| Автор \|"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the editor looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

rm -f "$png"
out=$("$vantor" --db "$db" show layer --layer Бюджет.Заявки --where Номер=З-002 --tree --png "$png") || fail "show exited $?"
echo "$out"
expect "^TForm ViewForm \"Бюджет.Заявки — ПредставлениеУровня\" "
# The level view as described: a split pane with the level's editor on top
# and the detail panel as its main part.
expect "^    TSplitPane РазделительДетализации \"\" alClient "
expect "^      TPanel РедакторТаблицы \"\" alTop "
expect "^      TPanel ПанельДетализации \"\" alClient "
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the level view looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG of the level view written"
expect "^grid Грид: [0-9]+ columns, 1 rows"
expect "^  \| З-002 \|"
# Below the level: the detail tabs and the lines of the current request.
expect "^        TTabControl ПанельЗакладок \"\" alTop "
expect "^grid ГридДетали: [0-9]+ columns, 2 rows"
expect "\| Компьютеры \|"

err=$("$vantor" --db "$db" show layer --tree 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "show layer without --layer accepted"
echo "$err" | grep -q -- "--layer ALIAS" || fail "no clear error: $err"
err=$("$vantor" --db "$db" show layer --layer Нет.Такого --tree 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown layer was shown"
echo "$err" | grep -q "Нет.Такого" || fail "the error does not name the layer: $err"
echo PASS
