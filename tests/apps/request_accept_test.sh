#!/bin/sh
# The administrator's comparison and acceptance of change requests through
# the host program: request № 8717 is written through the editor road, the
# comparison of the handbook's requests is shown ("show requests-compare"),
# then requests № 4 and № 8717 are accepted ("edit ALIAS --request ...
# --accept"): the handbook's table holds the accepted values and every
# applied record is linked to its change record; bad input is refused.
# Usage: request_accept_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/request-accept-test-$$.fdb"
png="$dir/request-accept-$$.png"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1 in: $out"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1 in: $out"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
v() { "$vantor" --db "$db" --user ivanov "$@"; }

# A second request on the types of institutions, beside the demo's № 4.
out=$(v edit НСИ.ТипыУчреждений --request ,8717 --where Код=10 --set Наименование=Казённое 2>&1) ||
  fail "edit in a request exited $?: $out"
expect "^saved rows: 1$"

# The comparison of № 4 and № 8717 on screen: one row per change, the
# picture not blank.
out=$(QT_QPA_PLATFORM=offscreen v show requests-compare --layer НСИ.Заявки.Заголовок --where АлиасСлоя=НСИ.ТипыУчреждений \
  --png "$png" 2>&1) || fail "show of the comparison exited $?: $out"
# (undecided changes are unmarked)
expect "^row: 10 kind 1 request 8717 status 2 choice 0$"
expect "^row: 40 kind 1 request 4 status 3 choice 0$"
expect "^row: 20 kind 1 request 4 status 2 choice 0$"
colours "the comparison"

# The administrator's screen by name: the same rows in its grid, the tree
# column of competing versions first, the mark editable, coloured.
out=$(QT_QPA_PLATFORM=offscreen v show НСИ.Заявки.Администратор.Сравнение --layer НСИ.Заявки.Заголовок \
  --where АлиасСлоя=НСИ.ТипыУчреждений --png "$png" --tree 2>&1) || fail "show of the screen exited $?: $out"
expect "^grid grid: [0-9]+ columns, 4 rows$"
expect "widths: _AutoGroupDataNote=35, Выбор=[0-9]+, FacialAccClsAdm="
expect "\| Казённое учреждение \|"
colours "the administrator's screen"

# Nothing is written by the comparison.
out=$(v open НСИ.ТипыУчреждений --fields Код,Наименование) || fail "open exited $?"
expect "^rows: 3$"
expect "^10 +Казённое учреждение$"

# Acceptance.
out=$(v edit НСИ.ТипыУчреждений --request ,4 --request ,8717 --accept 2>&1) || fail "accept exited $?: $out"
expect "^requests: 2$"
expect "^accepted rows: 4$"
out=$(v open НСИ.ТипыУчреждений --fields Код,Наименование,NaturalKey) || fail "open exited $?"
expect "^rows: 3$"
expect "^10 +Казённое +10$"
expect "^20 +Бюджетное учреждение +20$"
expect "^40 +Унитарное предприятие +40$"
refuse "^30 "
# The decisions reached the stored change records.
out=$(v open НСИ.Заявки.Изменения --where Алиас=НСИ.ТипыУчреждений --fields НатуральныйКлюч,Состояние,НомерЗаявки) ||
  fail "open of the change records exited $?"
expect "^10 +1 *$"
expect "^40 +1 +4$"
expect "^30 +1 +4$"
out=$(v open НСИ.ТипыУчреждений --where Код=40 --record-links) || fail "open links exited $?"
expect "/НСИ\.ТипыУчреждений -> 8678121/НСИ\.Заявки\.Изменения type 4"
out=$(v open НСИ.ТипыУчреждений --where Код=20 --record-links) || fail "open links exited $?"
expect "-> 8678122/НСИ\.Заявки\.Изменения type 4"
# Accepting again changes nothing and links nothing twice.
out=$(v edit НСИ.ТипыУчреждений --request ,4 --accept 2>&1) || fail "second accept exited $?: $out"
out=$(v open НСИ.ТипыУчреждений --where Код=20 --record-links) || fail "open links exited $?"
[ "$(echo "$out" | grep -c 'type 4')" -eq 1 ] || fail "a second link: $out"

# Misuse and refusals.
for args in "--accept" "--request ,4 --request ,8717" "--request ,4 --accept --set Наименование=X" \
  "--request ,4 --accept --where Код=10" "--request x,4 --accept"; do
  # shellcheck disable=SC2086
  out=$(v edit НСИ.ТипыУчреждений $args 2>&1)
  [ $? -eq 2 ] || fail "misuse not refused: $args: $out"
done
out=$(v edit НСИ.ТипыУчреждений --request ,4 --request 2000000,1 --accept 2>&1)
[ $? -eq 1 ] || fail "requests of two handbooks were accepted: $out"
expect "Необходимо выбрать заявки для одного слоя"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "a refusal of more than one line: $out"
out=$(v edit НСИ.ТипыУчреждений --request ,999 --accept 2>&1)
[ $? -eq 1 ] || fail "an unknown request was accepted: $out"
expect "не найдена"
out=$(v show requests-compare --layer НСИ.ТипыУчреждений 2>&1)
[ $? -eq 2 ] || fail "show requests-compare over another layer: $out"
echo PASS
