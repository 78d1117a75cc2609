#!/usr/bin/env bash
# ovsign from key to checked release, with its outputs read back by the reference tools:
# sha256sum must accept SHA256SUMS and openssl must accept SHA256SUMS.sig under PUB.pem.
set -euo pipefail
ovsign=$1
work=$2
rm -rf "$work"
mkdir -p "$work/release/Programas" "$work/release/dados"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$ovsign" keygen "$work/key.pem" "$work/pub.pem"
[ "$(stat -c %a "$work/key.pem")" = 600 ] || fail "the private key is readable by others"
before=$(sha256sum <"$work/key.pem")
if "$ovsign" keygen "$work/key.pem" "$work/pub2.pem" 2>/dev/null; then
  fail "keygen overwrote an existing key"
fi
[ "$(sha256sum <"$work/key.pem")" = "$before" ] || fail "the existing key changed"

head -c 300000 /dev/urandom >"$work/release/RAR.exe"
head -c 1000 /dev/urandom >"$work/release/Programas/Firebird3.0.exe"
printf 'dados\n' >"$work/release/dados/Banco Exemplo.fdb"
: >"$work/release/vazio.txt"

"$ovsign" manifest "$work/release"
(cd "$work/release" && sha256sum --quiet --strict -c SHA256SUMS) || fail "sha256sum refuses the manifest"
listed=$(cut -c67- "$work/release/SHA256SUMS" | tr '\n' '|')
[ "$listed" = "Programas/Firebird3.0.exe|RAR.exe|dados/Banco Exemplo.fdb|vazio.txt|" ] ||
  fail "manifest lists: $listed"

"$ovsign" sign "$work/key.pem" "$work/release"
openssl dgst -sha256 -verify "$work/pub.pem" -signature "$work/release/SHA256SUMS.sig" \
  "$work/release/SHA256SUMS" >/dev/null || fail "openssl refuses the signature"
"$ovsign" verify "$work/pub.pem" "$work/release" || fail "ovsign refuses its own release"

# A signing key on another curve is refused, and nothing is written.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out "$work/p384.pem" 2>/dev/null
rm "$work/release/SHA256SUMS.sig"
if "$ovsign" sign "$work/p384.pem" "$work/release" 2>/dev/null; then fail "signed with P-384"; fi
[ ! -e "$work/release/SHA256SUMS.sig" ] || fail "a signature was written for a P-384 key"

set +e
"$ovsign" sign "$work/key.pem" 2>/dev/null
[ $? = 2 ] || fail "a wrong command line does not exit with 2"
echo "round trip passed"
