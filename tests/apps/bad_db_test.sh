#!/bin/sh
# A database that cannot be opened fails the job: exit 1, a message on
# standard error naming the path, nothing half-printed on standard output.
# Usage: bad_db_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$dir"
for db in "$dir/no-such-dir/none.fdb" "$dir/not-a-database-$$.fdb"; do
  case "$db" in *not-a-database*) echo "plain text, not a database" > "$db" ;; esac
  "$vantor" --db "$db" info > "$dir/out-$$.txt" 2> "$dir/err-$$.txt"
  rc=$?
  [ $rc -eq 1 ] || fail "$db: exit $rc"
  grep -q "^vantor: .*$db" "$dir/err-$$.txt" || fail "$db: no message naming the path: $(cat "$dir/err-$$.txt")"
  [ ! -s "$dir/out-$$.txt" ] || fail "$db: output on stdout: $(cat "$dir/out-$$.txt")"
  rm -f "$db"
done
rm -f "$dir/out-$$.txt" "$dir/err-$$.txt"
"$vantor" create-demo-db > /dev/null 2>&1
[ $? -eq 2 ] || fail "create-demo-db without a path must be a command-line error"
echo "bad database: ok"
