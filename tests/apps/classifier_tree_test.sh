#!/bin/sh
# References between records through the host program, over the demo's
# classifier "Демо.Классификатор" (parents named by code) and the request
# lines: the positional codes of the tree (formed with the layer, and run by
# name), the referential-integrity check of the lines' unit reference and
# its log, and the cascade a parent's deletion starts (asked; No keeps
# everything, Yes clears the children's references).
# Usage: classifier_tree_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/classifier-tree-$$.fdb"
mkdir -p "$dir"
rm -f "$db" "$dir/classifier-tree-$$.second.fdb"
trap 'rm -f "$db" "$dir/classifier-tree-$$.second.fdb" "$dir/classifier-tree-err-$$"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# The codes of the tree, shown through their mask of four levels.
out=$("$vantor" --db "$db" open Демо.Классификатор) || fail "open exited $?"
echo "$out"
expect "^01 +Общегосударственные вопросы +1\.0\.0\.0$"
expect "^010401 +Руководство и управление +0104 +1\.2\.1\.0$"
expect "^0309 +Защита населения +03 +2\.1\.0\.0$"

out=$("$vantor" --db "$db" run-script Платформа.ГенерироватьПозиционныйКод --layer Демо.Классификатор) ||
  fail "run-script of the positional codes exited $?"
echo "$out"
expect "^Слой = <layer Демо.Классификатор, 6 rows>$"

# The integrity check: references that all resolve give no log; a unit code
# the handbook does not hold is reported, byte for byte, and nothing changes.
out=$("$vantor" --db "$db" run-script Платформа.Слои.ВыполнитьКонтрольСсылочнойЦелостности --layer Бюджет.Заявки.Строки) ||
  fail "the integrity check exited $?"
echo "$out" | grep -q "^Лог" && fail "a log for references that resolve"
"$vantor" --db "$db" edit Бюджет.Заявки.Строки --where ID=11103 --set КодЕдиницыУчета=999 >/dev/null ||
  fail "edit of the unit code exited $?"
out=$("$vantor" --db "$db" run-script Платформа.Слои.ВыполнитьКонтрольСсылочнойЦелостности --layer Бюджет.Заявки.Строки) ||
  fail "the integrity check exited $?"
log=$(echo "$out" | grep "^Лог = " | od -An -tx1 | tr -d ' \n')
want=$(printf 'Лог = [ID:11103]Нарушение ссылочной целостности: не найдена запись в слое "НСИ.ЕдиницыИзмерения": [Код = 999]\r\n' |
  od -An -tx1 | tr -d ' \n')
[ "$log" = "$want" ] || fail "the log: $(echo "$out" | grep '^Лог' | tr '\r' '|')"

# Deleting a parent: a batch run answers No, which keeps every record.
"$vantor" --db "$db" edit Демо.Классификатор --delete --where Код=0104 >/dev/null 2>"$dir/classifier-tree-err-$$" &&
  fail "the deletion of a referred record passed without an answer"
err=$(cat "$dir/classifier-tree-err-$$")
[ "$err" = "vantor: Существуют записи ссылающиеся на удаляемую запись!" ] || fail "refused deletion: $err"
out=$("$vantor" --db "$db" open Демо.Классификатор) || fail "open exited $?"
expect "^0104 +Функционирование правительства +01 +1\.2\.0\.0$"
expect "^rows: 6$"
# Yes clears the references of the children; the tree is numbered anew.
out=$("$vantor" --db "$db" edit Демо.Классификатор --delete --where Код=0104 --answer yes) ||
  fail "the deletion with yes exited $?"
expect "^deleted rows: 1$"
out=$("$vantor" --db "$db" open Демо.Классификатор) || fail "open exited $?"
echo "$out"
expect "^010401 +Руководство и управление +2\.0\.0$"
expect "^03 +Национальная безопасность +3\.0\.0$"
expect "^rows: 5$"
# A record nobody names goes without a question.
out=$("$vantor" --db "$db" edit Демо.Классификатор --delete --where Код=0309) || fail "plain deletion exited $?"
expect "^deleted rows: 1$"
echo PASS
