#!/bin/sh
# The workplace's macro archives and developer tools through the host:
# packing the three folders into the archive field of a macros record
# (run-script … --layer Платформа.Контроллеры.Макросы --where Алиас=A
# --save), unpacking it into a folder or a new temporary one, refusing an
# archive whose entry would leave the target, the batch import of every
# kind of record with the installer of VANTOR_INSTALLER for packages that
# cannot be installed, and the class tree of show.
# Usage: macro_archives_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2/macro-archives-$$
db="$dir/macros.fdb"
png="$dir/tree.png"
rm -rf "$dir"
mkdir -p "$dir/tmp"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export TMPDIR="$dir/tmp"

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
M=Платформа.Контроллеры.Макросы

# Pack, save, unpack elsewhere: the same files.
mkdir -p "$dir/src/Шаблоны/Отчёты" "$dir/src/Kelv_OCX" "$dir/src/Другое"
printf 'abc' > "$dir/src/Шаблоны/a.txt"
printf 'форма' > "$dir/src/Шаблоны/Отчёты/Форма1.xls"
printf '\000\252\377' > "$dir/src/Kelv_OCX/x.ocx"
printf 'no' > "$dir/src/Другое/skip.txt"
printf 'hidden' > "$dir/src/Шаблоны/.hidden"
out=$("$vantor" --db "$db" run-script $M"_СформироватьАрхив" "Директория=$dir/src" --layer $M \
  --where Алиас=Демо.Кельв.Пакет --save 2>&1) || fail "packing exited $?: $out"
echo "$out"
out=$("$vantor" --db "$db" run-script $M"_РаспаковатьАрхив" "Директория=$dir/out" --layer $M \
  --where Алиас=Демо.Кельв.Пакет 2>&1) || fail "unpacking exited $?: $out"
echo "$out"
cmp "$dir/src/Шаблоны/a.txt" "$dir/out/Шаблоны/a.txt" || fail "a.txt differs"
cmp "$dir/src/Шаблоны/Отчёты/Форма1.xls" "$dir/out/Шаблоны/Отчёты/Форма1.xls" || fail "Форма1.xls differs"
cmp "$dir/src/Kelv_OCX/x.ocx" "$dir/out/Kelv_OCX/x.ocx" || fail "x.ocx differs"
[ -e "$dir/out/Другое" ] && fail "a folder that is not packed came out"
[ -e "$dir/out/Шаблоны/.hidden" ] && fail "a hidden file came out"

# No folder: a new temporary one, named in the printed bag.
out=$("$vantor" --db "$db" run-script $M"_РаспаковатьАрхив" --layer $M --where Алиас=Демо.Кельв.Пакет 2>&1) ||
  fail "unpacking into a temporary folder exited $?: $out"
echo "$out"
echo "$out" | grep -qxF "Директория = $dir/tmp/LayersKelvUnpack" || fail "missing: the temporary folder"
[ -f "$dir/tmp/LayersKelvUnpack/Kelv_OCX/x.ocx" ] || fail "nothing unpacked into the temporary folder"

# A folder name with two dots in it is no parent part: it travels.
mkdir -p "$dir/evil/Шаблоны/a..b"
printf 'evil' > "$dir/evil/Шаблоны/a..b/e.txt"
out=$("$vantor" --db "$db" run-script $M"_СформироватьАрхив" "Директория=$dir/evil" --layer $M \
  --where Алиас=Демо.Толвар.Макрос --save 2>&1) || fail "packing a dotted folder exited $?: $out"
mkdir -p "$dir/safe"
out=$("$vantor" --db "$db" run-script $M"_РаспаковатьАрхив" "Директория=$dir/safe" --layer $M \
  --where Алиас=Демо.Толвар.Макрос 2>&1) || fail "a name with a dotted part is no parent part: $out"
[ -f "$dir/safe/Шаблоны/a..b/e.txt" ] || fail "the dotted folder did not come out"

# Misuse: the pack's folder is required; the layer's record must be there.
out=$("$vantor" --db "$db" run-script $M"_СформироватьАрхив" --layer $M --where Алиас=Демо.Кельв.Пакет 2>&1) &&
  fail "packing without a folder succeeded"
echo "$out"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "the error is not one line"
expect "Директория"

# The batch import: every kind without a question; the package cannot be
# installed (the templates' folder is taken by a file), so the installer
# gets the process, the host folder and the package's folder.
mkdir -p "$dir/kelv/bin"
printf 'file' > "$dir/kelv/Шаблоны"
cat > "$dir/installer.sh" <<EOS
#!/bin/sh
printf '%s\n' "\$@" > "$dir/installer.args"
EOS
chmod +x "$dir/installer.sh"
rm -rf "$dir/tmp"/LayersKelvUnpack*
out=$(VANTOR_KELV_DIR="$dir/kelv/bin" VANTOR_INSTALLER="$dir/installer.sh" "$vantor" --db "$db" \
  run-script Платформа.Контроллеры.ИмпортироватьМакросыНаКельв </dev/null 2>&1) ||
  fail "the import exited $?: $out"
echo "$out"
for i in 1 2 3 4 5 6 7 8 9 10; do [ -s "$dir/installer.args" ] && break; sleep 0.2; done
[ -s "$dir/installer.args" ] || fail "the installer was not started"
sed -n 2p "$dir/installer.args" | grep -qxF "$dir/kelv/bin/" || fail "the installer got no host folder"
sed -n 3p "$dir/installer.args" | grep -qxF "$dir/tmp/LayersKelvUnpack" || fail "the installer got no package folder"
sed -n 1p "$dir/installer.args" | grep -Eqx '[0-9]+' || fail "the installer got no process identifier"
out=$("$vantor" --db "$db" open $M 2>&1) || fail "reading the marks exited $?"
echo "$out"
expect "^Демо\.Кельв\.Реестр +2 +1 +1 "
expect "^Демо\.Кельв\.Пакет +3 +1 +1 "
expect "^Демо\.Кельв\.СкриптБезАвтозапуска +1 +1 +0 "
# A missing installer: the user is told which folders to install by hand.
printf '' > "$dir/installer.args"
"$vantor" --db "$db" edit $M --where Алиас=Демо.Кельв.Пакет --set КельвВыполнен=0 >/dev/null 2>&1 ||
  fail "resetting the package's mark failed"
out=$(VANTOR_KELV_DIR="$dir/kelv/bin" VANTOR_INSTALLER="$dir/no-such-installer" "$vantor" --db "$db" \
  run-script Платформа.Контроллеры.ИмпортироватьМакросыНаКельв </dev/null 2>&1) || fail "the import exited $?: $out"
echo "$out"
expect "Не удалось запустить процесс установщика"

# The class tree, offscreen.
out=$("$vantor" --db "$db" show class-tree --png "$png" 2>&1) || fail "show class-tree exited $?: $out"
echo "$out"
expect "^classes: [0-9]+$"
colours "the class tree"
out=$("$vantor" --db "$db" show class-tree --layer $M 2>&1) && fail "show class-tree took a layer"
echo "$out" | grep -q "takes no --layer" || fail "missing: class-tree takes no --layer"
echo PASS
