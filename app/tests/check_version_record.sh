#!/usr/bin/env bash
# The version record in the executable's .selka.version section is exactly the expected text
# (NUL bytes aside: AddressSanitizer pads globals with them).
# Usage: check_version_record.sh SELKA EXPECTED
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
objcopy --dump-section .selka.version="$scratch/record" "$1" "$scratch/copy"
tr -d '\000' <"$scratch/record" >"$scratch/text"
diff -u "$2" "$scratch/text"
