# Shared by the host tests that pass signing jumps of the demo: a test CA
# and one signer's key and certificate made by the openssl tool, and the
# database's settings naming them (32: the trusted CA file; 33: the
# signature parameters of every user, object -1), written by isql.
# Usage (sourced, with fail defined): sign_keys DB DIR [CN]
# DIR is the test's own folder: the keys are made there once
# (DIR/eds-ca.crt, DIR/eds-user.crt, DIR/eds-user.key) and named by every
# database given.
sign_keys() {
  _db=$1
  _dir=$2
  _cn=${3:-ivanov}
  _ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
  [ -s "$_dir/eds-user.crt" ] || sign_keys_make
  printf "delete from HostSettings where ObjectID = -1 and SettingNo in (32, 33);\n%s\n%s\ncommit;\n" \
    "insert into HostSettings (ObjectID, SettingNo, SettingValue) values (-1, 32, '$_dir/eds-ca.crt');" \
    "insert into HostSettings (ObjectID, SettingNo, SettingValue) values (-1, 33, 'cert=$_dir/eds-user.crt;key=$_dir/eds-user.key');" |
    isql-fb -q -ch UTF8 -user SYSDBA "$_db" >/dev/null || fail "isql could not write the signature settings"
}

sign_keys_make() {
  # shellcheck disable=SC2086
  openssl req -x509 $_ec -keyout "$_dir/eds-ca.key" -out "$_dir/eds-ca.crt" -days 2 -subj /CN=VantorTestCA \
    >/dev/null 2>&1 || fail "openssl: no test CA"
  # shellcheck disable=SC2086
  openssl req $_ec -keyout "$_dir/eds-user.key" -out "$_dir/eds-user.csr" -subj "/CN=$_cn" >/dev/null 2>&1 ||
    fail "openssl: no signer's request"
  openssl x509 -req -in "$_dir/eds-user.csr" -CA "$_dir/eds-ca.crt" -CAkey "$_dir/eds-ca.key" -CAcreateserial \
    -out "$_dir/eds-user.crt" -days 2 >/dev/null 2>&1 || fail "openssl: no signer's certificate"
  rm -f "$_dir/eds-user.csr" "$_dir/eds-ca.srl"
}
