#!/bin/sh
# Descriptions and calls that would never end or ask for more than a value
# can hold end in one clear error instead: each case edits the system
# layers of a copy of the demo database through the host and runs the job
# that reads them, which exits 1 with the message (no crash, no hang, no
# endless allocation).
# Usage: description_limits_test.sh VANTOR WORKDIR CONFIG (the demo configuration)
set -u
vantor=$1
dir=$2
config=$3
base="$dir/limits-test-$$.fdb"
db="$dir/limits-test-$$-copy.fdb"
script="$dir/limits-test-$$.txt"
mkdir -p "$dir"
# A screen run keeps what it saved (a grid's state) in its --config file:
# the runs here work on a copy, never on the one in the source tree.
config_copy="$dir/description-limits-config-$$.xml"
cp "$config" "$config_copy" || { echo "FAIL: no demo configuration"; exit 1; }
config=$config_copy
rm -f "$base" "$db"
trap 'rm -f "$base" "$db" "${base%.fdb}.second.fdb" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$script"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$base" || fail "no copy of the demo database"

layout_items=Платформа.Представления.Раскладки.ОписаниеКомпонентовРаскладки
components=Платформа.Представления.ОписаниеСтруктурыПредставлений
settings=Платформа.Представления.ОписаниеНастроекКомпонентов

# expect_error NAME MESSAGE JOB -- ALIAS WHERE SET...: on a fresh copy, the
# rows of ALIAS found by WHERE get the SET values; then JOB (one word
# list) exits 1 saying MESSAGE.
expect_error() {
  name=$1 message=$2 job=$3
  shift 3
  [ "${1:-}" = "--" ] && shift
  cp "$base" "$db" || fail "$name: no copy"
  if [ $# -gt 0 ]; then
    alias=$1 where=$2
    shift 2
    for s in "$@"; do set -- "$@" --set "$s"; shift; done
    "$vantor" --db "$db" edit "$alias" --where "$where" "$@" >/dev/null || fail "$name: the edit exited $?"
  fi
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" $job 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 1 ] || fail "$name: exited $rc: $err"
  echo "$err" | grep -qF "$message" || fail "$name: message: $err"
  echo "ok: $name: $err"
}

# A layout item that nests its own layout, one step and two steps away.
expect_error "a layout nests itself" \
  'Циклическое вложение раскладки "Демо.Анкета.Флаги" → "Демо.Анкета.Флаги"' "show Демо.Анкета --tree" -- \
  $layout_items ИД=38055 ИДРаскладкиКонтейнера=38046
expect_error "a layout nests the one it is in" \
  'Циклическое вложение раскладки "Демо.Анкета.Раскладка" → "Демо.Анкета.Полосы" → "Демо.Анкета.Раскладка"' \
  "show Демо.Анкета --tree" -- \
  $layout_items ИД=38059 ТипЭлемента=1 КлассЭлемента=TPanel Источник=Фабрика ИДРаскладкиКонтейнера=38045
# A composite view among its own components, or made by its own setting.
expect_error "a view is its own component" \
  'Циклическое вложение представления "Демо.Анкета" → "Демо.Анкета"' "show Демо.Анкета --tree" -- \
  $components ИД=38064 ИДТипаКомпонента=38061
expect_error "a view's setting makes the view" \
  'Циклическое вложение представления "Демо.Анкета" → "Демо.Анкета"' "show Демо.Анкета --tree" -- \
  $settings ИД=38066 'Значение=>Фабрика:Представление(Демо.Анкета)'
expect_error "a view's component type makes the view by default" \
  'Циклическое вложение представления "Демо.Анкета" → "Платформа.Представления.Прокрутка" → "Демо.Анкета"' \
  "show Демо.Анкета --tree" -- \
  Платформа.Представления.ОписаниеСвойств ИД=38030 'ЗначениеПоУмолчанию=>Фабрика:Представление(Демо.Анкета)'
# A screen among its own inner objects.
expect_error "a screen makes itself" \
  'Циклическое вложение интерфейса "Демо.Заявки" → "Демо.Заявки"' "show Демо.Заявки --tree" -- \
  Платформа.Компоненты.ОписаниеСтруктурыКомпонента ИД=38090 'СтрокаПолучения="Демо.Заявки"'
# A size no control can have, in a layout item; a style's height past it
# is what the control holds at most.
expect_error "a layout item 2147483647 high" \
  'Размер 2147483647 элемента раскладки "Согласие" вне пределов 0..16777215' "show Демо.Анкета --tree" -- \
  $layout_items ИД=38053 РекомендуемаяВысота=2147483647
cp "$base" "$db"
"$vantor" --db "$db" edit Платформа.Стили.ОписаниеНастроек --where ИД=38041 --set Значение=2147483647 >/dev/null ||
  fail "the style edit exited $?"
out=$("$vantor" --db "$db" show Демо.Анкета --tree) || fail "a style 2147483647 high exited $?"
echo "$out" | grep -q "^      TCheckBox Согласие .*x16777215$" || fail "a style 2147483647 high: $out"
# Sizes a status bar cannot hold.
expect_error "a status bar of 2147483647 panels" \
  'Число панелей 2147483647 вне пределов 0..256' "show Демо.Панели --tree" -- \
  $settings ИД=8260073 Значение=2147483647
expect_error "a status bar panel of 2147483647 points" \
  'Ширина панели 2147483647 вне пределов 0..16777215' "show Демо.Панели --tree" -- \
  $settings ИД=8260075 'Значение=0=120,1=2147483647'
# Calls asking for more than a value holds.
expect_error "an array of 10^10 elements" \
  'массив 100000 x 100000 больше наибольшего (13421772 элементов, 1024 МБ)' "call Vozadi.ComProbe Grid 100000 100000"
expect_error "a sum past 32 bits" \
  'значение 2147483648 вне диапазона 32-битного целого' "call Vozadi.ComProbe Add 2147483647 1"
expect_error "a sum below 32 bits" \
  'значение -6442450944 вне диапазона 32-битного целого' "call Vozadi.ComProbe Add -2147483648 -2147483648 C:=-2147483648"

# The untouched copy shows both screens.
cp "$base" "$db"
"$vantor" --db "$db" show Демо.Анкета --tree >/dev/null || fail "the demo view exited $?"
"$vantor" --db "$db" show Демо.Панели --tree >/dev/null || fail "the demo bars exited $?"
"$vantor" --db "$db" --config "$config" show Демо.Заявки --tree >/dev/null || fail "the demo screen exited $?"
echo PASS
