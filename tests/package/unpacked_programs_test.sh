#!/bin/sh
# The programs and manuals as the package holds them, run from its unpacked
# tree: they find every library, convert as the build's own command does,
# answer --version and --help with no display, and the manuals render and
# name every option --help lists.
#   unpacked_programs_test.sh UNPACKED_DIR BUILD_COMMAND TEST_DATA VERSION
set -eu
unpacked=$1 built=$2 data=$3 version=$4
bin=$unpacked/usr/bin
man1=$unpacked/usr/share/man/man1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }

for program in wrml2lumivex wrmltolumivex; do
  missing=$(ldd "$bin/$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
done

# NAME MODEL [OPTIONS...]: the packaged command's script is the build's, byte for byte.
same_script() {
  name=$1 model=$2
  shift 2
  "$bin/wrml2lumivex" --quiet "$@" -o "$work/$name.packaged" "$model" || fail "$name: the packaged command failed"
  "$built" --quiet "$@" -o "$work/$name.built" "$model" || fail "$name: the build's command failed"
  if cmp "$work/$name.packaged" "$work/$name.built"; then
    echo "ok: $name converts to the same $(wc -c <"$work/$name.built") bytes"
  else
    fail "$name: the packaged command's script differs from the build's"
  fi
}
same_script "line layout" "$data/golden/worked_example/worked_example.wrl"
cmp "$work/line layout.packaged" "$data/golden/worked_example/worked_example.expected" ||
  fail "the line layout's script is not worked_example.expected"
same_script "scene, gzip" "$data/scene/gzip_grid/gzip_grid.wrl.gz" --reader scene
# Fitting is meshoptimizer's, a library of its own.
same_script "scene, fitted" "$data/scene/vrml1_primitives/vrml1_primitives.wrl" --reader scene --max-rows 120
[ "$(wc -l <"$work/scene, fitted.packaged")" -le 120 ] || fail "the fitted script has more than 120 rows"

# No display at all: --version and --help must not need one.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
for program in wrml2lumivex wrmltolumivex; do
  got=$(nodisplay "$bin/$program" --version 2>"$work/err") || fail "$program --version: status $?"
  [ "$got" = "$program $version" ] || fail "$program --version says \"$got\", not \"$program $version\""
  nodisplay "$bin/$program" --help >"$work/$program.help" 2>"$work/err" || fail "$program --help: status $?"
  grep -q '^Usage: ' "$work/$program.help" || fail "$program --help has no usage line"
done
# The window itself starts from the package (its platform plugin, resources
# and libraries) and is still up when stopped.
started=0
QT_QPA_PLATFORM=offscreen timeout 4 "$bin/wrmltolumivex" "$data/golden/worked_example/worked_example.wrl" \
  >"$work/window.out" 2>&1 || started=$?
[ $started -eq 124 ] || { fail "the window ended with status $started before it was stopped"; cat "$work/window.out"; }

for program in wrml2lumivex wrmltolumivex; do
  page=$man1/$program.1.gz
  MANWIDTH=80 man -l "$page" >"$work/$program.txt" 2>"$work/man-err" || fail "man -l $page: status $?"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  grep -Eq "^ *$program +- " "$work/$program.txt" || fail "$program(1) has no NAME line"
  # Every option --help lists is in the manual.
  options=$(grep -o -- '--[a-z][a-z-]*' "$work/$program.help" | sort -u)
  for option in $options; do
    grep -q -- "$option" "$work/$program.txt" || fail "$program(1) lacks $option, which --help lists"
  done
  echo "ok: $program(1) renders ($(wc -l <"$work/$program.txt") lines) with the $(echo $options | wc -w) options of --help"
done
exit $status
