#!/usr/bin/env bash
# An X server of our own (Xvfb) on a free display, for the preview's tests and
# the window's timings. Sourced; wrml_start_xvfb [WIDTHxHEIGHT] exports
# DISPLAY and sets wrml_xvfb_pid, which the caller's EXIT trap kills.
wrml_start_xvfb() {
  local n size="${1:-1280x1024}"
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    wrml_xvfb_pid=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$wrml_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    # A server that died at once found its display taken where this /tmp
    # cannot see it (another root on the same machine): the next number.
    if kill -0 "$wrml_xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    kill "$wrml_xvfb_pid" 2>/dev/null
  done
  echo "no free X display number" >&2
  return 1
}

# For the timing scripts: a scratch folder in $work and an X server of our
# own for the window under test, both gone when the script exits.
wrml_timing_session() {
  work="$(mktemp -d)"
  wrml_xvfb_pid=""
  trap '[ -n "$wrml_xvfb_pid" ] && kill "$wrml_xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
  wrml_start_xvfb
  export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
}
