# Shared by the host tests that work on the demo database: each gets a copy
# of its own (the two files of the demo's pool and its signature database,
# all named beside the main file) of the one made once per test
# run (the CTest fixture host_demo_shared_db, VANTOR_TEST_DEMO_DB), so that a
# test may write to its copy and still leave the others alone. Run outside
# CTest, a test makes its own demo database.
# Usage (sourced, with $vantor set): demo_db_copy DB
demo_db_copy() {
  if [ -n "${VANTOR_TEST_DEMO_DB:-}" ]; then
    cp "$VANTOR_TEST_DEMO_DB" "$1" && cp "${VANTOR_TEST_DEMO_DB%.fdb}.second.fdb" "${1%.fdb}.second.fdb" &&
      cp "${VANTOR_TEST_DEMO_DB%.fdb}.sign.fdb" "${1%.fdb}.sign.fdb"
  else
    "$vantor" create-demo-db "$1" >/dev/null
  fi
}

# After a "show … --png $png" whose output is in $out: the picture is written
# and not one flat colour (at least 16 colours), then removed.
# Usage (sourced, with fail defined): colours WHAT
colours() {
  c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
  [ "${c:-0}" -ge 16 ] || fail "$1 looks blank ($c colours)"
  [ -s "$png" ] || fail "no PNG written"
  rm -f "$png"
}

# The demo scheme approves no request whose lines refer to a programme not
# yet approved (the demo's programmes 2 and 3 are not): the lines of both
# demo requests are given the approved programme 1, as an economist would
# before sending them.
# Usage (sourced, with $vantor set): demo_requests_approvable DB
demo_requests_approvable() {
  for p in 8230102 8230103; do
    "$vantor" --db "$1" edit Бюджет.Заявки.Строки --where "Программа=$p" --set Программа=1 >/dev/null || return 1
  done
}
