#!/bin/sh
# The current user: --user gives the project the user's ID from the users
# layer (letter case ignored), and info names him, his name and his groups
# as the users-and-groups service knows them; an unknown or hostile login
# is refused with one line.
# Usage: users_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/users-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

for login in ivanov IVANOV Ivanov; do
  out=$("$vantor" --db "$db" --user "$login" info) || fail "info --user $login exited $?"
  echo "$out" | grep -q "^current user: ivanov (Иванов Иван Иванович)$" || fail "$login: no current user line"
  echo "$out" | grep -q "^user groups: 2$" || fail "$login: groups not counted"
  echo "$out" | grep -A2 "^user groups: 2$" | grep -q "^  Экономисты$" || fail "$login: Экономисты missing"
  echo "$out" | grep -A2 "^user groups: 2$" | grep -q "^  Администраторы$" || fail "$login: Администраторы missing"
done

out=$("$vantor" --db "$db" --user sidorova info) || fail "info --user sidorova exited $?"
echo "$out" | grep -q "^current user: sidorova (Сидорова Анна Павловна)$" || fail "sidorova: no current user line"
echo "$out" | grep -q "^user groups: 0$" || fail "sidorova: groups"

# A login the users layer does not know is refused before anything runs.
for login in nobody "ivanov' or '1'='1" 'ivanov" or "1"="1' '%'; do
  out=$("$vantor" --db "$db" --user "$login" info 2>&1)
  [ $? -eq 2 ] || fail "info --user '$login' was not refused"
  [ "$out" = "vantor: --user $login: the database has no such user" ] || fail "'$login': $out"
done
echo PASS
