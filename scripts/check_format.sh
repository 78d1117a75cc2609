#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says; lists those that
# are not (clang-format -i FILE mends one). Usage: check_format.sh [SOURCE_ROOT]
set -uo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 1; }
unformatted=0
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    unformatted=$((unformatted + 1))
  fi
done < <(find app bench crypto download installer net platform protocols tests tools ui \
           -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)
echo "check_format: $checked files, $unformatted not formatted"
[ "$unformatted" -eq 0 ]
