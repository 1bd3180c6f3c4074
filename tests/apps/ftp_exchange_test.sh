#!/bin/sh
# Document sets over FTP through the host program, against a local FTP
# server the test starts on 127.0.0.1 (a free port chosen at run time; the
# server stops by itself): the demo's "QuillFTP" setting pointed at it with
# edit, the upload by name (its message printed after the bag), with and
# without --layer, a refused upload, the download of a folder ("Результат",
# "Статус") and the list of downloaded files; the password never shows.
# Usage: ftp_exchange_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
here=$(cd "$(dirname "$0")" && pwd)
db="$dir/ftp-exchange-test-$$.fdb"
work="$dir/ftp-exchange-test-$$"
mkdir -p "$dir"
rm -rf "$db" "$work"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1 in: $out"; }
refuse() { echo "$out" | grep -Fq -e "$1" && fail "unexpected: $1 in: $out"; return 0; }
export QT_QPA_PLATFORM=offscreen
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import pyftpdlib" 2>/dev/null ||
  fail "python3-pyftpdlib is needed (scripts/install-deps.sh)"

. "$here/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

password='Zq7-ftp!pass'
mkdir -p "$work/server/out" "$work/server/in" "$work/local/out" "$work/local/in"
/usr/bin/python3 "$here/../support/ftp_test_server.py" "$work/server" "$work/port" \
  --user "obmen:$password" --reader "reader:$password" --lifetime 90 &
server=$!
i=0
while [ ! -s "$work/port" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
port=$(cat "$work/port" 2>/dev/null) || fail "the FTP server did not start"

settings() {
  out=$("$vantor" --db "$db" edit Платформа.Синхронизация.ЭкспортИмпортДокументовЧерезFTP \
    --where НаименованиеНастроекСервера=QuillFTP --set "Порт=$port" --set "Пользователь=$1" \
    --set "Пароль=$password" --set "ПутьЛокальныйВыгрузка=$work/local/out/" \
    --set "ПутьЛокальныйЗагрузка=$work/local/in/" --set "ПутьУдаленныйЗагрузка=$2" 2>&1) ||
    fail "edit of the settings exited $?: $out"
  refuse "$password"
}
settings obmen "in/,out/"

today=$(date +%Y-%m-%d)
printf '<Документы>\r\n<Компонент Класс="НСИ.ВидыРасходов"/>\r\n</Документы>' >"$work/local/out/${today}_12-.xml"
printf '<Документы/>' >"$work/local/out/${today}_12-НСИ.ВидыРасходов.xml"

out=$("$vantor" --db "$db" --log-level 4 run-script Платформа.Синхронизация.ЭкспортИмпорт.ЗакачатьФайлНаСерверЧерезFTP 2>&1) ||
  fail "upload exited $?: $out"
expect "^message: Файл закачали на сервер$"
refuse "$password"
cmp -s "$work/local/out/${today}_12-.xml" "$work/server/out/${today}_12-.xml" || fail "the uploaded file differs"

out=$("$vantor" --db "$db" run-script Платформа.Синхронизация.ЭкспортИмпорт.ЗакачатьФайлНаСерверЧерезFTP --layer НСИ.ВидыРасходов 2>&1) ||
  fail "upload of the layer's file exited $?: $out"
expect "^message: Файл закачали на сервер$"
[ -f "$work/server/out/${today}_12-НСИ.ВидыРасходов.xml" ] || fail "the layer's file is not on the server"

# The download: the empty folder's line first, then the files of the next.
out=$("$vantor" --db "$db" run-script Платформа.Синхронизация.ЭкспортИмпорт.СкачатьФайлFTPСервера 2>&1) ||
  fail "download exited $?: $out"
expect "^Результат = Не найдены файлы на сервере"
expect "Файл $work/local/in/${today}_12-\.xml успешно закачан"
expect "^Статус = 1$"
cmp -s "$work/local/in/${today}_12-.xml" "$work/local/out/${today}_12-.xml" || fail "the downloaded file differs"

out=$("$vantor" --db "$db" run-script Платформа.Интерфейсы.РедакторДокументов.ПолучитьИменаФайловДляИмпортаFTP 2>&1) ||
  fail "list exited $?: $out"
expect "^ФайлыДляЗагрузки = $work/local/in/${today}_12-\.xml,$work/local/in/${today}_12-НСИ\.ВидыРасходов\.xml$"

# A user who may only read: the put is refused with the server's answer.
settings reader "in/"
rm -f "$work/server/out/${today}_12-.xml"
out=$("$vantor" --db "$db" --log-level 4 run-script Платформа.Синхронизация.ЭкспортИмпорт.ЗакачатьФайлНаСерверЧерезFTP 2>&1) ||
  fail "refused upload exited $?: $out"
expect "^message: Ошибка при закачке файла +550 "
refuse "закачали"
refuse "$password"
[ -f "$work/server/out/${today}_12-.xml" ] && fail "a refused put left a file"

# No downloaded files: the list is empty.
rm -f "$work/local/in/"*
out=$("$vantor" --db "$db" run-script Платформа.Интерфейсы.РедакторДокументов.ПолучитьИменаФайловДляИмпортаFTP 2>&1) ||
  fail "empty list exited $?: $out"
expect "^ФайлыДляЗагрузки = $"

echo "ftp exchange: ok"
