#!/usr/bin/env bash
# Writes the shared table of signed folders that both the verifier library (in both builds) and
# `ovsign verify` must judge alike. Only standard tools make them (openssl, sha256sum), so the
# checks are measured against the reference implementations, and no private key is committed:
# every run makes fresh ones.
#
#   OUT/keys/    vendor.key vendor.pub other.key other.pub p384.pub rsa.pub, compressed.pub
#                (the vendor's public key with its point compressed)
#   OUT/<case>/  a small release folder with SHA256SUMS and SHA256SUMS.sig
#   good             signed by the vendor, untouched
#   tampered-manifest  one byte of SHA256SUMS changed after signing
#   changed-byte     one byte of a listed file changed after signing
#   changed-file     a listed program replaced by an HTML page after signing
#   missing-file     a listed file removed after signing
#   extra-file       a file added after signing
#   crlf             SHA256SUMS written with CR LF line ends, then signed by the vendor
#   other-key        signed with a key that is not the vendor's
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/keys"
keys=$out/keys

ec_key() {
  openssl genpkey -algorithm EC -pkeyopt "ec_paramgen_curve:$2" -out "$keys/$1.key" 2>/dev/null
  openssl pkey -in "$keys/$1.key" -pubout -out "$keys/$1.pub"
}
ec_key vendor P-256
ec_key other P-256
ec_key p384 P-384
openssl pkey -in "$keys/vendor.key" -pubout -ec_conv_form compressed -out "$keys/compressed.pub"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$keys/rsa.key" 2>/dev/null
openssl pkey -in "$keys/rsa.key" -pubout -out "$keys/rsa.pub"

# A release folder: programs at the top and in a sub-folder, a file with a space in its name.
payload() {
  mkdir -p "$1/Programas" "$1/dados/2026"
  head -c 70000 /dev/urandom >"$1/RAR.exe"
  printf 'A' | dd of="$1/RAR.exe" bs=1 seek=4096 conv=notrunc status=none  # changed-byte's byte
  head -c 150000 /dev/urandom >"$1/Programas/Firebird3.0.exe"
  printf 'echo instalado\r\n' >"$1/instala.bat"
  printf 'tabela de exemplo\n' >"$1/dados/2026/Banco Exemplo.fdb"
}

manifest() {
  (cd "$1" && find . -type f ! -name 'SHA256SUMS*' | sed 's|^\./||' | LC_ALL=C sort |
     while IFS= read -r file; do sha256sum -- "$file"; done) >"$1/SHA256SUMS"
}

sign() {
  openssl dgst -sha256 -sign "$keys/$2.key" -out "$1/SHA256SUMS.sig" "$1/SHA256SUMS"
}

signed_release() {
  payload "$out/$1"
  manifest "$out/$1"
  sign "$out/$1" "${2:-vendor}"
}

signed_release good

signed_release tampered-manifest
# The first digit of the first listed digest, changed to another hexadecimal digit.
first=$(head -c 1 "$out/tampered-manifest/SHA256SUMS")
if [ "$first" = 0 ]; then swap=1; else swap=0; fi
printf '%s' "$swap" | dd of="$out/tampered-manifest/SHA256SUMS" bs=1 seek=0 conv=notrunc status=none

signed_release changed-byte
printf 'B' | dd of="$out/changed-byte/RAR.exe" bs=1 seek=4096 conv=notrunc status=none

signed_release changed-file
printf '<!DOCTYPE html><html><body>Acesso restrito: entre na rede</body></html>\n' \
  >"$out/changed-file/Programas/Firebird3.0.exe"

signed_release missing-file
rm "$out/missing-file/instala.bat"

signed_release extra-file
printf 'não listado\n' >"$out/extra-file/Programas/extra.exe"

payload "$out/crlf"
manifest "$out/crlf"
sed -i 's/$/\r/' "$out/crlf/SHA256SUMS"
sign "$out/crlf" vendor

signed_release other-key other
