#!/usr/bin/env bash
# The version record in the executable's .selka.version section is exactly the expected text.
# Usage: check_version_record.sh SELKA EXPECTED
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
objcopy --dump-section .selka.version="$scratch/record" "$1" "$scratch/copy"
diff -u "$2" "$scratch/record"
