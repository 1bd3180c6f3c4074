#!/bin/sh
# The checks the demo scheme "Демо.СогласованиеЗаявок" connects to its jumps
# refuse a move on every road that moves requests, each with its one-line
# reason, and lose nothing: a request whose lines refer to a programme not
# yet approved is not approved (the demo's programmes 2 and 3 are not), a
# request without its reason is not rejected, a request whose state field
# its lock schema locks does not move at all. The request keeps its state
# and no history row is written; once the cause is met the same jump passes.
# Usage: jump_checks_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
cfg=$3
db="$dir/jump-checks-test-$$.fdb"
keys="$dir/jump-checks-keys-$$"
mkdir -p "$dir" "$keys"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"; rm -rf "$keys"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
scheme=Демо.СогласованиеЗаявок

. "$(dirname "$0")/demo_db_copy.sh"
. "$(dirname "$0")/sign_keys.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
# The sending signs the request and the approval verifies it: the test key.
sign_keys "$db" "$keys"
sql() { isql-fb -q -ch UTF8 -user SYSDBA "$db" >/dev/null || fail "isql exited $?"; }
jump() { "$vantor" --db "$db" jump Бюджет.Заявки --scheme "$scheme" "$@"; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
requests() { "$vantor" --db "$db" open Бюджет.Заявки --fields Номер,DocStateRef,RejectCause || fail "open exited $?"; }
moves() { "$vantor" --db "$db" open Платформа.Состояния.ИсторияПереходов | grep -c "$scheme"; }
# refused TEXT ARGS...: the jump exits 1 with TEXT as its one error line and
# changes no request and no history; its lines go to $out.
refused() {
  text=$1
  shift
  before=$(requests)
  history=$(moves)
  out=$(jump "$@" 2>"$dir/jump-checks-err-$$")
  rc=$?
  err=$(cat "$dir/jump-checks-err-$$")
  rm -f "$dir/jump-checks-err-$$"
  echo "$out"
  [ $rc -eq 1 ] || fail "'$*' exited $rc"
  [ "$err" = "vantor: $text" ] || fail "'$*': $err"
  [ "$(requests)" = "$before" ] || fail "'$*' changed the requests: $(requests)"
  [ "$(moves)" = "$history" ] || fail "'$*' wrote a history row"
}

jump --action "Отправить на рассмотрение" --all >/dev/null || fail "start states exited $?"
out=$(jump --action "Отправить на рассмотрение" --all) || fail "the sending exited $?"
expect "^moved: 2, start states given: 0, not moved: 0$"

# Approval: each request names the programme that holds it back.
unapproved="not moved: В слое: НСИ\.Программы не утверждена запись с натуральным ключом:"
refused "2 documents not moved" --action Утвердить --all
expect "^  Номер=З-001: На рассмотрении -> На рассмотрении, $unapproved 2$"
expect "^  Номер=З-002: На рассмотрении -> На рассмотрении, $unapproved 3$"
expect "^moved: 0, start states given: 0, not moved: 2$"
# The same on the script road: the macro's action leaves the request.
out=$("$vantor" --db "$db" --config "$cfg" run-script '%root%\Сценарии\Согласование' Действие=Утвердить --save \
  --layer Бюджет.Заявки --where Номер=З-001) || fail "the script's approval exited $?"
echo "$out" | grep -q "^Стало = На рассмотрении$" || fail "the script approved: $out"
[ "$(moves)" = 2 ] || fail "the script's refused approval wrote a history row"

# Rejection without a reason.
refused "1 document not moved" --action Отклонение --where Номер=З-002
expect "^  Номер=З-002: На рассмотрении -> На рассмотрении, not moved: В документе: Номер=З-002 не проставлено значение в поле: Причина отклонения$"

# A layer whose fields may not be changed (read-only in its description)
# locks the state field too: no jump moves its requests, with the state
# check's own reason.
printf "update Vozadi set ReadOnly = 1 where ID = 1100;\ncommit;\n" | sql
refused "1 document not moved" --action Утвердить --where Номер=З-001
expect "^  Номер=З-001: На рассмотрении -> На рассмотрении, not moved: В документе: Номер=З-001 заблокирована возможность смены состояний \(поле DocStateRef\)"
printf "update Vozadi set ReadOnly = 0 where ID = 1100;\ncommit;\n" | sql

# The causes met: the programme approved, the reason given by ivanov, who
# may approve (the lock of a request under review leaves the reason free).
printf "update LayerData set AcceptDate = '2024-05-01' where ID = 8230102;\ncommit;\n" | sql
out=$(jump --action Утвердить --where Номер=З-001) || fail "the approval exited $?"
expect "^  Номер=З-001: На рассмотрении -> Утверждён$"
out=$("$vantor" --db "$db" --user ivanov edit Бюджет.Заявки --where Номер=З-002 --set "RejectCause=Нет средств") ||
  fail "the reason of ivanov, an approver, not saved"
out=$(jump --action Отклонение --where Номер=З-002) || fail "the rejection exited $?"
expect "^  Номер=З-002: На рассмотрении -> Отклонён$"
out=$(requests)
echo "$out"
expect "^З-001 +8890203"
expect "^З-002 +8890204 +Нет средств$"
[ "$(moves)" = 4 ] || fail "history rows: $(moves)"
echo PASS
