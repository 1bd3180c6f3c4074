#!/bin/sh
# Scripts drive the connections of the layers engine through the module
# LayersDataFlow, here on the second database file of the pool: a statement
# within changes that are rolled back leaves the table as it was, one that
# is committed stays; rows another program holds are refused with the lock
# message and the engine's text, other rows lock, and the held rows lock
# once the other program lets go. A table name or list that is not plain
# is refused. The base64 codec encodes a text as its windows-1251 bytes;
# the versions helper copies an assembly with its versions.
# Usage: dataflow_script_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
mkdir -p "$dir"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
db="$dir/dataflow-test-$$.fdb"
second="${db%.fdb}.second.fdb"
cfg="$dir/dataflow-test-$$.xml"
rm -f "$db" "$second"
trap 'rm -rf "$db" "$second" "$cfg" "$VANTOR_FIREBIRD_DIR" "$VANTOR_FIREBIRD_DIR".*' EXIT
fail() { echo "FAIL: $*"; exit 1; }
sql() {
  echo "$2" | FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    isql-fb -q -ch UTF8 -user SYSDBA "$1"
}

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
[ -f "$second" ] || fail "no second database"
ids=$(sql "$second" "select 'ID=' || ID from LayerData order by ID;" | sed -n 's/.*ID=\([0-9]*\).*/\1/p' | tr '\n' ',' | sed 's/,$//')
first=${ids%%,*}
last=${ids##*,}
[ -n "$first" ] && [ "$first" != "$last" ] || fail "rows of the second file: $ids"

cat > "$cfg" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<registry version="1">
	<node name="Толвар">
		<node name="Сценарии">
			<entry name="Изменения" kind="7">var ветрица = ПолучитьВетрицу();
Начато = ветрица.НачатьИзменения("ДемоВторая");
Выполнено = ветрица.ОработатьЗапрос("insert into LayerData (ID, LayerRef) values (8179950, 8170100)", "ДемоВторая");
if (Отменить) ветрица.ОтменитьИзменения("ДемоВторая");
Завершено = ветрица.ЗавершитьИзменения("ДемоВторая");
</entry>
			<entry name="Блокировка" kind="7">var ветрица = ПолучитьВетрицу();
ветрица.НачатьИзменения("ДемоВторая");
ветрица.ЗаблокироватьЗаписи(Таблица, Перечень, "ДемоВторая");
ветрица.ЗаблокироватьЗаписи(Таблица, Перечень, "ДемоВторая");
Заблокировано = "да";
ветрица.ОтменитьИзменения("ДемоВторая");
ветрица.ЗавершитьИзменения("ДемоВторая");
</entry>
			<entry name="Кодировщик" kind="7">var к = Кодировщик();
Код = к.КодироватьСтроку(Текст);
Обратно = к.ДекодироватьСтроку(Код + "\r\n");
var у = УстановщикРМ();
Установщик = у &amp;&amp; у.ПолучитьУстановщик() &amp;&amp; у.Host === null ? "есть" : "нет";
</entry>
			<entry name="Версии" kind="7">var в = Версионность();
Текущая = в.ПолучитьТекущуюВерсию("Демо.ПланРасходов");
Заблокированные = БлокировщикВерсий().ПолучитьСписокЗаблокированныхВерсий("Демо.ПланРасходов");
var сборка = в.ПолучитьОписаниеСборки(1001);
Исходная = сборка.Номер + " " + сборка.Примечание;
var копия = в.КопироватьСборкуСНовымНомером(1001, "Копия", опцКопироватьВерсии);
Копия = копия.Код + " " + копия.Номер + " " + копия.Примечание;
var версии = копия.СобственныеВерсии;
Версии = "";
for (var и = версии.Итератор(); и.ЕстьСледующий();) {
  var элемент = и.Следующий();
  Версии += элемент.Версия.ИмяОбъекта + ":" + элемент.Версия.Номер + ":" + элемент.Некопируемая + ":" + элемент.Атрибут("АлиасСлоя") + ";";
}
</entry>
		</node>
	</node>
</registry>
XML
run() { "$vantor" --db "$db" --user ivanov --config "$cfg" run-script "$@"; }
rows() { sql "$second" "select 'N=' || count(*) from LayerData where ID = 8179950;" | sed -n 's/.*N=\([0-9]*\).*/\1/p'; }

out=$(run '%root%\Сценарии\Изменения' Отменить=true) || fail "rolled-back changes exited $?: $out"
echo "$out"
echo "$out" | grep -q "^Завершено = false$" || fail "a rolled-back bracket answered a commit"
[ "$(rows)" = 0 ] || fail "a rolled-back statement stayed"
out=$(run '%root%\Сценарии\Изменения' Отменить=false) || fail "committed changes exited $?: $out"
echo "$out" | grep -q "^Завершено = true$" || fail "the bracket did not commit: $out"
[ "$(rows)" = 1 ] || fail "a committed statement was lost"

# Another program holds the first row.
fifo="$VANTOR_FIREBIRD_DIR.fifo"
rm -f "$fifo"
mkfifo "$fifo"
FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
  isql-fb -q -ch UTF8 -user SYSDBA "$second" <"$fifo" >"$VANTOR_FIREBIRD_DIR.isql.log" 2>&1 &
isql_pid=$!
exec 3>"$fifo"
echo "update LayerData set ID = ID where ID = $first;" >&3
held=0
i=0
while [ $i -lt 60 ]; do
  if ! err=$(run '%root%\Сценарии\Блокировка' Таблица=LayerData Перечень="$first" 2>&1 >/dev/null); then
    held=1
    break
  fi
  sleep 0.5
  i=$((i + 1))
done
[ $held = 1 ] || { echo "rollback;" >&3; exec 3>&-; wait $isql_pid; fail "the held row was locked again"; }
echo "$err"
echo "$err" | grep -q "Одна или несколько записей уже заблокированы для изменения другим пользователем" ||
  { echo "rollback;" >&3; exec 3>&-; wait $isql_pid; fail "lock message: $err"; }
echo "$err" | grep -qi "lock\|deadlock\|conflict" || { echo "rollback;" >&3; exec 3>&-; wait $isql_pid; fail "no engine text: $err"; }
out=$(run '%root%\Сценарии\Блокировка' Таблица=LayerData Перечень="$last" 2>&1) ||
  { echo "rollback;" >&3; exec 3>&-; wait $isql_pid; fail "a free row was not locked: $out"; }
echo "$out" | grep -q "^Заблокировано = да$" || fail "free row: $out"
echo "rollback;" >&3
echo "exit;" >&3
exec 3>&-
wait "$isql_pid"
rm -f "$fifo"

out=$(run '%root%\Сценарии\Блокировка' Таблица=LayerData Перечень="$ids" 2>&1) || fail "the released rows were not locked: $out"
echo "$out" | grep -q "^Заблокировано = да$" || fail "released rows: $out"

# The codec and the installer in a script.
out=$(run '%root%\Сценарии\Кодировщик' Текст="Ёжик в тумане") || fail "codec macro exited $?: $out"
echo "$out"
echo "$out" | grep -q "^Код = qObo6iDiIPLz7ODt5Q==$" || fail "windows-1251 base64: $out"
echo "$out" | grep -q "^Обратно = Ёжик в тумане$" || fail "decoded: $out"
echo "$out" | grep -q "^Установщик = есть$" || fail "installer: $out"
err=$(run '%root%\Сценарии\Кодировщик' Текст="漢字" 2>&1 >/dev/null) && fail "a text outside windows-1251 was encoded"
echo "$err" | grep -q "windows-1251" || fail "outside the code page: $err"

# Versions, the locker and a copy of an assembly with its versions.
out=$(run '%root%\Сценарии\Версии') || fail "versions macro exited $?: $out"
echo "$out"
echo "$out" | grep -q "^Текущая = 2$" || fail "current version: $out"
echo "$out" | grep -q "^Заблокированные = 1$" || fail "locked versions: $out"
echo "$out" | grep -q "^Копия = 1003 3 Копия$" || fail "copy: $out"
echo "$out" | grep -q "^Версии = Демо.ПланРасходов:3:0:Демо.ПланРасходов;Демо.ПланРасходов.Строки:3:0:Демо.ПланРасходов.Строки;$" || fail "the copy's versions: $out"
out=$("$vantor" --db "$db" versions Демо.ПланРасходов) || fail "versions exited $?"
echo "$out" | grep -q "^3 .*1003" || fail "the copied version is not listed: $out"

# Not a plain table or list: refused before any statement.
for args in "Таблица=LayerData;drop Перечень=$first" "Таблица=NoSuchTable Перечень=$first" "Таблица=LayerData Перечень=1)or(1=1"; do
  # shellcheck disable=SC2086
  err=$(run '%root%\Сценарии\Блокировка' $args 2>&1 >/dev/null) && fail "accepted: $args"
  echo "$err" | grep -q "уже заблокированы" && fail "a refusal reads as a lock conflict: $err"
  echo "$err" | grep -q "не простой идентификатор\|нет таблицы\|списком целых чисел" || fail "refusal of $args: $err"
done
[ "$(sql "$second" "select 'N=' || count(*) from rdb\$relations where rdb\$relation_name = 'LAYERDATA';" | sed -n 's/.*N=\([0-9]*\).*/\1/p')" = 1 ] ||
  fail "the table is gone"
echo PASS
