#!/bin/sh
# The layer parameter "СтрокиЗаявок" of "Демо.ОграниченияЗаявок" on the
# screen "Демо.ПараметрыОграничений": expanded when the collection is
# initialised, it holds one row per key and non-key field of the request
# lines under the prefix "$Строки", each below the layer parameter with its
# condition type; the hidden kind of expense gets no row; the picture is
# drawn; the collection's merged result gains nothing from the layer
# parameter itself.
# Usage: constraint_field_params_show_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/constraint-field-params-test-$$.fdb"
png="$dir/constraint-field-params-test-$$.png"
cfg="$dir/constraint-field-params-test-$$.xml"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$config" "$cfg" || fail "no configuration"
out=$("$vantor" --db "$db" --user ivanov --config "$cfg" show Демо.ПараметрыОграничений --layer Бюджет.Заявки \
  --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
absent() { echo "$out" | grep -Eq "$1" && fail "unexpected: $1"; return 0; }
# The layer parameter and its children, in the order of the expansion (the
# fields from the last by role, type and position to the first).
rows=$(echo "$out" | sed -n '/^  СтрокиЗаявок /,/^  [^ ]/p' | sed '$d' | sed 's/ ".*//')
want='  СтрокиЗаявок
    $Строки.КодВидаРасходов
      $Строки.КодВидаРасходов.Ограничение
    $Строки.КодЕдиницы
      $Строки.КодЕдиницы.Ограничение
    $Строки.Количество
      $Строки.Количество.Ограничение
    $Строки.Цена
      $Строки.Цена.Ограничение
    $Строки.Сумма
      $Строки.Сумма.Ограничение
    $Строки.Примечание
      $Строки.Примечание.Ограничение'
[ "$rows" = "$want" ] || fail "rows: $rows"
expect '^  СтрокиЗаявок "Строки заявок" = "1110" shows "Строки бюджетной заявки"$'
expect '^    \$Строки\.Количество "Количество" = ""$'
expect '^    \$Строки\.Сумма "Сумма, руб\." = ""$'
absent 'Строки\.ВидРасходов '
# A text field is restricted by a part of its text.
expect '^      \$Строки\.Примечание\.Ограничение "Тип ограничения" = "containing" shows "Содержит строку"$'
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the screen looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

# The merged result of the collection holds nothing of the layer parameter.
out=$("$vantor" --db "$db" params collection Демо.ОграниченияЗаявок) || fail "params collection exited $?"
echo "$out"
absent 'СтрокиЗаявок'
absent '1110'
echo PASS
