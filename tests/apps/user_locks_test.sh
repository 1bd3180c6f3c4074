#!/bin/sh
# User record locks through the host: "locks toggle" locks the rows found
# for the current user and saves; the locker or an administrator login (any
# letter case) unlocks, anybody else is refused with one line and nothing
# is saved; --with-details locks with status 2; a lock holds on every road
# to the data; bad input is a usage error.
# Usage: user_locks_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/user-locks-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
cfg="$dir/user-locks-test-$$.xml"
calls="$dir/user-locks-test-$$.txt"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg" "$calls" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
toggle() { "$vantor" --db "$db" --user "$1" locks toggle Демо.Сметы --where "Наименование=Общая смета" $2; }

out=$(toggle petrov "") || fail "lock exited $?"
[ "$out" = "$(printf 'layer: Демо.Сметы\n  8840204: locked by petrov\ntoggled rows: 1')" ] || fail "lock: $out"

# Another user may neither remove nor change the lock; nothing is saved.
err=$(toggle ivanov "" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "another user's unlock did not fail"
[ "$err" = "vantor: Вы не можете снять блокировку, т.к. не вы заблокировали" ] || fail "unlock by another: $err"
err=$(toggle ivanov --with-details 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "another user's change of kind did not fail"
[ "$err" = "vantor: Вы не можете изменить тип блокировки, т.к. не вы заблокировали" ] || fail "kind by another: $err"

# The locker changes the kind, then unlocks.
out=$(toggle petrov --with-details) || fail "kind change exited $?"
echo "$out" | grep -q "^  8840204: locked with details by petrov$" || fail "kind change: $out"
out=$(toggle PETROV --with-details) || fail "unlock by the locker exited $?"
echo "$out" | grep -q "^  8840204: unlocked$" || fail "unlock: $out"

# The administrator login removes anybody's lock, in any letter case.
toggle petrov "" >/dev/null || fail "relock exited $?"
"$vantor" --db "$db" edit Платформа.Права.Пользователи --new --set ЛогинПользователя=KovRat >/dev/null ||
  fail "adding the administrator's user exited $?"
out=$(toggle kovrat "") || fail "unlock by the administrator exited $?"
echo "$out" | grep -q "^  8840204: unlocked$" || fail "administrator unlock: $out"

# A locked record refuses a change of its stored fields and its deletion on
# every road, to its locker too, naming the locker and the time of the lock:
# "edit", a call script and a macro; the lines of a request locked with its
# details refuse a change and a new line, also opened on their own. Nothing
# is saved; once unlocked the same change goes through. Only a layer with
# the user-lock bind keeps locks. The server edition, which has no user
# locks, is refused on a workplace's database.
as() {
  who=$1
  shift
  if [ "$who" = - ]; then "$vantor" --db "$db" "$@"; else "$vantor" --db "$db" --user "$who" "$@"; fi
}
cat > "$cfg" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<registry version="1">
	<node name="Толвар">
		<node name="Сценарии">
			<entry name="Удалить" kind="7">Слой.LayerData.Delete();
</entry>
			<entry name="НоваяСтрока" kind="7">var строки = Слой.GetDetail("Строки");
строки.LayerData.Append();
var строка = СоздатьАдаптерЗаписиСлоя(строки);
строка.Атрибут("ВидРасходов", 10004);
строка.Атрибут("Количество", 1);
строки.LayerData.Post();
</entry>
		</node>
	</node>
</registry>
XML
# A call script over the layer: its rows found by the field and value given,
# then the lines given ("\n" between them).
script() {
  printf '%s\n' "@layer = CreateLayerByAlias $1" "@vars = new Vantor.Variables" "@layer.SelectData @vars" \
    "@data = @layer.LayerData" "@data.Locate $2" > "$calls"
  printf '%b\n' "$3" >> "$calls"
}
snapshot() { "$vantor" --db "$db" open Демо.Сметы && "$vantor" --db "$db" open Бюджет.Заявки; }
stamp='[0-9]{2}\.[0-9]{2}\.[0-9]{4}( [0-9]{2}:[0-9]{2}:[0-9]{2})?'

err=$(as ivanov locks toggle Бюджет.Заявки --where Номер=З-002 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a lock on a layer without the bind did not fail"
[ "$err" = "vantor: слой Бюджет.Заявки не поддерживает пользовательские блокировки" ] ||
  fail "a lock on a layer without the bind: $err"
# The requests get the bind in the layers handbook (whose lines are part of
# the document); petrov, who may not change them, may not lock them either.
printf '%s\n' \
  "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04)
     VALUES (8499002, 37035, 8499002, 1100, 8490010, 'ТипСистемы=Толвар', 0, 2);" "commit;" |
  FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    isql-fb -q -ch UTF8 -user SYSDBA "$db" || fail "isql exited $?"
err=$(as petrov locks toggle Бюджет.Заявки --where Номер=З-002 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "petrov's lock of a request did not fail"
[ "$err" = "vantor: Нет прав на изменение данных слоя Бюджет.Заявки" ] || fail "petrov's lock of a request: $err"
toggle petrov "" >/dev/null || fail "lock before the roads exited $?"
out=$(as ivanov locks toggle Бюджет.Заявки --where Номер=З-002 --with-details) || fail "request lock exited $?"
echo "$out" | grep -q "^  11002: locked with details by ivanov$" || fail "request lock: $out"
before=$(snapshot) || fail "snapshot exited $?"
estimate="запись Общая смета слоя Демо\.Сметы заблокирована пользователем petrov $stamp"
request="запись З-002 слоя Бюджет\.Заявки заблокирована вместе с детализациями пользователем ivanov $stamp"
lines=Бюджет.Заявки.Строки
while IFS='|' read -r who road what message; do
  case $road in
    edit) eval "set -- $what"; err=$(as "$who" edit "$@" 2>&1 >/dev/null) ;;
    script) eval "set -- $what"; script "$@"; err=$(as "$who" call-script Vozadi.LayersMan "$calls" 2>&1 >/dev/null) ;;
    macro) eval "set -- $what"; err=$(as "$who" --config "$cfg" run-script "$@" --save 2>&1 >/dev/null) ;;
  esac
  rc=$?
  [ $rc -eq 1 ] || fail "$who $road $what: exit $rc: $err"
  echo "$err" | grep -Eq "$message$" || fail "$who $road $what: $err"
done <<TABLE
petrov|edit|Демо.Сметы --where 'Наименование=Общая смета' --set Сумма=1.5|^vantor: $estimate: поле Сумма изменять нельзя
ivanov|edit|Демо.Сметы --where 'Наименование=Общая смета' --delete|^vantor: $estimate: удалять нельзя
ivanov|script|Демо.Сметы "Наименование 'Общая смета'" '@data.FieldValue Сумма = 5\n@data.Post\n@layer.Commit'|$estimate: поле Сумма изменять нельзя
ivanov|script|Демо.Сметы "Наименование 'Общая смета'" '@data.Delete\n@layer.Commit'|$estimate: удалять нельзя
ivanov|macro|'Сценарии\\Удалить' --layer Демо.Сметы --where 'Наименование=Общая смета'|$estimate: удалять нельзя
-|edit|$lines --new --set Заявка=11002 --set ВидРасходов=10004 --set Количество=1|^vantor: $request: в слой $lines добавлять записи нельзя
-|edit|$lines --where Заявка=11002 --where ВидРасходов=10005 --set Количество=9|^vantor: $request: поле Количество слоя $lines изменять нельзя
ivanov|edit|$lines --where Заявка=11002 --where ВидРасходов=10005 --delete|^vantor: $request: записи слоя $lines удалять нельзя
ivanov|script|Бюджет.Заявки 'Номер З-002' '@rows = @layer.GetDetail Строки\n@lines = @rows.LayerData\n@lines.Append\n@lines.FieldValue ВидРасходов = 10004\n@lines.FieldValue Количество = 1\n@lines.Post\n@layer.Commit'|$request: в слой $lines добавлять записи нельзя
ivanov|macro|'Сценарии\\НоваяСтрока' --layer Бюджет.Заявки --where Номер=З-002|$request: в слой $lines добавлять записи нельзя
TABLE
after=$(snapshot) || fail "snapshot exited $?"
[ "$before" = "$after" ] || fail "a refused change reached the tables"

# The server edition, which has no user locks, is not the database's.
edit() { "$vantor" --db "$db" --user petrov $2 edit Демо.Сметы --where "Наименование=Общая смета" --set "Сумма=$1"; }
summa() { "$vantor" --db "$db" open Демо.Сметы --where "Наименование=Общая смета" | grep -q "^Общая смета  *$1$"; }
err=$(edit 2.5 "--edition server" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "edit in the server edition was not refused"
[ "$err" = "vantor: --edition server: the database belongs to the edition tolvar" ] ||
  fail "edit in the server edition: $err"
summa "50 000.00" || fail "a refused edit changed the record"
out=$(toggle petrov "") || fail "unlock before edit exited $?"
echo "$out" | grep -q "^  8840204: unlocked$" || fail "unlock before edit: $out"
out=$(edit 1.5 "") || fail "edit of an unlocked record exited $?"
echo "$out" | grep -q "^saved rows: 1$" || fail "edit of an unlocked record: $out"
summa "1.50" || fail "the edit of an unlocked record was not saved"

# Bad input: usage errors and hostile values that find nothing.
"$vantor" --db "$db" --user ivanov locks toggle Демо.Сметы >/dev/null 2>&1
[ $? -eq 2 ] || fail "toggle without --where"
"$vantor" --db "$db" --user ivanov locks toggle >/dev/null 2>&1
[ $? -eq 2 ] || fail "toggle without alias"
out=$("$vantor" --db "$db" --user ivanov locks toggle Демо.Сметы --where "Наименование=x' or '1'='1") ||
  fail "hostile value exited $?"
echo "$out" | grep -q "^toggled rows: 0$" || fail "hostile value toggled rows: $out"
"$vantor" locks --help | grep -q "locks toggle ALIAS --where F=V .*\[--with-details\]$" || fail "toggle missing from locks --help"
echo "user locks: ok"
