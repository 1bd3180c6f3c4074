#!/bin/sh
# A user interface whose view is a form view is shown as that form, modally:
# the form's caption, its content first, then its buttons; the picture is
# drawn; without answers the form closes with Cancel, and --answer gives the
# modal result (text= and path= answer OK and hand out their texts).
# Usage: form_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/form-show-test-$$.fdb"
png="$dir/form-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" show Демо.ФормаЗаявки --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^TLayerModalForm - \"Заявка на участие\" alNone [0-9]+,[0-9]+,520x400$"
first=$(echo "$out" | sed -n 2p)
case "$first" in
  "  TPanel - \"\" alClient 0,0,520x350") ;;
  *) fail "the content is not the form's first child: $first" ;;
esac
expect "^    TLabel Заголовок \"Анкета участника\" alTop "
expect "^  TButton - \"Ок\" alBottom "
expect "^  TButton - \"Отмена\" alBottom "
expect "^modal result: 2$"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the form looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

# The answers: OK by name, by a text answer, and Cancel when none is left.
for case in "ok:1" "cancel:2" "text=a:1" "path=/x,pick=5,7:1"; do
  answer=${case%:*}
  want=${case##*:}
  out=$("$vantor" --answer "$answer" --db "$db" show Демо.ФормаЗаявки --tree) || fail "--answer $answer exited $?"
  echo "$out" | grep -q "^modal result: $want$" || fail "--answer $answer: not $want"
done

# Bad answers are refused on the command line and nothing is shown.
for bad in "pick=x" "pick=0" "maybe" "text"; do
  err=$("$vantor" --answer "$bad" --db "$db" show Демо.ФормаЗаявки --tree 2>&1 >/dev/null)
  [ $? -eq 2 ] || fail "--answer $bad accepted"
  echo "$err" | grep -q -- "--answer" || fail "--answer $bad: no clear error: $err"
done
echo PASS
