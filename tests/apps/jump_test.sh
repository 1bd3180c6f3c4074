#!/bin/sh
# Document workflows: "jump" makes an action of the demo scheme
# "Демо.СогласованиеЗаявок" for the requests found, saves DocStateRef and
# prints each request's state before and after; documents without a state
# first get the start state; a request the action cannot move keeps its
# state with the reason and fails the job (the moves made are saved); a
# layer the scheme is not bound to is refused with its tables unchanged;
# unknown schemes, actions and fields and hostile values are one-line
# errors that change nothing; malformed commands are usage errors.
# Usage: jump_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/jump-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
keys="$dir/jump-keys-$$"
mkdir -p "$keys"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"; rm -rf "$keys"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
scheme=Демо.СогласованиеЗаявок
send="Отправить на рассмотрение"
draft=8890201
review=8890202
approved=8890203

. "$(dirname "$0")/demo_db_copy.sh"
. "$(dirname "$0")/sign_keys.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
demo_requests_approvable "$db" || fail "the requests' programmes not changed"
# The demo scheme signs a request when it is sent and verifies the
# signature on approval: every user signs with the test key.
sign_keys "$db" "$keys"
jump() { "$vantor" --db "$db" jump Бюджет.Заявки --scheme "$scheme" "$@"; }
# The numbers of the requests in a state, read back from the database.
in_state() {
  "$vantor" --db "$db" open Бюджет.Заявки --where "DocStateRef=$1" | sed -n 's/^\(З-[0-9]*\) .*/\1/p' | tr '\n' ' '
}

# A request without a state gets the start state only.
out=$(jump --action "$send" --where Номер=З-001) || fail "first jump exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layer: Бюджет\.Заявки$"
expect "^scheme: Демо\.СогласованиеЗаявок$"
expect "^action: Отправить на рассмотрение$"
expect "^documents: 1$"
expect "^  Номер=З-001: - -> Черновик \(start state\)$"
expect "^moved: 0, start states given: 1, not moved: 0$"
[ "$(in_state $draft)" = "З-001 " ] || fail "start state not saved: $(in_state $draft)"

# jump_not_moved TEXT ARGS...: the job exits 1 with TEXT on its one error
# line; its lines go to $out.
jump_not_moved() {
  text=$1
  shift
  out=$(jump "$@" 2>"$dir/jump-err-$$")
  rc=$?
  err=$(cat "$dir/jump-err-$$")
  rm -f "$dir/jump-err-$$"
  echo "$out"
  [ $rc -eq 1 ] || fail "'$*' exited $rc with a document not moved"
  [ "$err" = "vantor: $text" ] || fail "'$*': $err"
}

# Every request: one without a state holds the others back for this run.
jump_not_moved "1 document not moved" --action "$send" --all
expect "^documents: 2$"
expect "^  Номер=З-001: Черновик -> Черновик, not moved: start states were given first$"
expect "^  Номер=З-002: - -> Черновик \(start state\)$"

# Both drafts are sent; the action's name in other letter case.
out=$(jump --action "ОТПРАВИТЬ НА РАССМОТРЕНИЕ" --all) || fail "third jump exited $?"
echo "$out"
expect "^  Номер=З-001: Черновик -> На рассмотрении$"
expect "^  Номер=З-002: Черновик -> На рассмотрении$"
expect "^moved: 2, start states given: 0, not moved: 0$"
# A state is named by its name as well as by its code.
[ "$(in_state "На рассмотрении")" = "З-001 З-002 " ] || fail "review not saved: $(in_state $review)"

# No jump of the action leaves the state.
jump_not_moved "1 document not moved" --action "$send" --where Номер=З-002
expect "^  Номер=З-002: На рассмотрении -> На рассмотрении, not moved: Не доступен ни один переход$"
expect "^moved: 0, start states given: 0, not moved: 1$"

out=$(jump --action Утвердить --where Номер=З-002) || fail "approval exited $?"
expect "^  Номер=З-002: На рассмотрении -> Утверждён$"
[ "$(in_state утверждён)" = "З-002 " ] || fail "approval not saved: $(in_state $approved)"
[ "$(in_state $review)" = "З-001 " ] || fail "the other request moved: $(in_state $review)"

# Nothing found: nothing to do.
out=$(jump --action Утвердить --where Номер=З-999) || fail "empty jump exited $?"
expect "^documents: 0$"

# A layer the scheme is not bound to: refused, no state written.
before=$("$vantor" --db "$db" open Демо.Сметы) || fail "open of the estimates exited $?"
err=$("$vantor" --db "$db" jump Демо.Сметы --scheme "$scheme" --action "$send" --all 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a jump on the estimates was not refused: $err"
[ "$err" = "vantor: слой Демо.Сметы не следует схеме состояний $scheme" ] || fail "estimates: $err"
[ "$("$vantor" --db "$db" open Демо.Сметы)" = "$before" ] || fail "the estimates changed"
[ -z "$("$vantor" --db "$db" open Демо.Сметы --where DocStateRef=$draft | grep '^rows: [1-9]')" ] ||
  fail "an estimate got a state"

# Errors: one line, exit 1, nothing changed.
check_error() {
  expected=$1
  shift
  err=$("$vantor" --db "$db" jump "$@" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 1 ] || fail "'$*' exited $rc"
  [ "$err" = "vantor: $expected" ] || fail "'$*': $err"
}
check_error "Схема состояний под названием Нет.Схемы отсутствует" Бюджет.Заявки --scheme Нет.Схемы --action Утвердить --all
check_error "Схема состояний под названием x' or '1'='1 отсутствует" Бюджет.Заявки --scheme "x' or '1'='1" --action Утвердить --all
check_error "Действие Назад отсутствует в схеме состояний $scheme" Бюджет.Заявки --scheme "$scheme" --action Назад --all
check_error "в слое Бюджет.Заявки нет поля Нет; поля слоя: Номер, Дата, Организация, Состояние, Сумма (Сумма, руб.)" \
  Бюджет.Заявки --scheme "$scheme" --action Утвердить --where Нет=1
out=$(jump --action Утвердить --where "Номер=З-001'; DELETE FROM LayerData; --") || fail "hostile value exited $?"
expect "^documents: 0$"
[ "$(in_state $review)" = "З-001 " ] || fail "states changed: $(in_state $review)"
[ "$(in_state $approved)" = "З-002 " ] || fail "states changed: $(in_state $approved)"

# Another edition than the database's is refused; the database's moves.
"$vantor" --edition server --db "$db" jump Бюджет.Заявки --scheme "$scheme" --action Утвердить --where Номер=З-001 \
  >/dev/null 2>&1
[ $? -eq 2 ] || fail "the server edition was not refused"
out=$(jump --action Утвердить --where Номер=З-001) || fail "approval exited $?"
expect "^  Номер=З-001: На рассмотрении -> Утверждён$"
[ "$(in_state $approved)" = "З-001 З-002 " ] || fail "approval not saved: $(in_state $approved)"

# Every row only when asked for; --where and --all not both.
err=$("$vantor" --db "$db" jump Бюджет.Заявки --scheme "$scheme" --action Утвердить 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "jump without --where or --all: $err"
echo "$err" | grep -q "^vantor: jump without --where would move every row" || fail "no --all: $err"
err=$("$vantor" --db "$db" jump Бюджет.Заявки --scheme "$scheme" --action Утвердить --all --where Номер=З-001 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "jump with --where and --all: $err"

# Malformed commands.
for args in "jump" "jump Бюджет.Заявки --action Утвердить" "jump Бюджет.Заявки --scheme $scheme" "jump a b --scheme $scheme --action Утвердить"; do
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" $args 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 2 ] || fail "'$args' exited $rc"
  echo "$err" | grep -q "^vantor: jump needs" || fail "'$args': $err"
done
err=$("$vantor" --db "$db" open Бюджет.Заявки --scheme "$scheme" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "open took --scheme: $err"
err=$(VANTOR_DB= "$vantor" jump Бюджет.Заявки --scheme "$scheme" --action Утвердить 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "jump without a database: $err"
# The list: each scheme with its layers, states and actions; a layer alias
# (or part of one) keeps the schemes of those layers.
out=$("$vantor" --db "$db" jump --list Заявки) || fail "jump --list exited $?"
echo "$out"
expect "^scheme: Демо\.СогласованиеЗаявок$"
expect "^  layers: .*Бюджет\.Заявки"
expect "^  states: .*Черновик \([0-9]+\)"
expect "^  action: Отправить на рассмотрение \(Черновик -> [^)]+\)$"
out=$("$vantor" --db "$db" jump --list Нет.ТакогоСлоя) || fail "jump --list of no layer exited $?"
[ "$out" = "no workflow scheme for Нет.ТакогоСлоя" ] || fail "jump --list of no layer: $out"
"$vantor" --db "$db" jump --list --scheme "$scheme" 2>/dev/null; [ $? -eq 2 ] || fail "jump --list --scheme accepted"
"$vantor" jump --help | grep -q "^Usage: vantor --db PATH jump ALIAS " || fail "jump --help has no usage"
"$vantor" jump --help | grep -q "^  --scheme NAME " || fail "--scheme missing from jump --help"

# Rights and history on a fresh copy: the user's rights on each jump (the
# economists send, the administrators and sidorova approve, only sidorova
# rejects a request of this layer) refuse the others; every jump made
# leaves a history row saved with the requests.
db2="$dir/jump-rights-$$.fdb"
rm -f "$db2"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$db2" "${db2%.fdb}.second.fdb" "${db2%.fdb}.sign.fdb"; rm -rf "$keys"' EXIT
demo_db_copy "$db2" || fail "no second copy of the demo database"
demo_requests_approvable "$db2" || fail "the requests' programmes not changed"
sign_keys "$db2" "$keys"
ujump() { user=$1; shift; "$vantor" --db "$db2" --user "$user" jump Бюджет.Заявки --scheme "$scheme" "$@"; }
history() { "$vantor" --db "$db2" open Платформа.Состояния.ИсторияПереходов; }
"$vantor" --db "$db2" jump Бюджет.Заявки --scheme "$scheme" --action "$send" --all >/dev/null || fail "start states exited $?"
# ivanov sends З-002 (his group of economists sees the requests in state
# 1) and approves it; petrov may not approve it (refused before any save);
# ivanov, an administrator, rejects requests in general but not in this
# layer, whose own rows for the rejection let only sidorova do it.
out=$(ujump ivanov --action "$send" --where Номер=З-002) || fail "ivanov's sending exited $?"
expect "^  Номер=З-002: Черновик -> На рассмотрении$"
out=$(history) || fail "history open exited $?"
echo "$out"
echo "$out" | grep -q "З-002.*Черновик.*На рассмотрении.*ivanov" || fail "no history row of the sending"
out=$(ujump petrov --action Утвердить --where Номер=З-002 2>/dev/null)
[ $? -eq 1 ] || fail "petrov approved"
expect "^  Номер=З-002: На рассмотрении -> На рассмотрении, not moved: Не доступен ни один переход$"
out=$(ujump ivanov --action Отклонение --where Номер=З-002 2>/dev/null)
[ $? -eq 1 ] || fail "ivanov rejected a request of the layer"
expect "^  Номер=З-002: На рассмотрении -> На рассмотрении, not moved: Не доступен ни один переход$"
out=$(ujump ivanov --action Утвердить --where Номер=З-002) || fail "ivanov's approval exited $?"
expect "^  Номер=З-002: На рассмотрении -> Утверждён$"
out=$(history) || fail "history open exited $?"
echo "$out"
echo "$out" | grep -q "З-002.*На рассмотрении.*Утверждён.*ivanov" || fail "no history row of the approval"
[ "$(echo "$out" | grep -c 'Демо\.СогласованиеЗаявок')" = 2 ] || fail "refused jumps left history rows"
echo PASS
