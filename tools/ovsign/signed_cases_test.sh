#!/usr/bin/env bash
# `ovsign verify` over the shared table of signed release folders (make_signed_cases.sh): only
# the vendor's untouched release passes, every altered one fails with a message naming why.
set -euo pipefail
ovsign=$1
cases=$2
failures=0
check() {  # case, public key, expected exit (0 or 1), text expected on stderr
  local err rc
  set +e
  err=$("$ovsign" verify "$cases/keys/$2.pub" "$cases/$1" 2>&1 >/dev/null)
  rc=$?
  set -e
  if [ "$rc" != "$3" ] || [[ "$err" != *"$4"* ]]; then
    echo "FAIL: $1 with $2.pub: exit $rc, expected $3 with '$4'; stderr: $err" >&2
    failures=$((failures + 1))
  fi
}
check good vendor 0 ""
check tampered-manifest vendor 1 "signature does not match"
check changed-byte vendor 1 "RAR.exe: content does not match the manifest"
check changed-file vendor 1 "Programas/Firebird3.0.exe: content does not match the manifest"
check missing-file vendor 1 "instala.bat: listed in the manifest but missing"
check extra-file vendor 1 "Programas/extra.exe: not listed in the manifest"
check crlf vendor 1 "carriage return on line 1"
check other-key vendor 1 "signature does not match"
check other-key other 0 ""
check good p384 1 "is not a P-256 public key"
check good rsa 1 "is not a P-256 public key"
check good compressed 1 "is not a P-256 public key"
[ "$failures" = 0 ] || exit 1
echo "all signed cases judged as expected"
