#!/bin/sh
# The embedded database as a new user meets it: a Cyrillic path, a file no
# one may write opened for reading (also by root, whom the permissions do
# not stop), and (when run as root with setpriv) another user after root:
# its own lock and sort directories, and a file it may only read opened for
# reading.
# Usage: db_env_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
mkdir -p "$dir"
base="$dir/env-test-$$"
sub="$base/Папка с базой"
trap 'rm -rf "$base"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$sub"

"$vantor" create-demo-db "$sub/демо.fdb" >/dev/null || fail "create-demo-db in a Cyrillic path exited $?"
out=$("$vantor" --db "$sub/демо.fdb" open НСИ.ВидыРасходов) || fail "open of a Cyrillic path exited $?"
echo "$out" | grep -q "^rows: 5$" || fail "rows of a Cyrillic path"

# A file that grants no one the right to write it is read, never written,
# whoever runs the program.
cp "$sub/демо.fdb" "$sub/без-записи.fdb"
chmod 444 "$sub/без-записи.fdb"
for job in "open НСИ.ВидыРасходов" "info"; do
  # shellcheck disable=SC2086
  out=$("$vantor" --db "$sub/без-записи.fdb" $job) || fail "$job of a file no one may write exited $?"
  echo "$out" | grep -Eq "^(rows: 5|  [0-9]+ +НСИ\.ВидыРасходов .* 5)$" || fail "$job: rows of a file no one may write"
done
err=$("$vantor" --db "$sub/без-записи.fdb" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=x" 2>&1) &&
  fail "a file no one may write took a save (user $(id -u))"
echo "$err"
[ "$err" = "vantor: the database file \"$sub/без-записи.fdb\" is read-only: nothing can be saved to it (the file's permissions or its medium)" ] ||
  fail "a save to a read-only file: $err"
cmp -s "$sub/демо.fdb" "$sub/без-записи.fdb" || fail "a file no one may write changed (user $(id -u))"
[ "$(stat -c %a "$sub/без-записи.fdb")" = 444 ] || fail "the mode of a file no one may write changed"

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
  chmod 755 "$base" "$sub"
  cp "$sub/демо.fdb" "$sub/только-чтение.fdb"
  chmod 444 "$sub/только-чтение.fdb"
  as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups env -u VANTOR_FIREBIRD_DIR TMPDIR=/tmp "$@"; }
  out=$(as_nobody "$vantor" --db "$sub/только-чтение.fdb" open НСИ.ВидыРасходов) ||
    fail "another user after root: a read-only file did not open ($?)"
  echo "$out" | grep -q "^rows: 5$" || fail "rows of a read-only file"
  as_nobody "$vantor" --db "$sub/только-чтение.fdb" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=x" \
    2>/dev/null && fail "a read-only file took a save"
  cmp -s "$sub/демо.fdb" "$sub/только-чтение.fdb" || fail "the read-only file changed"
else
  echo "not root: the other-user part is skipped"
fi
echo "PASS"
