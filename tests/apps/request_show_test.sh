#!/bin/sh
# show request --layer НСИ.Заявки.Заголовок --where НомерЗаявки=N: the
# handbook of the first request found with the request laid over it, in
# the layer view frame. Request № 4 of the demo adds, renames and deletes a
# type of institution: the records print their change status and the PNG
# shows the rows green, yellow and salmon and the renamed cell aqua.
# Request № 1 exists under two authors: the account chooses. A request
# that is not there, a layer that holds no requests and a hostile value
# give clear errors.
# Usage: request_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/request-show-test-$$.fdb"
png="$dir/request-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }

# Pixels of a colour (R G B) in the PNG: the file read by a small decoder
# (8-bit RGB or RGBA, the five row filters).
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

out=$("$vantor" --db "$db" --user ivanov show request --layer НСИ.Заявки.Заголовок --where НомерЗаявки=4 \
  --png "$png") || fail "show request exited $?"
echo "$out"
expect "^record: 10 status 0 control 0$"
expect "^record: 20 status 2 control 0$"
expect "^record: 30 status 1 control 0$"
expect "^record: 40 status 3 control 0$"
[ -s "$png" ] || fail "no PNG written"
for colour in "127 235 137 added" "239 238 158 modified" "244 170 136 deleted" "158 239 232 changed cell"; do
  set -- $colour
  n=$(pixels "$1" "$2" "$3") || fail "the PNG could not be read"
  [ "$n" -ge 200 ] || fail "the PNG shows no $4 colour ($n pixels of $1,$2,$3)"
done

# Two requests № 1: the ministry's (its account) and another author's.
out=$("$vantor" --db "$db" --user ivanov show request --layer НСИ.Заявки.Заголовок --where НомерЗаявки=1 \
  --where FacialAccCls=2000000 --png "$png") || fail "show request № 1 exited $?"
expect "^record: 02 status 2 control 0$"
expect "^record: 01 status 2 control 0$"
expect "^record: 03 status 0 control 0$"

# Misuse and requests that are not there.
out=$("$vantor" --db "$db" show request --layer НСИ.ГосПрограммы --where Код=01 --png "$png" 2>&1)
[ $? -eq 2 ] || fail "a layer without requests was not refused"
expect "^vantor: show request needs --layer НСИ\.Заявки\.Заголовок"
out=$("$vantor" --db "$db" show request --layer НСИ.Заявки.Заголовок --where НомерЗаявки=77 --png "$png" 2>&1)
[ $? -eq 1 ] || fail "a missing request did not fail"
expect "^vantor: Заявка не найдена$"
out=$("$vantor" --db "$db" show request --layer НСИ.Заявки.Заголовок --where "АлиасСлоя=x' or '1'='1" \
  --png "$png" 2>&1)
[ $? -eq 1 ] || fail "a hostile value found a request"
expect "^vantor: Заявка не найдена$"
echo PASS
