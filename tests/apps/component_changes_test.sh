#!/bin/sh
# The audit of system-data saves on two roads of the host (edit, and a
# controller run by run-script that saves a system layer), and the
# component-change list read with open and its context: the changed
# component is listed, a bad date is one line and exit 1.
# Usage: component_changes_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/component-changes-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -rf "$db" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
audit=Платформа.РезервноеКопирование.АудитИзменений
list=Платформа.Компоненты.ИзмененияВДанных
today=$(date +%d.%m.%Y)

# Road 1: edit of a system layer.
out=$("$vantor" --db "$db" edit Платформа.Свойства --where "Ключ=Установка.Название" --set "Значение=Проба" 2>&1) ||
  fail "edit exited $?: $out"
out=$("$vantor" --db "$db" open $audit --where "ИДЗаписи=19002" 2>&1) || fail "open of the audit exited $?: $out"
echo "$out" | grep -q "^rows: 1$" || fail "one audit row expected for the edit: $out"
# A layer that is no system layer is not audited.
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=Связь-2" >/dev/null 2>&1 ||
  fail "edit of a handbook failed"
out=$("$vantor" --db "$db" open $audit 2>&1) || fail "open of the audit exited $?: $out"
echo "$out" | grep -q "^rows: 1$" || fail "the handbook's save was audited: $out"

# Road 2: a controller run by name saves the catalogue of backup copies.
out=$("$vantor" --db "$db" run-script Платформа.РезервноеКопирование.ЗаписатьСлои АлиасыСлоев=НСИ.ГосПрограммы \
  НазваниеКопии=аудит 2>&1) || fail "copy exited $?: $out"
out=$("$vantor" --db "$db" open $audit --where "Действие=2" 2>&1) || fail "open of the audit exited $?: $out"
echo "$out" | grep -q "^rows: 0$" && fail "the copy's catalogue row was not audited: $out"

# The list of components changed today names the edited property.
out=$("$vantor" --db "$db" open $list --id --ctx '$Layer.Тип=Компоненты' --ctx "\$Layer.Дата=$today" \
  --ctx '$Layer.Дата.Ограничение=>=' 2>&1) || fail "open of the list exited $?: $out"
echo "$out" | grep "^19002 " | grep -q "Компонент *Платформа.Свойства" || fail "the property is not listed: $out"
# Registry mode runs without a branch given.
"$vantor" --db "$db" open $list --ctx '$Layer.Тип=Реестр' --ctx "\$Layer.Дата=$today" >/dev/null 2>&1 ||
  fail "registry mode failed"
# A date in another form is refused in one line.
err=$("$vantor" --db "$db" open $list --ctx '$Layer.Тип=Компоненты' --ctx '$Layer.Дата=2020-02-01' 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a bad date did not fail: $err"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "more than one line: $err"
echo "$err" | grep -q "ДД.ММ.ГГГГ" || fail "no clear error: $err"
err=$("$vantor" --db "$db" open $list --ctx '$Layer.Тип=Компоненты' 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "no date did not fail"
echo "$err" | grep -q "не задано ограничение по дате" || fail "no clear error: $err"
# The viewer's screen shows the list of today's changes.
png="$dir/component-changes-test-$$.png"
out=$(QT_QPA_PLATFORM=offscreen "$vantor" --db "$db" show Платформа.Компоненты.ПросмотрИзменений --layer $list \
  --where "Дата=$today" --ctx '$Layer.Тип=Компоненты' --ctx '$Layer.Дата.Ограничение=>=' --png "$png" --tree 2>&1) ||
  fail "show exited $?: $out"
rm -f "$png"
echo "$out" | grep -q "Платформа.Свойства" || fail "the screen's grid lacks the property: $out"
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${c:-0}" -ge 16 ] || fail "the screen looks blank ($c colours)"
echo "component changes: ok"
