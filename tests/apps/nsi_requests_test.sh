#!/bin/sh
# Change requests of the controlled handbooks through the host program: the
# requests with their change records and the handbook under each ("open
# НСИ.Заявки.Заголовок"), the change records of one handbook with their
# changed fields ("open НСИ.Заявки.Изменения --where Алиас=ALIAS"), the
# personal-account rights of the user on both roads (sidorova sees only the
# request without an account), the right to change them (she may not, an
# economist may), and a hostile --where value that finds nothing.
# Usage: nsi_requests_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/nsi-requests-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" --user ivanov open НСИ.Заявки.Заголовок --fields НомерЗаявки,АлиасСлоя,Изменения) ||
  fail "open of the requests exited $?"
expect "^1 +НСИ\.ГосПрограммы$"
expect "^2 +НСИ\.ГосПрограммы$"
expect "^8672130 +НСИ\.ГосПрограммы\.Мероприятия +01\.3 +01 +НСИ\.ГосПрограммы +0705,01\.3 +3 "
expect "^8672131 +НСИ\.ГосПрограммы +03 +1 +0 +Программа завершена +2 +03$"

out=$("$vantor" --db "$db" --user ivanov open НСИ.Заявки.Изменения --where Алиас=НСИ.ГосПрограммы \
  --fields НатуральныйКлюч,СтатусИД,Детализация) || fail "open of the change records exited $?"
expect "^rows: 3$"
expect "^8672140 +Наименование +Развитие здравоохранения и спорта +Развитие здравоохранения +2 "
expect "^8672143 +Код +03 +1 "

# Personal accounts: sidorova's rights reach the records without an account.
out=$("$vantor" --db "$db" --user sidorova open НСИ.Заявки.Изменения --where Алиас=НСИ.ГосПрограммы \
  --fields НатуральныйКлюч,СтатусИД) || fail "open as sidorova exited $?"
expect "^rows: 1$"
expect "^03 +1$"
refuse "^02 "

# Changing a request: refused to sidorova, saved for an economist.
out=$("$vantor" --db "$db" --user sidorova edit НСИ.Заявки.Изменения --where НатуральныйКлюч=03 \
  --set ПримечаниеАдминистратора=Отклонить 2>&1)
[ $? -eq 1 ] || fail "sidorova changed a request"
expect "^vantor: Нет прав на изменение данных слоя НСИ\.Заявки\.Изменения$"
out=$("$vantor" --db "$db" --user ivanov edit НСИ.Заявки.Изменения --where НатуральныйКлюч=03 \
  --set ПримечаниеАдминистратора=Отклонить) || fail "the economist's edit exited $?"
expect "^saved rows: 1$"

# A value is a parameter, never SQL.
out=$("$vantor" --db "$db" --user ivanov open НСИ.Заявки.Изменения --where "Алиас=x' or '1'='1" --fields Алиас) ||
  fail "a hostile --where exited $?"
expect "^rows: 0$"
echo PASS
