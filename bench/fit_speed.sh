#!/usr/bin/env bash
# What fitting to a row budget costs the command end to end: wrml2lumivex
# --reader scene -o OUT on a generated VRML97 scene of about 1 M triangles,
# plain and with --max-rows, each a fresh process (best wall clock of RUNS,
# the highest peak resident set). The runs alternate, so a slower spell of the
# machine falls on both. The memory the scene read holds is the plain run's
# peak less that of a one-shape scene, the process's own floor.
# Targets: fitted time at most 3 x plain; memory added by fitting at most 2 x
# what the plain read holds.
# Usage: bench/fit_speed.sh [BUILD_DIR] [MB] [BUDGET] [RUNS]   (default: build 41 30000 3)
set -euo pipefail
build="${1:-build}"
mb="${2:-41}"
budget="${3:-30000}"
runs="${4:-3}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
cli="$build/src/cli/wrml2lumivex"

once() { # once MODEL [OPTIONS...]: "seconds KiB user system" of one run
  local model="$1"
  shift
  rm -f "$data/out.txt"
  sync
  if ! /usr/bin/time -o "$data/time" -f '%e %M %U %S' "$cli" --reader scene --quiet "$@" -o "$data/out.txt" \
       "$model" 2>"$data/err"; then
    echo "failed: $cli --reader scene --quiet $* -o OUT $model" >&2
    cat "$data/err" >&2
    exit 1
  fi
  tail -n 1 "$data/time"
}

"$build/bench/generate_model" scene "$mb" "$data/scene.wrl"
"$build/bench/generate_model" scene 0 "$data/floor.wrl"
cat "$data/scene.wrl" >/dev/null

plain=() fitted=()
for _ in $(seq "$runs"); do
  plain+=("$(once "$data/scene.wrl")")
  triangles=$(grep -c '^f ' "$data/out.txt")
  rows=$(wc -l <"$data/out.txt")
  fitted+=("$(once "$data/scene.wrl" --max-rows "$budget")")
  fitted_rows=$(wc -l <"$data/out.txt")
  fitted_triangles=$(grep -c '^f ' "$data/out.txt")
done
floor=$(once "$data/floor.wrl")

best() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { print $1 }'; }
cpu() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { print $3 + $4 }'; } # of the best run
peak() { printf '%s\n' "$@" | sort -k2 -n | awk 'END { print $2 }'; }

awk -v size="$(stat -c %s "$data/scene.wrl")" -v tri="$triangles" -v rows="$rows" \
    -v frows="$fitted_rows" -v ftri="$fitted_triangles" -v budget="$budget" -v runs="$runs" \
    -v pt="$(best "${plain[@]}")" -v ft="$(best "${fitted[@]}")" \
    -v pc="$(cpu "${plain[@]}")" -v fc="$(cpu "${fitted[@]}")" -v load="$(cut -d ' ' -f 1 /proc/loadavg)" \
    -v pm="$(peak "${plain[@]}")" -v fm="$(peak "${fitted[@]}")" -v floor="${floor#* }" '
  BEGIN {
    printf "model: generated scene, %.1f MB, %d triangles, %d rows; fitted to %d rows: %d rows, %d triangles\n",
           size / 1e6, tri, rows, budget, frows, ftri
    printf "%-22s %10s %12s %14s\n", "best of " runs, "seconds", "peak MiB", "CPU seconds"
    printf "%-22s %10.2f %12.1f %14.2f\n", "plain", pt, pm / 1024, pc
    printf "%-22s %10.2f %12.1f %14.2f\n", "--max-rows " budget, ft, fm / 1024, fc
    printf "%-22s %10s %12.1f\n", "one-shape floor", "", floor / 1024
    held = pm - floor
    added = fm - pm
    printf "time: fitted / plain = %.2f (target <= 3)%s\n", ft / pt, ft / pt <= 3 ? "" : "  MISS"
    printf "memory: the plain read holds %.1f MiB, fitting adds %.1f MiB = %.2f x (target <= 2)%s\n",
           held / 1024, added / 1024, added / held, added / held <= 2 ? "" : "  MISS"
    printf "load average at the end: %s\n", load
    if (frows > budget) printf "MISS: the fitted script has %d rows, over the budget of %d\n", frows, budget
  }'
