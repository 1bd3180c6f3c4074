#!/bin/sh
# Digital signatures on the demo jumps: the scheme of the requests signs a
# request when it is sent for review and verifies its signature on approval;
# a rejection invalidates it. A user without signature parameters cannot
# send (the request stays, nothing is stored), nor can anyone while the
# signature database cannot be attached; with a key the jump signs,
# the signature is stored in the signature database beside the demo file and
# verifies on approval, the history keeps the check; a request changed
# behind the system's back fails its check and stays. Grid mode through
# run-script --grid prints one report row per examined signature; the
# recovery of the history's checks prints its lines. Keys and
# certificates are made by the openssl tool.
# Usage: jump_sign_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2/jump-sign-$$
mkdir -p "$dir"
db="$dir/demo.fdb"
sign="$dir/demo.sign.fdb"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
scheme=Демо.СогласованиеЗаявок
send="Отправить на рассмотрение"

. "$(dirname "$0")/demo_db_copy.sh"
. "$(dirname "$0")/sign_keys.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
demo_requests_approvable "$db" || fail "the requests' programmes not changed"
# jump USER ARGS...: USER "-" is the database's own user.
jump() {
  who=$1
  shift
  if [ "$who" = - ]; then "$vantor" --db "$db" jump Бюджет.Заявки --scheme "$scheme" "$@"
  else "$vantor" --db "$db" --user "$who" jump Бюджет.Заявки --scheme "$scheme" "$@"; fi
}
sql() { isql-fb -q -ch UTF8 -user SYSDBA "$1" || fail "isql exited $?"; }
# The signature rows: "FUID STATE FLAG", one a line.
rows() { echo "select FUID, State, Flag from SignDocRecords order by ID;" | sql "$sign" | awk 'NF == 3 && $1 ~ /^[0-9]+$/ {print $1, $2, $3}'; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

"$vantor" --db "$db" jump Бюджет.Заявки --scheme "$scheme" --action "$send" --all >/dev/null ||
  fail "start states exited $?"

# The signature database cannot be attached: the signing jump says so and
# moves nothing (the next case finds the request still a draft).
mv "$sign" "$sign.away"
out=$(jump - --action "$send" --where Номер=З-001 2>&1)
[ $? -eq 1 ] || fail "a jump without its signature database: $out"
[ "$out" = "vantor: the database file \"$sign\" cannot be opened: there is no such file" ] ||
  fail "a jump without its signature database: $out"
mv "$sign.away" "$sign"

# No signature parameters: the sending stops at the signature check.
out=$(jump - --action "$send" --where Номер=З-001 2>&1)
[ $? -eq 1 ] || fail "a jump without a key moved: $out"
echo "$out"
expect "^  Номер=З-001: Черновик -> Черновик, not moved: Некорректная ЭЦП: Подпись не создана: нет ключа подписи пользователя$"
[ -z "$(rows)" ] || fail "rows stored without a key: $(rows)"

# With a key both requests are signed in their draft state and move.
sign_keys "$db" "$dir" ivanov
out=$(jump - --action "$send" --all) || fail "the signed sending exited $?"
echo "$out"
expect "^moved: 2, start states given: 0, not moved: 0$"
[ "$(rows | tr '\n' ';')" = "11001 8890201 1;11002 8890201 1;" ] || fail "signature rows: $(rows)"
out=$("$vantor" --db "$db" open Платформа.Состояния.ИсторияПереходов) || fail "history open exited $?"
[ "$(echo "$out" | grep -c "Черновик.*На рассмотрении.*Подпись верна; подписал: CN = ivanov")" = 2 ] ||
  fail "no checks in the history: $out"

# The stored signature verifies on approval.
out=$(jump - --action Утвердить --where Номер=З-001) || fail "the approval exited $?"
expect "^  Номер=З-001: На рассмотрении -> Утверждён$"

# A request changed behind the system's back fails its check and stays.
printf "update LayerData set DateField00 = '2024-02-02' where ID = 11002;\ncommit;\n" | sql "$db" >/dev/null
out=$(jump - --action Утвердить --where Номер=З-002 2>&1)
[ $? -eq 1 ] || fail "a changed request was approved: $out"
echo "$out"
expect "^  Номер=З-002: На рассмотрении -> На рассмотрении, not moved: Некорректная ЭЦП: Подпись неверна"
crypto=$(echo "select CryptoStatus from LayerData where ID = 11002;" | sql "$db" | awk '$1 ~ /^[0-9]+$/ {print $1}')
[ "$crypto" = 12 ] || fail "CryptoStatus of the changed request: $crypto"

# Grid mode: every request found is checked, one report row each.
out=$("$vantor" --db "$db" run-script Платформа.ЭЦП.ПодписатьДокумент --layer Бюджет.Заявки --grid Грид \
  Проверить=true) || fail "the grid check exited $?"
echo "$out"
expect "^Проверка электронной подписи: 2$"
expect "^  З-001 \(ID 11001\): 1 Подпись верна; подписал: CN = ivanov"
expect "^  З-002 \(ID 11002\): 3 Подпись неверна"
# Signing from the grid stores a new signature only with --save.
"$vantor" --db "$db" run-script Платформа.ЭЦП.ПодписатьДокумент --layer Бюджет.Заявки --where Номер=З-002 \
  --grid Грид Подписать=true >/dev/null || fail "the grid signing exited $?"
[ "$(rows | wc -l)" = 2 ] || fail "a signature stored without --save: $(rows)"
out=$("$vantor" --db "$db" run-script Платформа.ЭЦП.ПодписатьДокумент --layer Бюджет.Заявки --where Номер=З-002 \
  --grid Грид Подписать=true --save) || fail "the saved grid signing exited $?"
expect "^  З-002 \(ID 11002\): 1 Подпись верна"
[ "$(rows | tail -1)" = "11002 8890202 1" ] || fail "the grid signature: $(rows)"

# A rejection has no settings row: it invalidates the request's signatures
# (the scheme rejects a request only with its reason given).
"$vantor" --db "$db" edit Бюджет.Заявки --where Номер=З-002 --set "RejectCause=Нет средств" >/dev/null ||
  fail "the reason of the rejection not saved"
out=$(jump - --action Отклонение --where Номер=З-002) || fail "the rejection exited $?"
expect "^  Номер=З-002: На рассмотрении -> "
[ "$(rows | awk '$1 == 11002 {print $3}' | tr '\n' ' ')" = "3 3 " ] || fail "not invalidated: $(rows)"
out=$("$vantor" --db "$db" open Платформа.Состояния.ИсторияПереходов) || fail "history open exited $?"
echo "$out" | grep -q "З-002.*Инвалидация ЭЦП: сброшено 2 подписей" || fail "no invalidation in the history: $out"

# The recovery of the history's checks runs as any controller and writes
# its lines to standard output: the sendings get their checks back from
# the signature database.
printf "update LayerData set StrField06 = NULL where LayerRef = 8702000;\ncommit;\n" | sql "$db" >/dev/null
out=$("$vantor" --db "$db" run-script Платформа.ЭЦП.ВосстановитьПодписиДокументов) || fail "the recovery exited $?"
echo "$out"
expect "^Измененные записи в истории переходов\.$"
expect "^Бюджет\.Заявки <З-001> [0-9.]+ [0-9:]+ Версия: 0 КодДокумента: 11001 Схема: Черновик->На рассмотрении\`Демо\.СогласованиеЗаявок$"
[ "$(echo "$out" | grep -c "$(printf '\t')Подпись верна; подписал: CN = ivanov")" = 2 ] || fail "the sendings not recovered"
out=$("$vantor" --db "$db" open Платформа.Состояния.ИсторияПереходов) || fail "history open exited $?"
[ "$(echo "$out" | grep -c "Черновик.*На рассмотрении.*Подпись верна")" = 2 ] || fail "the recovery not saved: $out"

# Misuse of --grid.
err=$("$vantor" --db "$db" run-script Платформа.ЭЦП.ПодписатьДокумент --grid Грид 2>&1)
[ $? -eq 2 ] || fail "--grid without --layer: $err"
err=$("$vantor" --db "$db" open Бюджет.Заявки --grid Грид 2>&1)
[ $? -eq 2 ] || fail "open took --grid: $err"
# A selection that finds nothing: the run's own error.
err=$("$vantor" --db "$db" run-script Платформа.ЭЦП.ПодписатьДокумент --layer Бюджет.Заявки --where Номер=З-999 \
  --grid Грид Проверить=true 2>&1)
[ $? -eq 1 ] || fail "an empty selection: $err"
[ "$err" = "vantor: TDoSignDocument: Пустой ID документа" ] || fail "an empty selection: $err"
echo PASS
