#!/bin/sh
# The developer dialogs of show: --structure opens "Структура интерфейса"
# over a user interface and --properties "Свойства объекта" with it as the
# object, in place of the screen; offscreen they render into the PNG and
# print their control tree. Misuse is a clear error with exit 2.
# Usage: developer_forms_show_test.sh VANTOR WORKDIR SOURCE_DIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/developer-forms-test-$$.fdb"
png="$dir/developer-forms-test-$$.png"
cfg="$dir/developer-forms-test-$$.xml"
mkdir -p "$dir"
rm -f "$db" "$png" "$cfg"
trap 'rm -f "$db" "$png" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --structure --png "$png" --tree) ||
  fail "show --structure exited $?"
echo "$out"
expect "^TfControlsListForm fControlsListForm \"Структура интерфейса\""
expect "Объектов: [1-9][0-9]*"
expect "Точек подключения: [0-9]+\. Из них 0 заблокированно"
expect "Список объектов интерфейса"
colours "the structure form"

out=$("$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --properties --png "$png" --tree) ||
  fail "show --properties exited $?"
echo "$out"
expect "^TfPropView fPropView \"Свойства объекта\""
colours "the property form"

# Misuse: both options, a built-in form, a name that is no user interface.
for args in "Демо.Заявки --structure --properties" "controls --structure" "Бюджет.Заявки --properties"; do
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" --config "$cfg" show $args --png "$png" 2>&1 >/dev/null)
  rc=$?
  [ "$rc" = 2 ] || fail "show $args exited $rc, not 2"
  [ "$(echo "$err" | head -n 1 | wc -l)" = 1 ] || fail "show $args: no message"
  echo "$err" | grep -q "structure\|properties" || fail "show $args: $err"
done
err=$("$vantor" --db "$db" open Бюджет.Заявки --structure 2>&1 >/dev/null)
[ $? = 2 ] || fail "open --structure was taken"
echo "PASS"
