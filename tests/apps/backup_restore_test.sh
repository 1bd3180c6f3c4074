#!/bin/sh
# Comparing and restoring a backup copy through the host: a copy of two
# layers made by run-script, rows changed with edit, the comparison by its
# controller's name writes nothing, the restore without dialog brings the
# copy's values back in one transaction (with "Удалять" rows added since
# go too); an unknown copy and hostile record identifiers are one line,
# exit 1, and change nothing. The comparison's window (show backup-compare)
# lists the layers with their counts and colours the rows; the restore with
# its window writes only after OK and Yes.
# Usage: backup_restore_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/backup-restore-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
png="$dir/backup-restore-test-$$.png"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

layers=Демо.Обмен.Договоры,Демо.Обмен.Договоры.Этапы
out=$("$vantor" --db "$db" run-script Платформа.РезервноеКопирование.ЗаписатьСлои АлиасыСлоев=$layers \
  НазваниеКопии=сверка 2>&1) || fail "copy exited $?: $out"
copy=$(echo "$out" | sed -n 's/^ИДКопии = //p')
[ -n "$copy" ] || fail "no copy identifier: $out"
stages() { "$vantor" --db "$db" open Демо.Обмен.Договоры.Этапы 2>&1; }
before=$(stages)

"$vantor" --db "$db" edit Демо.Обмен.Договоры.Этапы --where Этап=Э1 --set Сумма=111 >/dev/null 2>&1 ||
  fail "edit failed"
changed=$(stages)
echo "$changed" | grep -q 111 || fail "the edit did not land: $changed"

out=$("$vantor" --db "$db" run-script Платформа.РезервноеКопирование.СопоставитьКопию ИДКопии=$copy 2>&1) ||
  fail "compare exited $?: $out"
[ "$(stages)" = "$changed" ] || fail "the comparison wrote"

err=$("$vantor" --db "$db" run-script Платформа.РезервноеКопирование.СопоставитьКопию ИДКопии=99 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown copy did not fail"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "an unknown copy: more than one line: $err"
echo "$err" | grep -q "Не найдена резервная копия с ИД 99" || fail "unknown copy message: $err"

name=Платформа.РезервноеКопирование.ВосстановитьКопию
err=$("$vantor" --db "$db" run-script $name ИДКопии=$copy ПоказатьДиалог=false "ИДЗаписей=1) OR (1=1" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "hostile identifiers did not fail"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "hostile identifiers: more than one line: $err"
[ "$(stages)" = "$changed" ] || fail "a refused restore wrote"

# The window: the counts per layer, the changed row in its colour.
export QT_QPA_PLATFORM=offscreen
copies=Платформа.РезервноеКопирование.КопииЗаголовок
out=$("$vantor" --db "$db" show backup-compare --layer $copies --where ИД=$copy --png "$png" --tree 2>&1) ||
  fail "show backup-compare exited $?: $out"
echo "$out" | grep -q '^TLayerModalForm - "Данные резервной копии"' || fail "no window: $out"
echo "$out" | grep -q "^layer: Демо.Обмен.Договоры.Этапы changed 1 added 0 deleted 0 details 1 status 1$" ||
  fail "stage counts: $out"
echo "$out" | grep -q "^layer: Демо.Обмен.Договоры changed 0 added 0 deleted 0 details 1 status 1$" ||
  fail "contract counts: $out"
echo "$out" | grep -q "^modal result: 2$" || fail "the window was not cancelled: $out"
echo "$out" | grep -Eq "^  \| Выбор \| Номер \| Наименование организации \| Сумма$" || fail "data columns: $out"
echo "$out" | grep -Eq "Результат контроля|Дата создания" && fail "system columns shown: $out"
c=$(echo "$out" | sed -n 's/^png: .*, \([0-9]*\)+* colours)$/\1/p')
[ "${c:-0}" -ge 16 ] && [ -s "$png" ] || fail "blank window ($c colours)"
[ "$(stages)" = "$changed" ] || fail "the window wrote"
err=$("$vantor" --db "$db" show backup-compare --layer $copies --where ИД=99 --tree 2>&1 >/dev/null)
[ $? -eq 1 ] && [ "$(echo "$err" | wc -l)" -eq 1 ] || fail "unknown copy in the window: $err"
echo "$err" | grep -q "Не найдена резервная копия с ИД 99" || fail "unknown copy message: $err"
err=$("$vantor" --db "$db" show backup-compare --layer $copies --where "ИД=1 or 1=1" --tree 2>&1 >/dev/null)
[ $? -eq 1 ] && [ "$(echo "$err" | wc -l)" -eq 1 ] || fail "a bad identifier: $err"
"$vantor" --db "$db" show backup-compare --tree >/dev/null 2>&1
[ $? -eq 2 ] || fail "backup-compare without --layer accepted"

# With the window: cancelled, or OK and No, nothing changes; OK and Yes restores.
"$vantor" --db "$db" run-script $name ИДКопии=$copy >/dev/null 2>&1 || fail "a cancelled restore failed"
[ "$(stages)" = "$changed" ] || fail "a cancelled restore wrote"
"$vantor" --db "$db" --answer ok,no run-script $name ИДКопии=$copy >/dev/null 2>&1 || fail "a declined restore failed"
[ "$(stages)" = "$changed" ] || fail "a declined restore wrote"
"$vantor" --db "$db" --answer ok,yes run-script $name ИДКопии=$copy >/dev/null 2>&1 || fail "restore with its window failed"
[ "$(stages)" = "$before" ] || fail "not restored through the window: $(stages)"

"$vantor" --db "$db" edit Демо.Обмен.Договоры.Этапы --where Этап=Э1 --set Сумма=111 >/dev/null 2>&1 ||
  fail "second edit failed"
out=$("$vantor" --db "$db" run-script $name ИДКопии=$copy ПоказатьДиалог=false 2>&1) || fail "restore exited $?: $out"
[ "$(stages)" = "$before" ] || fail "not restored: $(stages)"
echo "backup restore: ok"
