#!/usr/bin/env bash
# Configuring the release preset refuses placeholder server and contacts, naming each setting
# that still holds one, unless OV_ALLOW_PLACEHOLDERS=ON; real values configure.
# Usage: placeholders_refused.sh SOURCE-DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

real=(-DOV_BASE_URL=http://downloads.ovilar.com.br/instalador/ -DOV_VENDOR_EMAIL=contato@ovilar.com.br
      "-DOV_VENDOR_PHONE=(11) 3333-4444" -DOV_VENDOR_WHATSAPP=5511988887777
      "-DOV_VENDOR_WHATSAPP_SHOWN=(11) 98888-7777" -DOV_VENDOR_SITE=www.ovilar.com.br)
all="OV_BASE_URL, OV_VENDOR_EMAIL, OV_VENDOR_PHONE, OV_VENDOR_WHATSAPP, OV_VENDOR_WHATSAPP_SHOWN, OV_VENDOR_SITE"

# case NAME, expected outcome (refused: the settings it must name | configured), definitions...
check() {
  local name=$1 expected=$2
  shift 2
  local log="$work/$name.log"
  (cd "$source_dir" && cmake --preset win32-release -B "$work/$name" "$@") >"$log" 2>&1
  local rc=$?
  # CMake wraps long messages; compare on one line.
  local text
  text=$(tr -s ' \n' '  ' <"$log")
  if [ "$expected" = configured ]; then
    [ $rc -eq 0 ] && return 0
    echo "FAIL: $name: configuring was refused"; cat "$log"
  elif [ $rc -eq 0 ]; then
    echo "FAIL: $name: configured, expected a refusal naming $expected"
  elif [[ "$text" != *"but $expected still hold placeholder values"* ]]; then
    echo "FAIL: $name: refused without naming exactly $expected:"; sed -n '/CMake Error/,/^$/p' "$log"
  else
    return 0
  fi
  failures=$((failures + 1))
}

check defaults "$all"
check example_site "OV_VENDOR_SITE" "${real[@]}" -DOV_VENDOR_SITE=www.ovilar.example
check example_address "OV_BASE_URL, OV_VENDOR_EMAIL" "${real[@]}" \
  -DOV_BASE_URL=http://files.ovilar.example:8080/instalador/ -DOV_VENDOR_EMAIL=vendas@loja.example
check allowed configured -DOV_ALLOW_PLACEHOLDERS=ON
check real_values configured "${real[@]}"
[ $failures -eq 0 ] && echo "ok: placeholders refused, allowed on request, real values accepted"
exit $((failures > 0))
