#!/bin/sh
# Locks on jumps hold on every road: the demo lock on the approval of a
# request ("Демо.Блокировки.ЗаявкаНеИзменяется", for the users who may
# approve) reaches the lock schema of "Бюджет.Заявки" through the layer's
# lock bind, so a request under review refuses a change of its fields on
# "edit", in a call script and on the screen (its cells drawn as read-only),
# with or without a signed-in user; a request without a state, a draft and
# an approved request are free. The jump itself still writes the state.
# Usage: jump_locks_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
db="$dir/jump-locks-test-$$.fdb"
calls="$dir/jump-locks-test-$$.txt"
png="$dir/jump-locks-test-$$.png"
config="$dir/jump-locks-test-$$.xml"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "$calls" "$png" "$config"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

cp "$3" "$config" || fail "no demo configuration"
. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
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
    "@data = @layer.LayerData" "@data.Locate 'Номер З-002'" > "$calls"
  printf '%b\n' "$1" >> "$calls"
}
snapshot() { "$vantor" --db "$db" open Бюджет.Заявки && "$vantor" --db "$db" open Бюджет.Заявки.Строки; }
# The pixels of the grid's read-only face colour in the screen of the
# requests as ivanov sees it (З-002 only).
face() {
  as ivanov --config "$config" show Бюджет.Заявки --png "$png" >/dev/null || fail "show exited $?"
  python3 - "$png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat, w, h, ctype = 8, b'', 0, 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
bpp = 4 if ctype == 6 else 3
raw = zlib.decompress(idat)
stride = w * bpp
prev = bytearray(stride)
count = 0
for y in range(h):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    for x in range(w):
        if tuple(line[x * bpp:x * bpp + 3]) == (FACE): count += 1
    prev = line
print(count)
PY
}

# Without a state and as a draft the request is free.
sum 43000 >/dev/null || fail "a change of a request without a state refused"
free=$(face) || fail "the screen could not be read"
jump "Отправить на рассмотрение" >/dev/null || fail "the start state exited $?"
sum 43500 >/dev/null || fail "a change of a draft refused"
[ "$(face)" = "$free" ] || fail "a draft is drawn locked"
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
  esac
  rc=$?
  [ $rc -eq 1 ] || fail "$who $road $what: exit $rc: $err"
  echo "$err" | grep -Eq "$refusal" || fail "$who $road $what: $err"
done <<TABLE
ivanov|edit|Сумма=1
-|edit|Сумма=2
ivanov|script|@data.FieldValue Сумма = 5\n@data.Post\n@layer.Commit
-|script|@data.FieldValue Сумма = 6\n@data.Post\n@layer.Commit
TABLE
after=$(snapshot) || fail "snapshot exited $?"
[ "$before" = "$after" ] || fail "a refused change reached the tables"
locked=$(face) || fail "the screen could not be read"
[ "$locked" -gt $((free + 500)) ] || fail "the request under review is not drawn read-only ($free, then $locked)"

# The approval writes the state; the approved request is free again.
out=$(jump Утвердить) || fail "the approval exited $?"
echo "$out" | grep -q "^  Номер=З-002: На рассмотрении -> Утверждён$" || fail "not approved: $out"
out=$(sum 44000) || fail "a change of an approved request refused"
echo "$out" | grep -q "^saved rows: 1$" || fail "the change of an approved request: $out"
[ "$(face)" = "$free" ] || fail "an approved request is drawn locked"
echo PASS
