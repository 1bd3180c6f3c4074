#!/bin/sh
# The reference-data history shown in place through the host program: a
# handbook opened with "$NSI.History" and a request list shows the pending
# requests laid on its data (the deleted record kept unless asked not to),
# its details too ("shownewrecords" appends the pending addition, 3); a list
# that is no list of pairs is refused in one line; the history screen of
# show layer colours the marked rows.
# Usage: nsi_history_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/nsi-history-test-$$.fdb"
png="$dir/nsi-history-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

pixels() {
  python3 - "$png" "$1" "$2" "$3" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
want = tuple(int(x) for x in sys.argv[2:5])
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
        if tuple(line[x * bpp:x * bpp + 3]) == want: count += 1
    prev = line
print(count)
PY
}

out=$("$vantor" --db "$db" --user ivanov open НСИ.ГосПрограммы --ctx '$NSI.History=1' \
  --ctx "\$NSI.History.Requests=2000000,1;'',2" --fields Код,Наименование) || fail "open in history exited $?"
expect "^rows: 3$"
expect "^01 +Развитие образования$"
expect "^02 +Развитие здравоохранения и спорта$"
expect "^03 +Охрана окружающей среды$"

# Deleted records left out; the stored data is untouched.
out=$("$vantor" --db "$db" --user ivanov open НСИ.ГосПрограммы --ctx '$NSI.History=1' \
  --ctx '$NSI.History.Requests=2000000,1;,2' --ctx '$NSI.History.showdelrecords=0' --fields Код) ||
  fail "open without deleted records exited $?"
expect "^rows: 2$"
refuse "^03 "
out=$("$vantor" --db "$db" --user ivanov open НСИ.ГосПрограммы --fields Код,Наименование) || fail "plain open exited $?"
expect "^02 +Развитие здравоохранения$"
expect "^03 +Охрана окружающей среды$"

# The details get the family: the pending activity of programme 01.
out=$("$vantor" --db "$db" --user ivanov open НСИ.ГосПрограммы --where Код=01 --ctx '$NSI.History=1' \
  --ctx '$NSI.History.Requests=2000000,1' --ctx '$NSI.History.shownewrecords=1') ||
  fail "open of the details in history exited $?"
expect "01\.3 .*Дополнительное образование детей"

# A list that is no list of request keys: one line, nothing read.
out=$("$vantor" --db "$db" --user ivanov open НСИ.ГосПрограммы --ctx '$NSI.History=1' \
  --ctx "\$NSI.History.Requests=1) OR (1=1" 2>&1)
[ $? -ne 0 ] || fail "an unreadable request list was taken"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "the error is not one line: $out"
expect "^vantor: Список заявок НСИ должен состоять из пар"

# The history screen: the pending addition coloured as added, the renamed
# programme's activities under it.
out=$("$vantor" --db "$db" --user ivanov show layer --layer НСИ.ГосПрограммы --where Код=01 \
  --ctx '$NSI.History=1' --ctx '$NSI.History.Requests=2000000,1' --ctx '$NSI.History.shownewrecords=1' \
  --png "$png") || fail "show layer in history exited $?"
[ -s "$png" ] || fail "no PNG written"
n=$(pixels 127 235 137) || fail "the PNG could not be read"
[ "$n" -ge 200 ] || fail "the PNG shows no added colour ($n pixels)"
echo PASS
