#!/bin/sh
# The screen "Демо.ПараметрыОграничений": the constraint parameters of
# "Демо.ОграниченияЗаявок" as rows of the extended parameter inspector, each
# parent above its children: the condition types of the date and the sum
# (initialised on building), the three flags of the request kind, the flag
# and the pick list, the layer parameters by the layer's name; the picture
# is drawn. An unknown layer is one error line.
# Usage: constraint_rows_show_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/constraint-rows-test-$$.fdb"
png="$dir/constraint-rows-test-$$.png"
cfg="$dir/constraint-rows-test-$$.xml"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$config" "$cfg" || fail "no configuration"
show() { "$vantor" --db "$db" --user ivanov --config "$cfg" show Демо.ПараметрыОграничений "$@"; }

out=$(show --layer Бюджет.Заявки --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^ +TParamsObjectInspectorEx "
expect "^inspector .*: 40 rows$"
# The rows in order, children indented under their parent.
rows=$(echo "$out" | sed -n '/^inspector /,/^png:/p' | sed '1d;$d' | sed 's/ ".*//')
want='  СлойЗаявок
  $Layer.Номер
  $Layer.Состояние
  $Layer.Организация
  $Layer.Дата
    $Layer.Дата.Ограничение
  $Layer.Сумма
    $Layer.Сумма.Ограничение
  ВидЗаявки
    ВидЗаявки.Плановая
    ВидЗаявки.Срочная
    ВидЗаявки.Обычная
  ТолькоСвои
  Порядок
  ИННОрганизации
  СтрокиЗаявок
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
      $Строки.Примечание.Ограничение
  СостояниеДокумента
  $Version.ВерсияДанных
  $GroupClause
    $GroupClause.Дата
    $GroupClause.Номер
    $GroupClause.Организация
    $GroupClause.Состояние
    $GroupClause.Строки
    $GroupClause.Сумма
  $BudgetClsFilter
    $BudgetClsField.Количество
      $BudgetClsField.Количество.Ограничение'
[ "$rows" = "$want" ] || fail "rows: $rows"
expect '^    \$Layer\.Сумма\.Ограничение "Тип ограничения" = "=" shows "Равно"$'
expect '^    ВидЗаявки\.Срочная "Срочная" = "2" check 0$'
expect '^  ТолькоСвои "Только свои заявки" = "" check 0$'
expect '^  \$Layer\.Организация "Организация" = "10102"$'
# The layer parameters hold the layer's identifier and show its name.
expect '^  СлойЗаявок "Слой заявок" = "1100" shows "Бюджетные заявки"$'
expect '^  СтрокиЗаявок "Строки заявок" = "1110" shows "Строки бюджетной заявки"$'
# The group parameter and the input form's parameter with their rows.
expect '^  \$GroupClause "Группировка" = ""$'
expect '^  \$BudgetClsFilter "Бюджетная классификация" = ""$'
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the screen looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

# Without --layer the screen is the same; an unknown layer is one line.
out=$(show --tree) || fail "show without a layer exited $?"
expect "^inspector .*: 40 rows$"
err=$(show --layer Нет.Слоя --tree 2>&1 >/dev/null); rc=$?
[ "$rc" -ne 0 ] || fail "an unknown layer was accepted"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "the error is not one line: $err"
echo PASS
