#!/bin/sh
# What a user may write into a layer's fields is the same through the
# host's edit --set and through a call script's FieldValue: a text field the
# grid shows read-only is written and saved, system fields are refused (but
# the reason of a rejection, RejectCause), and
# a value that fails its applied type's expression is refused with the
# message that applied type gives; nothing refused reaches the table.
# Usage: field_writes_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/field-writes-test-$$.fdb"
calls="$dir/field-writes-test-$$.txt"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$calls"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# A text field through FieldValue, a bare word and a quoted text with blanks.
for value in Связь "'Связь и интернет'"; do
  cat > "$calls" <<SCRIPT
@layer = CreateLayerByAlias НСИ.ВидыРасходов
@vars = new Vantor.Variables
@layer.SelectData @vars
@data = @layer.LayerData
@data.Locate Код 3
@data.FieldValue Наименование = $value
@data.Post
@layer.Commit
SCRIPT
  "$vantor" --db "$db" call-script Vozadi.LayersMan "$calls" >/dev/null || fail "FieldValue of a text ($value) exited $?"
  shown=$(echo "$value" | tr -d "'")
  "$vantor" --db "$db" open НСИ.ВидыРасходов | grep -q "^3 *$shown$" || fail "the text $shown was not saved"
done

# System fields are refused by FieldValue as by --set, naming the field.
for f in ID LayerRef; do
  cat > "$calls" <<SCRIPT
@layer = CreateLayerByAlias НСИ.ВидыРасходов
@vars = new Vantor.Variables
@layer.SelectData @vars
@data = @layer.LayerData
@data.FieldValue $f = 5
SCRIPT
  err=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$calls" 2>&1 >/dev/null) && fail "FieldValue $f accepted"
  echo "$err" | grep -q "поле $f слоя НСИ.ВидыРасходов системное" || fail "no clear error for FieldValue $f: $err"
done

# The reason of a rejection is the one system field a user writes, on
# this road as with --set.
cat > "$calls" <<'SCRIPT'
@layer = CreateLayerByAlias Бюджет.Заявки
@vars = new Vantor.Variables
@layer.SelectData @vars
@data = @layer.LayerData
@data.Locate Номер 'З-002'
@data.FieldValue RejectCause = 'Нет средств'
@data.Post
@layer.Commit
SCRIPT
"$vantor" --db "$db" call-script Vozadi.LayersMan "$calls" >/dev/null || fail "FieldValue RejectCause exited $?"
"$vantor" --db "$db" open Бюджет.Заявки --fields Номер,RejectCause | grep -q "^З-002 *Нет средств$" ||
  fail "the reason of the rejection was not saved"

# The applied type "ИНН" of the demo refuses letters with its own message.
before=$("$vantor" --db "$db" open НСИ.Организации) || fail "open exited $?"
for way in edit script; do
  if [ $way = edit ]; then
    err=$("$vantor" --db "$db" edit НСИ.Организации --where ИНН=7701000002 --set ИНН=77A0100002 2>&1)
  else
    cat > "$calls" <<'SCRIPT'
@layer = CreateLayerByAlias НСИ.Организации
@vars = new Vantor.Variables
@layer.SelectData @vars
@data = @layer.LayerData
@data.Locate ИНН 7701000002
@data.FieldValue ИНН = 77A0100002
@data.Post
@layer.Commit
SCRIPT
    err=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$calls" 2>&1)
  fi
  [ $? -eq 1 ] || fail "$way: a ИНН with a letter was not refused with exit 1: $err"
  echo "$err" | grep -q "ИНН организации состоит только из цифр" || fail "$way: not the applied type's message: $err"
  echo "$err" | grep -q "не соответствуют регулярному выражению" && fail "$way: the generic text was shown: $err"
  [ "$("$vantor" --db "$db" open НСИ.Организации)" = "$before" ] || fail "$way: the table changed"
done
# Digits pass.
"$vantor" --db "$db" edit НСИ.Организации --where ИНН=7701000002 --set ИНН=7701000009 >/dev/null ||
  fail "a ИНН of digits was refused"
echo PASS
