#!/bin/sh
# The Windows release archive: made by cpack, it holds the command, the
# README and the licences, and the command runs from it alone (Windows's own
# DLLs are all it imports).
#
#   windows_release_zip.sh BUILD_DIR WINE_RUNNER OBJDUMP MODEL EXPECTED_SCRIPT
set -eu
build=$1
wine=$2
objdump=$3
model=$4
expected=$5

cd "$build"
cpack -G ZIP >cpack.log 2>&1 || { cat cpack.log; exit 1; }
zip=$(ls wrml2lumivex-*-win64.zip)
top=${zip%.zip}
listing=$(cmake -E tar tf "$zip")
for entry in "$top/wrml2lumivex.exe" "$top/README.md" "$top/docs/formats.md" "$top/docs/windows.md" "$top/licences/README.txt" "$top/licences/zlib.txt" \
             "$top/licences/CLI11.txt" "$top/licences/GCC-runtime-libstdc-libgcc.txt" \
             "$top/licences/mingw-w64-runtime-and-winpthreads.txt" "$top/licences/meshoptimizer.txt" \
             "$top/licences/pugixml.txt"; do
  printf '%s\n' "$listing" | grep -qx "$entry" || { echo "$zip lacks $entry:"; printf '%s\n' "$listing"; exit 1; }
done

unpacked="$build/release-zip-check"
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$build/$zip")
exe="$unpacked/$top/wrml2lumivex.exe"
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)
for dll in $imports; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | shell32.dll | advapi32.dll | user32.dll) ;;
    *) echo "wrml2lumivex.exe needs $dll, which is not Windows's own"; exit 1 ;;
  esac
done

[ "$("$wine" "$exe" --version)" = "wrml2lumivex $(echo "$top" | sed 's/wrml2lumivex-\(.*\)-win64/\1/')" ] ||
  { echo "--version from the archive: $("$wine" "$exe" --version)"; exit 1; }
"$wine" "$exe" -o "$unpacked/out.txt" "$model"
cmp "$unpacked/out.txt" "$expected"
echo "$zip: the command, README and licences; it imports only $(echo $imports) and converts from where it is unpacked"
