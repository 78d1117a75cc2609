#!/bin/sh
# Makes the sample site's TLS files in folder $1, once: later calls keep them, so that every
# build of the sample-site installer pins the same CA. They are made again when missing or when
# a certificate ends within 30 days.
#   ca.pem                 the test CA, which the sample-site installer trusts instead of the system
#   localhost.pem          the site's certificate for localhost, followed by ca.pem (nginx's chain)
#   localhost.key          its private key
# The CA's own key is thrown away once the certificate is made: nothing else is ever signed
# with it. Nothing here is ever committed; it lives in the build folder.
# Usage: make_site_tls.sh DIR [CA-NAME]
set -eu
dir=$1
ca_name=${2:-Ovilar Sample Site Test CA}
month=2592000
if [ -s "$dir/ca.pem" ] && [ -s "$dir/localhost.pem" ] && [ -s "$dir/localhost.key" ] &&
   openssl x509 -checkend $month -noout -in "$dir/ca.pem" >/dev/null &&
   openssl x509 -checkend $month -noout -in "$dir/localhost.pem" >/dev/null; then
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# RSA keys: Wine's chain check now and then rejects a valid ECDSA signature.
key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }
key "$work/ca.key"
openssl req -x509 -new -key "$work/ca.key" -subj "/CN=$ca_name" -days 825 -sha256 \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out "$work/ca.pem"
key "$work/localhost.key"
cat >"$work/leaf.cnf" <<CNF
[leaf]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
CNF
openssl req -new -key "$work/localhost.key" -subj "/CN=localhost" -out "$work/localhost.csr"
openssl x509 -req -in "$work/localhost.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -set_serial "0x$(openssl rand -hex 8)" -days 824 -sha256 -extfile "$work/leaf.cnf" \
  -extensions leaf -out "$work/localhost.crt" 2>/dev/null
cat "$work/localhost.crt" "$work/ca.pem" >"$work/localhost.pem"
mkdir -p "$dir"
# The key last: a folder with all three files is complete.
for name in ca.pem localhost.pem localhost.key; do
  cp "$work/$name" "$dir/$name.new" && mv "$dir/$name.new" "$dir/$name"
done
chmod 600 "$dir/localhost.key"
