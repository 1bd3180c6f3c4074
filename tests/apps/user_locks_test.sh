#!/bin/sh
# User record locks through the host: "locks toggle" locks the rows found
# for the current user and saves; the locker or an administrator login (any
# letter case) unlocks, anybody else is refused with one line and nothing
# is saved; --with-details locks with status 2; bad input is a usage error.
# Usage: user_locks_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/user-locks-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"
toggle() { "$vantor" --db "$db" --user "$1" locks toggle Демо.Сметы --where "Наименование=Общая смета" $2; }

out=$(toggle petrov "") || fail "lock exited $?"
[ "$out" = "$(printf 'layer: Демо.Сметы\n  8840204: locked by petrov\ntoggled rows: 1')" ] || fail "lock: $out"

# Another user may neither remove nor change the lock; nothing is saved.
err=$(toggle ivanov "" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "another user's unlock did not fail"
[ "$err" = "vantor: Вы не можете снять блокировку, т.к. не вы заблокировали" ] || fail "unlock by another: $err"
err=$(toggle ivanov --with-details 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "another user's change of kind did not fail"
[ "$err" = "vantor: Вы не можете изменить тип блокировки, т.к. не вы заблокировали" ] || fail "kind by another: $err"

# The locker changes the kind, then unlocks.
out=$(toggle petrov --with-details) || fail "kind change exited $?"
echo "$out" | grep -q "^  8840204: locked with details by petrov$" || fail "kind change: $out"
out=$(toggle PETROV --with-details) || fail "unlock by the locker exited $?"
echo "$out" | grep -q "^  8840204: unlocked$" || fail "unlock: $out"

# The administrator login removes anybody's lock, in any letter case.
toggle petrov "" >/dev/null || fail "relock exited $?"
"$vantor" --db "$db" edit Платформа.Права.Пользователи --new --set ЛогинПользователя=KovRat >/dev/null ||
  fail "adding the administrator's user exited $?"
out=$(toggle kovrat "") || fail "unlock by the administrator exited $?"
echo "$out" | grep -q "^  8840204: unlocked$" || fail "administrator unlock: $out"

# A locked record refuses a change of its stored fields through "edit", in
# the workplace, and nothing is saved; once unlocked the same change goes
# through. The server edition, which has no user locks, is refused on a
# workplace's database.
edit() { "$vantor" --db "$db" --user petrov $2 edit Демо.Сметы --where "Наименование=Общая смета" --set "Сумма=$1"; }
summa() { "$vantor" --db "$db" open Демо.Сметы --where "Наименование=Общая смета" | grep -q "^Общая смета  *$1$"; }
toggle petrov "" >/dev/null || fail "lock before edit exited $?"
err=$(edit 1.5 "" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "edit of a locked record did not fail"
[ "$err" = "vantor: запись Общая смета слоя Демо.Сметы: поле Сумма изменять нельзя" ] ||
  fail "edit of a locked record: $err"
# The server edition, which has no user locks, is not the database's.
err=$(edit 2.5 "--edition server" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "edit in the server edition was not refused"
[ "$err" = "vantor: --edition server: the database belongs to the edition tolvar" ] ||
  fail "edit in the server edition: $err"
summa "50 000.00" || fail "a refused edit changed the record"
out=$(toggle petrov "") || fail "unlock before edit exited $?"
echo "$out" | grep -q "^  8840204: unlocked$" || fail "unlock before edit: $out"
out=$(edit 1.5 "") || fail "edit of an unlocked record exited $?"
echo "$out" | grep -q "^saved rows: 1$" || fail "edit of an unlocked record: $out"
summa "1.50" || fail "the edit of an unlocked record was not saved"

# Bad input: usage errors and hostile values that find nothing.
"$vantor" --db "$db" --user ivanov locks toggle Демо.Сметы >/dev/null 2>&1
[ $? -eq 2 ] || fail "toggle without --where"
"$vantor" --db "$db" --user ivanov locks toggle >/dev/null 2>&1
[ $? -eq 2 ] || fail "toggle without alias"
out=$("$vantor" --db "$db" --user ivanov locks toggle Демо.Сметы --where "Наименование=x' or '1'='1") ||
  fail "hostile value exited $?"
echo "$out" | grep -q "^toggled rows: 0$" || fail "hostile value toggled rows: $out"
"$vantor" --help | grep -q "^  locks toggle ALIAS --where F=V \[--with-details\]$" || fail "toggle missing from --help"
echo "user locks: ok"
