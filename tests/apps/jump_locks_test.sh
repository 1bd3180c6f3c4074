#!/bin/sh
# Locks on jumps hold on every road: the demo lock on the approval of a
# request ("Демо.Блокировки.ЗаявкаНеИзменяется", for the users who may
# approve) reaches the lock schema of "Бюджет.Заявки" through the layer's
# lock bind, so a request under review refuses a change of its fields on
# "edit", in a call script and in a macro run over the layer, with or
# without a signed-in user; a request without a state, a draft and
# an approved request are free. The jump itself still writes the state.
# Usage: jump_locks_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/jump-locks-test-$$.fdb"
calls="$dir/jump-locks-test-$$.txt"
config="$dir/jump-locks-test-$$.xml"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$calls" "$config"; rm -rf "$dir/jump-locks-keys-$$"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
. "$(dirname "$0")/sign_keys.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
demo_requests_approvable "$db" || fail "the requests' programmes not changed"
# The sending signs the request: the test key.
keys="$dir/jump-locks-keys-$$"
mkdir -p "$keys"
sign_keys "$db" "$keys"
as() {
  who=$1
  shift
  if [ "$who" = - ]; then "$vantor" --db "$db" "$@"; else "$vantor" --db "$db" --user "$who" "$@"; fi
}
jump() { as ivanov jump Бюджет.Заявки --scheme Демо.СогласованиеЗаявок --action "$1" --where Номер=З-002; }
sum() { as ivanov edit Бюджет.Заявки --where Номер=З-002 --set "Сумма=$1"; }
# A call script over the request З-002: the lines given ("\n" between them).
script() {
  printf '%s\n' "@layer = CreateLayerByAlias Бюджет.Заявки" "@vars = new Vantor.Variables" "@layer.SelectData @vars" \
    "@data = @layer.LayerData" "@data.Locate Номер 'З-002'" > "$calls"
  printf '%b\n' "$1" >> "$calls"
}
snapshot() { "$vantor" --db "$db" open Бюджет.Заявки && "$vantor" --db "$db" open Бюджет.Заявки.Строки; }
cat > "$config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<registry version="1">
	<node name="Толвар">
		<node name="Сценарии">
			<entry name="Сумма" kind="7">var заявка = СоздатьАдаптерЗаписиСлоя(Слой);
заявка.Атрибут("Сумма", 7);
</entry>
		</node>
	</node>
</registry>
XML

# Without a state and as a draft the request is free.
sum 43000 >/dev/null || fail "a change of a request without a state refused"
jump "Отправить на рассмотрение" >/dev/null || fail "the start state exited $?"
sum 43500 >/dev/null || fail "a change of a draft refused"
out=$(jump "Отправить на рассмотрение") || fail "the sending exited $?"
echo "$out" | grep -q "^  Номер=З-002: Черновик -> На рассмотрении$" || fail "not sent: $out"

# Under review: every road refuses a change of the request's fields, the
# same with and without a user, and nothing reaches the tables.
before=$(snapshot) || fail "snapshot exited $?"
refusal="запись З-002 слоя Бюджет\.Заявки: поле Сумма изменять нельзя"
while IFS='|' read -r who road what; do
  case $road in
    edit) err=$(as "$who" edit Бюджет.Заявки --where Номер=З-002 --set "$what" 2>&1 >/dev/null) ;;
    script) script "$what"; err=$(as "$who" call-script Vozadi.LayersMan "$calls" 2>&1 >/dev/null) ;;
    macro) err=$(as "$who" --config "$config" run-script "$what" --layer Бюджет.Заявки --where Номер=З-002 --save 2>&1 >/dev/null) ;;
  esac
  rc=$?
  [ $rc -eq 1 ] || fail "$who $road $what: exit $rc: $err"
  echo "$err" | grep -Eq "$refusal" || fail "$who $road $what: $err"
done <<TABLE
ivanov|edit|Сумма=1
-|edit|Сумма=2
ivanov|script|@data.FieldValue Сумма = 5\n@data.Post\n@layer.Commit
-|script|@data.FieldValue Сумма = 6\n@data.Post\n@layer.Commit
ivanov|macro|Сценарии\\Сумма
-|macro|Сценарии\\Сумма
TABLE
after=$(snapshot) || fail "snapshot exited $?"
[ "$before" = "$after" ] || fail "a refused change reached the tables"

# The approval writes the state; the approved request is free again.
out=$(jump Утвердить) || fail "the approval exited $?"
echo "$out" | grep -q "^  Номер=З-002: На рассмотрении -> Утверждён$" || fail "not approved: $out"
out=$(sum 44000) || fail "a change of an approved request refused"
echo "$out" | grep -q "^saved rows: 1$" || fail "the change of an approved request: $out"
echo PASS
