#!/usr/bin/env bash
# An X server of our own (Xvfb) on a free display, for the preview's tests and
# the window's timings. Sourced; wrml_start_xvfb [WIDTHxHEIGHT] exports
# DISPLAY and sets wrml_xvfb_pid, which the caller's EXIT trap kills.
wrml_start_xvfb() {
  local size="${1:-1280x1024}" told n=""
  # Xvfb takes the first display free to it and says which: servers started
  # side by side (CTest's parallel runs, a chroot sharing the abstract
  # sockets) cannot end up on one number, as a scan of /tmp let them.
  told="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$told" >/dev/null 2>&1 &
  wrml_xvfb_pid=$!
  for _ in $(seq 100); do
    n="$(tr -dc 0-9 < "$told")"
    [ -n "$n" ] && break
    kill -0 "$wrml_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$told"
  if [ -n "$n" ] && kill -0 "$wrml_xvfb_pid" 2>/dev/null; then
    export DISPLAY=":$n"
    return 0
  fi
  kill "$wrml_xvfb_pid" 2>/dev/null
  echo "Xvfb did not start" >&2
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
