#!/usr/bin/env bash
# Signs Windows programs in place (Authenticode, with Debian's osslsigncode)
# when a certificate is named, and says that it left them unsigned when none
# is:
#   VELSORA_SIGN_PKCS12          the certificate and its key, a PKCS#12 file
#   VELSORA_SIGN_PASSWORD_FILE   a file holding its password (first line)
#   VELSORA_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping server, so
#                                the signature outlives the certificate
#   VELSORA_SIGN_URL             optional: the address the signature names
# The password is read by osslsigncode from its file: it never stands on a
# command line (where ps shows it) or in a log.
#   sign.sh FILE...
set -euo pipefail

if [ -z "${VELSORA_SIGN_PKCS12:-}" ]; then
  for file in "$@"; do
    echo "sign: no certificate (VELSORA_SIGN_PKCS12 unset): $(basename "$file") left unsigned" >&2
  done
  exit 0
fi
fail() {
  echo "sign: $*" >&2
  exit 1
}
[ -r "$VELSORA_SIGN_PKCS12" ] || fail "cannot read the certificate VELSORA_SIGN_PKCS12=$VELSORA_SIGN_PKCS12"
[ -n "${VELSORA_SIGN_PASSWORD_FILE:-}" ] || fail "VELSORA_SIGN_PASSWORD_FILE names no file holding the password"
[ -r "$VELSORA_SIGN_PASSWORD_FILE" ] || fail "cannot read VELSORA_SIGN_PASSWORD_FILE=$VELSORA_SIGN_PASSWORD_FILE"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (apt-get install osslsigncode)"

options=(-pkcs12 "$VELSORA_SIGN_PKCS12" -readpass "$VELSORA_SIGN_PASSWORD_FILE" -h sha256 -n Velsora)
[ -n "${VELSORA_SIGN_URL:-}" ] && options+=(-i "$VELSORA_SIGN_URL")
[ -n "${VELSORA_SIGN_TIMESTAMP_URL:-}" ] && options+=(-ts "$VELSORA_SIGN_TIMESTAMP_URL")

for file in "$@"; do
  signed=$file.signed
  rm -f "$signed"
  # Its own output is left out: a fault is said below, by name.
  if ! osslsigncode sign "${options[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    # osslsigncode names files and OpenSSL's reasons, never the password.
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    fail "signing $file failed"
  fi
  rm -f "$signed.log"
  mv "$signed" "$file"
  echo "sign: signed $(basename "$file")" >&2
done
