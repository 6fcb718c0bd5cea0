#!/usr/bin/env bash
# The Windows executable imports only Windows' own DLLs and is a GUI program, and the zip holds
# exactly the executable, the licence and the read-me, the executable being the one built.
# Usage: packages_test.sh OBJDUMP SELKA_EXE ZIP
set -euo pipefail
objdump=$1 selka=$2 zip=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The system's own libraries (without them there is no Win32 program); anything else, such as
# the C++ runtime's or the threads library's DLLs, would have to travel with the executable.
own='^(KERNEL32|USER32|GDI32|msvcrt|ADVAPI32|SHELL32|ole32|OLEAUT32|COMCTL32|COMDLG32|IMM32|WINMM|SHCORE|UxTheme|dwmapi|VERSION)\.dll$'
headers=$("$objdump" -p "$selka")
dlls=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
[[ -n "$dlls" ]] || fail "objdump lists no imported DLL"
echo "imports:" $dlls
others=$(grep -Eiv "$own" <<<"$dlls" || true)
[[ -z "$others" ]] || fail "Selka.exe imports DLLs that are not Windows' own: $others"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "Selka.exe is not a Windows GUI program"

listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[[ "$listing" == "LICENSE.txt README.txt Selka.exe " ]] || fail "the zip holds: $listing"
unzip -p "$zip" Selka.exe | cmp -s - "$selka" || fail "the zip's Selka.exe is not the one built"
unzip -p "$zip" README.txt | grep -q $'\r$' || fail "README.txt has no Windows line ends"
echo "zip: $listing($(stat -c %s "$zip") bytes); Selka.exe: $(stat -c %s "$selka") bytes"
