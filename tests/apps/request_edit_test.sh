#!/bin/sh
# A controlled handbook edited inside a change request through the host
# program ("edit ALIAS --request ACC,NUM"): a new request's header is made,
# a change is saved as change records while the handbook's table stays as
# it was, the request is reopened and the change taken back (--undo) and
# saved again; a new record and a requested deletion; the key of a stored
# record stays; a decided request (№ 5, accepted) takes no change, no new
# record and no deletion; bad input is refused as misuse.
# Usage: request_edit_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/request-edit-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1 in: $out"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
v() { "$vantor" --db "$db" --user ivanov "$@"; }

# Edit inside request 6 (no account): the header is made, the change saved.
out=$(v edit НСИ.ТипыУчреждений --request ,6 --where Код=10 --set Наименование=Казённое 2>&1) ||
  fail "edit in a request exited $?: $out"
expect "^request: ,6$"
expect "^saved rows: 1$"
out=$(v open НСИ.Заявки.Заголовок --where НомерЗаявки=6 --fields НомерЗаявки,АлиасСлоя) || fail "open headers exited $?"
expect "^6 +НСИ\.ТипыУчреждений$"
# The handbook's table stays as it was; the change is the request's.
out=$(v open НСИ.ТипыУчреждений --where Код=10 --fields Код,Наименование) || fail "open handbook exited $?"
expect "^10 +Казённое учреждение$"
# (request 4 of the demo holds 40, 20 and 30 of the same handbook)
out=$(v open НСИ.Заявки.Изменения --where Алиас=НСИ.ТипыУчреждений --fields НатуральныйКлюч,СтатусИД,НомерЗаявки) ||
  fail "open changes exited $?"
expect "^rows: 4$"
expect "^10 +2 *$"
out=$(v open НСИ.Заявки.Изменения --where НатуральныйКлюч=10 --fields НатуральныйКлюч,Детализация) ||
  fail "open changes exited $?"
expect "Наименование +Казённое +Казённое учреждение"

# Reopened: a new record and a requested deletion join the request.
out=$(v edit НСИ.ТипыУчреждений --request ,6 --new --set Код=50 --set Наименование=Фонд 2>&1) ||
  fail "new record in a request exited $?: $out"
expect "^new records: 1$"
out=$(v edit НСИ.ТипыУчреждений --request ,6 --where Код=20 --delete 2>&1) || fail "deletion exited $?: $out"
expect "^deleted rows: 1$"
out=$(v open НСИ.Заявки.Изменения --where Алиас=НСИ.ТипыУчреждений --fields НатуральныйКлюч,СтатусИД,НомерЗаявки) ||
  fail "open exited $?"
expect "^rows: 6$"
expect "^50 +3 *$"
expect "^20 +1 *$"
out=$(v open НСИ.ТипыУчреждений --fields Код) || fail "open handbook exited $?"
expect "^rows: 3$"

# The key of a stored record stays.
out=$(v edit НСИ.ТипыУчреждений --request ,6 --where Код=30 --set Код=31 2>&1)
[ $? -eq 1 ] || fail "a stored key was changed: $out"
expect "Код"

# Undo: the change of 10 is taken back and its change record goes at the save.
out=$(v edit НСИ.ТипыУчреждений --request ,6 --where Код=10 --undo 2>&1) || fail "undo exited $?: $out"
expect "^undone rows: 1$"
out=$(v open НСИ.Заявки.Изменения --where Алиас=НСИ.ТипыУчреждений --fields НатуральныйКлюч,СтатусИД,НомерЗаявки) ||
  fail "open exited $?"
expect "^rows: 5$"
refuse "^10 "
# A decided request takes nothing.
for args in "--where Код=10 --set Наименование=X" "--new --set Код=60 --set Наименование=Y" "--where Код=10 --delete"; do
  # shellcheck disable=SC2086
  out=$(v edit НСИ.ТипыУчреждений --request ,5 $args 2>&1)
  [ $? -eq 1 ] || fail "the decided request took: $args: $out"
  [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "a refusal of more than one line: $out"
done
out=$(v open НСИ.Заявки.Изменения --where Алиас=НСИ.ТипыУчреждений --fields НатуральныйКлюч) || fail "open exited $?"
expect "^rows: 5$"

# Misuse.
for args in "--request x,6 --where Код=10 --set Наименование=X" "--request ,0 --where Код=10 --set Наименование=X" \
  "--request ,6 --where Код=10 --undo --set Наименование=X" "--where Код=10 --undo" \
  "--request ,6 --where Код=10 --undo --delete"; do
  # shellcheck disable=SC2086
  out=$(v edit НСИ.ТипыУчреждений $args 2>&1)
  [ $? -eq 2 ] || fail "misuse not refused: $args: $out"
done
# A request of another handbook is refused; a hostile value is a value.
out=$(v edit НСИ.ГосПрограммы --request ,4 --where Код=01 --set Наименование=X 2>&1)
[ $? -eq 1 ] || fail "request 4 edited another handbook"
out=$(v edit НСИ.ТипыУчреждений --request ,6 --where "Код=x' or '1'='1" --set Наименование=X 2>&1)
[ $? -eq 1 ] || fail "a hostile --where matched"
expect "no row"
# The request's editor on screen: the header's grid over the tabs of its
# details, "Справочник под заявкой" among them; the picture is not blank.
png="$dir/request-edit-$$.png"
out=$(QT_QPA_PLATFORM=offscreen v show layer --layer НСИ.Заявки.Заголовок --where НомерЗаявки=4 --png "$png" 2>&1) ||
  fail "show of the request editor exited $?: $out"
colours "the request editor"
echo PASS
