# Shared by the host tests that need a second program on the database: an
# isql session that holds the rows of one layer locked until told to end.
# Usage (sourced): fb_env DIR; hold_layer_rows DB ALIAS (or hold_rows DB CONDITION); release_rows
fb_env() {
  # One private engine directory for the host and isql, so that both use
  # the same lock files. Made here: isql may come to it before the host.
  VANTOR_FIREBIRD_DIR="$1/fbenv-$$"
  export VANTOR_FIREBIRD_DIR
  mkdir -p "$VANTOR_FIREBIRD_DIR"
}

hold_layer_rows() {
  hold_rows "$1" "LayerRef = (select ID from Vozadi where Alias = '$2')"
}

# hold_rows DB CONDITION: holds the rows of LayerData that meet CONDITION.
hold_rows() {
  fifo="$VANTOR_FIREBIRD_DIR.fifo"
  rm -f "$fifo"
  mkfifo "$fifo"
  FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    isql-fb -q -ch UTF8 -user SYSDBA "$1" <"$fifo" >"$VANTOR_FIREBIRD_DIR.isql.log" 2>&1 &
  isql_pid=$!
  exec 3>"$fifo"
  echo "update LayerData set ID = ID where $2;" >&3
  # Held once a third connection that will not wait meets a lock conflict
  # on the same rows (a busy machine may take a while to start isql).
  i=0
  while [ $i -lt 300 ]; do
    probe=$(printf 'set transaction no wait;\nupdate LayerData set ID = ID where %s;\nrollback;\n' "$2" |
      FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
        isql-fb -q -ch UTF8 -user SYSDBA "$1" 2>&1)
    case $probe in *conflict* | *deadlock*) return 0 ;; esac
    sleep 0.2
    i=$((i + 1))
  done
  echo "FAIL: the rows were not held"
  return 1
}

release_rows() {
  echo "rollback;" >&3
  echo "exit;" >&3
  exec 3>&-
  wait "$isql_pid"
  rm -f "$VANTOR_FIREBIRD_DIR.fifo"
}

# Waits (up to a minute) until N statements of other connections are
# running an update, i.e. wait for the rows held by hold_layer_rows.
wait_for_blocked_updates() {
  i=0
  while [ $i -lt 120 ]; do
    n=$(echo "select 'BLOCKED=' || count(*) from mon\$statements s where s.mon\$state = 1 and s.mon\$attachment_id <> current_connection and s.mon\$sql_text containing 'update LayerData set' and s.mon\$sql_text not containing 'ID = ID';" |
      FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
        isql-fb -q -ch UTF8 -user SYSDBA "$1" 2>/dev/null | sed -n 's/.*BLOCKED=\([0-9]*\).*/\1/p')
    [ "${n:-0}" -ge "$2" ] && return 0
    sleep 0.5
    i=$((i + 1))
  done
  echo "FAIL: the updates did not start waiting for the held rows"
  return 1
}
