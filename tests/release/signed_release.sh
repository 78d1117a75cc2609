#!/usr/bin/env bash
# scripts/release with a throw-away code-signing certificate: the published file must pass
# osslsigncode's verification against that certificate, must fail it once a byte of the signed
# program changes, must be listed with its digest in SHA256SUMS and in the printed table, and
# must be the built program plus its signature.
# Usage: signed_release.sh RELEASE-SCRIPT BUILD-ROOT EDITION   (reuses the build in BUILD-ROOT)
set -euo pipefail
release=$1 build_root=$2 edition=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Ovilar test code signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

OV_SIGN_CERT="$work/cert.pem" OV_SIGN_KEY="$work/key.pem" \
  "$release" --build-root "$build_root" --dist "$work/dist" "$edition" >"$work/table.txt"
cat "$work/table.txt"
signed="$work/dist/$edition/Instalador.exe"

osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.txt" 2>&1 \
  || { cat "$work/verify.txt"; fail "the signed installer does not verify"; }
grep -q "Signature verification: ok" "$work/verify.txt" || { cat "$work/verify.txt"; fail "no successful verification reported"; }

# A changed byte inside the program (in its code, far from the signature) must break it.
cp "$signed" "$work/tampered.exe"
printf '\x90' | dd of="$work/tampered.exe" bs=1 seek=4096 conv=notrunc status=none
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/tampered.exe" >/dev/null 2>&1; then
  fail "a tampered installer still verifies"
fi

(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the published files"
digest=$(sha256sum "$signed" | cut -d' ' -f1)
size=$(stat -c %s "$signed")
grep -Eq "^\| $edition \| $edition/Instalador.exe \| $size \| yes \| $digest \|$" "$work/table.txt" \
  || fail "the printed table lacks the line of edition $edition ($size bytes, $digest)"

# Taking the signature off gives the built program back: signing changed nothing else.
osslsigncode remove-signature -in "$signed" -out "$work/unsigned.exe" >/dev/null
cmp -s "$work/unsigned.exe" "$build_root/edition-$edition/app/Instalador.exe" \
  || fail "the signed installer is not the built one with a signature added"
echo "ok: edition $edition signed, verified, listed ($size bytes, $digest)"
