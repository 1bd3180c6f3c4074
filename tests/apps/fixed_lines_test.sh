#!/bin/sh
# A fixed-line layer through the host program: calc shows the saved line
# and the lines its take-from formula inserts (IDs not above 0); edit saves
# a touched unsaved line as a new record with an identifier of its own and
# the current user as its owner; a line is never inserted by hand; a saved
# line is never deleted, an unsaved one may be. run-script evaluates a
# formula over layers and prints the number.
# Usage: fixed_lines_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/fixed-lines-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }
layer=Демо.ФиксированныеСтроки

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# A formula over layers: the number the temporary calculated layer gives;
# without keys the whole source makes one row, its field's aggregate (sum).
for c in 'ВзятьИз("НСИ.ВидыРасходов","Код","",да)|15' 'ВзятьИз("Бюджет.Заявки.Строки","Сумма","",да)|192000'; do
  out=$("$vantor" --db "$db" run-script Платформа.Слои.ВычислитьФормулу "Значение=${c%%|*}") ||
    fail "formula ${c%%|*} exited $?"
  expect "^Результат = ${c#*|}$"
done

# The saved line and one line per kind of expenses, not saved yet.
out=$("$vantor" --db "$db" calc $layer) || fail "calc exited $?"
expect "^8740101 +1 +Оплата труда +1 000\.00$"
expect "^-1 +2 +Начисления на выплаты по оплате труда *$"
expect "^-2 +3 +Услуги связи *$"
expect "^-4 +5 +Приобретение основных средств *$"
expect "^rows: 5$"
# open forms the lines as the screen does (edit finds them too); --raw
# shows the saved line only.
out=$("$vantor" --db "$db" open $layer) || fail "open exited $?"
expect "^3 +Услуги связи *$"
expect "^rows: 5$"
out=$("$vantor" --db "$db" open $layer --raw) || fail "open --raw exited $?"
expect "^rows: 1$"

# A touched unsaved line is saved as a new record.
out=$("$vantor" --db "$db" --user ivanov edit $layer --where Код=3 --set Сумма=250) || fail "edit exited $?"
expect "^saved rows: 1$"
out=$("$vantor" --db "$db" calc $layer) || fail "calc after edit exited $?"
expect "^1[0-9]{7} +3 +Услуги связи +250\.00$"
expect "^-1 +2 "
expect "^-2 +4 "
refuse "^-4 "
expect "^rows: 5$"
out=$("$vantor" --db "$db" open $layer --raw) || fail "open after edit exited $?"
expect "^3 +Услуги связи +250\.00$"
expect "^rows: 2$"

# Inserting by hand is refused; a saved line may not be deleted, an
# unsaved one may (the next calculation brings it back).
out=$("$vantor" --db "$db" edit $layer --new --set Код=9 --set Сумма=1 2>&1)
[ $? -eq 1 ] || fail "insert into a fixed-line layer accepted"
expect "^vantor: в слой Демо\.ФиксированныеСтроки добавлять записи нельзя$"
for code in 1 3; do
  out=$("$vantor" --db "$db" edit $layer --delete --where Код=$code 2>&1)
  [ $? -eq 1 ] || fail "saved line $code deleted"
  expect "удалять нельзя"
done
out=$("$vantor" --db "$db" edit $layer --delete --where Код=4) || fail "delete of an unsaved line exited $?"
expect "^deleted rows: 1$"
out=$("$vantor" --db "$db" open $layer --raw) || fail "open after delete exited $?"
expect "^rows: 2$"
out=$("$vantor" --db "$db" edit $layer --delete --set Сумма=1 --where Код=4 2>&1)
[ $? -eq 2 ] || fail "--delete with --set accepted"
out=$("$vantor" --db "$db" edit $layer --delete 2>&1)
[ $? -eq 2 ] || fail "--delete without --where accepted"
out=$("$vantor" --db "$db" open $layer --delete 2>&1)
[ $? -eq 2 ] || fail "--delete outside edit accepted"
# Another layer deletes as before.
out=$("$vantor" --db "$db" edit Бюджет.Заявки.Строки --delete --where Примечание=Компьютеры) || fail "plain delete exited $?"
expect "^deleted rows: 1$"

out=$("$vantor" --db "$db" run-script Платформа.Слои.ВычислитьФормулу 'Значение=НетПоля + 1' 2>&1)
[ $? -eq 1 ] || fail "a formula with an unknown field did not exit 1"
expect "^vantor: .*Result"
out=$("$vantor" --db "$db" run-script Платформа.Слои.СоздатьСлой 2>&1)
[ $? -eq 1 ] || fail "СоздатьСлой without an identifier did not exit 1"
expect "TLayerConstructorController\.Perform : Не задан идентификатор слоя"
out=$("$vantor" --db "$db" run-script Платформа.Слои.СоздатьСлой Идентификатор=1000) || fail "СоздатьСлой exited $?"
expect "^Слой = <layer НСИ\.ВидыРасходов"

out=$("$vantor" edit --help)
expect "--delete +delete the rows found"

echo PASS
