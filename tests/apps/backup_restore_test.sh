#!/bin/sh
# Comparing and restoring a backup copy through the host: a copy of two
# layers made by run-script, rows changed with edit, the comparison by its
# controller's name writes nothing, the restore without dialog brings the
# copy's values back in one transaction (with "Удалять" rows added since
# go too); an unknown copy and hostile record identifiers are one line,
# exit 1, and change nothing.
# Usage: backup_restore_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/backup-restore-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -rf "$db" "$VANTOR_FIREBIRD_DIR"' EXIT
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

out=$("$vantor" --db "$db" run-script $name ИДКопии=$copy ПоказатьДиалог=false 2>&1) || fail "restore exited $?: $out"
[ "$(stages)" = "$before" ] || fail "not restored: $(stages)"
echo "backup restore: ok"
