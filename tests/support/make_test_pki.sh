#!/bin/sh
# Makes a throw-away PKI for the TLS tests in folder $1 (created fresh; nothing here is kept):
#   ca.pem                   the CA the tests pin
#   good.pem                 localhost (and 127.0.0.1) from that CA
#   wrong-name.pem           other.invalid from that CA
#   expired.pem, future.pem  localhost from that CA, valid only in the past / in the future
#   self-signed.pem          localhost, signed by itself
#   unknown-leaf.pem         localhost from a CA nobody trusts, the leaf alone
#   unknown-chain.pem        the same leaf followed by that unknown CA
#   leaf.key                 the key of every leaf
# Ends by creating $1/done, which is how a caller that cannot wait for the process knows.
set -eu
dir=$1
rm -rf "$dir"
mkdir -p "$dir/newcerts"
cd "$dir"
# RSA keys: Wine's chain check now and then rejects a valid ECDSA signature.
key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }
make_ca() {
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 30 -sha256 \
    -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$1.pem"
}
cat > ca.cnf <<CNF
[ca]
default_ca = test_ca
[test_ca]
database = $dir/index.txt
new_certs_dir = $dir/newcerts
serial = $dir/serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
[leaf]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = \$ENV::SAN
CNF
: > index.txt
echo 1000 > serial
make_ca ca "Test Root CA"
make_ca unknown-ca "Unknown Root CA"
key leaf.key
# leaf NAME CA-STEM SAN START END
leaf() {
  openssl req -new -key leaf.key -subj "/CN=$5" -out "$1.csr"
  SAN=$4 openssl ca -batch -config ca.cnf -cert "$2.pem" -keyfile "$2.key" -in "$1.csr" \
    -out "$1.pem" -extensions leaf -notext -startdate "$3" -enddate "$6" 2>/dev/null
}
now=$(date -u +%Y%m%d%H%M%SZ)
later=$(date -u -d '+30 days' +%Y%m%d%H%M%SZ)
local_names="DNS:localhost,IP:127.0.0.1"
leaf good ca "$now" "$local_names" localhost "$later"
leaf wrong-name ca "$now" "DNS:other.invalid" other.invalid "$later"
leaf expired ca 20200101000000Z "$local_names" localhost 20210101000000Z
leaf future ca 20900101000000Z "$local_names" localhost 20910101000000Z
leaf unknown-leaf unknown-ca "$now" "$local_names" localhost "$later"
cat unknown-leaf.pem unknown-ca.pem > unknown-chain.pem
openssl req -x509 -new -key leaf.key -subj "/CN=localhost" -days 30 -sha256 \
  -addext "subjectAltName=$local_names" -out self-signed.pem
touch done
