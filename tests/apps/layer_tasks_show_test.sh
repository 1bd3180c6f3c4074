#!/bin/sh
# show hierarchical --tasks: the layer tasks form of the demo configuration
# for the signed-in user, embedded as a component form: the tasks with their
# users by name (the rejected one hidden without the rejection right), the
# controls of the task and the page "Наполнение" with the task's layer; the
# same form as "show mirvel.TaxLayerTasks"; the picture not blank; misuse is
# one line and exit 2.
# Usage: layer_tasks_show_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/layer-tasks-show-test-$$.fdb"
png="$dir/layer-tasks-show-test-$$.png"
cfg="$dir/layer-tasks-show-test-$$.config.xml"
mkdir -p "$dir"
rm -f "$db" "$png" "$cfg"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" --config "$cfg" --user petrov show hierarchical --tasks --png "$png" --tree) ||
  fail "show exited $?"
echo "$out"
expect 'TForm axLayerTasks "Задачи по слоям"'
expect 'TTabSheet tsDetail2 "Наполнение"'
expect 'TTabSheet tsDetail1 "Контроли"'
expect 'TToolButton btnControl "Контроль"'
expect 'grid cgCaptions: [0-9]+ columns, 3 rows'
expect '\| 000\.000\.001\.00\.1 \| Сведения по задачам \|.*\| Иванов Иван Иванович \| Петров Пётр Петрович \|'
expect '\| 000\.000\.001\.00\.4 \| План расходов \|.*\| 2 \| Версия 2 \|'
! echo "$out" | grep -q '000\.000\.001\.00\.3' || fail "the rejected task is listed"
# The first task's layer: its rows only, editable for its executer.
expect 'grid cgLayerView: [0-9]+ columns, 2 rows'
expect '\| Численность сотрудников \| 12\.00 \|'
expect 'grid cgDetail: [0-9]+ columns, 1 rows'
expect '\| Контроль расходов по видам \|'
colours "the layer tasks form"

# The form by its ProgID is the same form; sidorova sees the first task's
# layer too (read-only for her: tested on the engine's road).
out=$("$vantor" --db "$db" --config "$cfg" --user sidorova show mirvel.TaxLayerTasks --tree) || fail "show exited $?"
expect 'TForm axLayerTasks "Задачи по слоям"'
expect 'grid cgLayerView: [0-9]+ columns, 2 rows'

out=$("$vantor" --db "$db" --config "$cfg" show hierarchical --tasks --interface . --tree 2>&1)
rc=$?
[ "$rc" -eq 2 ] || fail "--tasks with --interface exited $rc"
expect "takes no --interface"
out=$("$vantor" --db "$db" show controls --tasks --tree 2>&1)
rc=$?
[ "$rc" -eq 2 ] || fail "--tasks elsewhere exited $rc"
expect "takes --tasks only for hierarchical"
echo "layer tasks show: PASS"
