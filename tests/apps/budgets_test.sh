#!/bin/sh
# Multi-budget mode on a copy of the demo: the host answers the budget
# rights from the rows of "Платформа.Права.ПраваПользователейНаОбъекты",
# so the layers manager's budget list holds ivanov's two budgets and
# nobody else's; the project section offers ivanov those two in its menu
# and its button "Бюджет"; for a user without budgets its Init fails, the
# section shows "Ошибка инициализации интерфейса: " with the cause and goes
# on without its screen (exit 1, one line).
# Usage: budgets_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/budgets-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
"$vantor" --db "$db" edit Платформа.Свойства --where Ключ=Платформа.ВключитьМногобюджетность --set Значение=1 \
  >/dev/null || fail "switching multi-budget mode on exited $?"

# The layers manager's list: the budgets each user may work with.
budgets() {
  printf '@list = GetBudgetsList\n@d = @list.LayerData\n@d.RecordCount\n@d.First\n@d.FieldValue Name\n@d.Next\n@d.FieldValue Name\n' |
    "$vantor" --db "$db" --user "$1" call-script Vozadi.LayersMan -
}
out=$(budgets ivanov) || fail "ivanov's budget list exited $?"
echo "$out"
[ "$(echo "$out" | sed -n 1p)" = "2" ] || fail "ivanov should have two budgets: $out"
expect "^Бюджет города$"
expect "^Бюджет района$"
for user in petrov sidorova; do
  out=$(budgets $user 2>/dev/null)
  [ "$(echo "$out" | sed -n 1p)" = "0" ] || fail "$user should have no budget: $out"
done

# ivanov's section: the two budgets under "Текущий бюджет", the button
# named after the one chosen, the screen installed.
out=$("$vantor" --db "$db" --user ivanov show Демо.ЭкранАнкеты --tree) || fail "ivanov's screen exited $?"
echo "$out"
menu=$(echo "$out" | sed -n '/^menu bar:$/,$p' | sed -n '/menu "Текущий бюджет"/,/menu "-"/p')
[ "$(echo "$menu" | grep -c 'menu "Бюджет')" -eq 2 ] || fail "ivanov's budget menu: $menu"
echo "$menu" | grep -q 'menu "Бюджет города"' || fail "no city budget: $menu"
echo "$menu" | grep -q 'menu "Бюджет района"' || fail "no district budget: $menu"
echo "$menu" | grep -q 'Областной\|Консолидированный' && fail "a budget ivanov has no right on: $menu"
expect '^    TToolButton [^ ]* "Бюджет (города|района)"'
expect "^        TPanel [^ ]* \"\" alClient "

# petrov has no budget: the message, and the section without its screen.
out=$("$vantor" --db "$db" --user petrov show Демо.ЭкранАнкеты --tree 2>"$dir/budgets-err-$$")
rc=$?
err=$(cat "$dir/budgets-err-$$")
rm -f "$dir/budgets-err-$$"
echo "$out"
[ $rc -eq 1 ] || fail "petrov's screen exited $rc"
[ "$err" = "vantor: Ошибка инициализации интерфейса: Перечень бюджетов пуст для текущего пользователя!" ] ||
  fail "petrov's message: $err"
expect "^    TaxVizaZover axVizaZover "
expect "^      TPanel pVizaZover \"\" alClient "
echo "$out" | grep -q "^        TPanel " && fail "petrov's section holds a screen"
echo PASS
