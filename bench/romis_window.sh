#!/usr/bin/env bash
# bench/romis_window.sh [BUILD_DIR]: ROMIS itself in its window against the bridge simulator on a
# pseudo-terminal, measured from /proc (CPU of all its threads per wall second, and wake-ups a
# second as the sum of its threads' context switches) in the states it waits in:
#   - the main screen, nothing blinking;
#   - the field question (F5), the cursor blinking at the typed answer;
#   - an axis measurement (F1) while the bridge takes 8 s to reply, the job mark blinking;
#   - the main screen again with a sound device (SDL's dummy device, which plays in real time).
# Needs Xvfb when there is no DISPLAY (Debian package xvfb) and xdotool for the keys (package
# xdotool); without them it says so and stops. Takes about two minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${QMB_BUILD_DIR:-$root/build}}" && pwd)
seconds=${QMB_BENCH_SECONDS:-6}

command -v xdotool >/dev/null || { echo "romis_window: skipped: no xdotool (Debian package xdotool)"; exit 0; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qmb-bench-romis-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "romis_window: skipped: no display and no Xvfb (Debian package xvfb)"; exit 0; }
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"
  echo "on Xvfb $DISPLAY (software drawing only)"
fi

# CPU seconds of a process's threads so far (from their schedstat, in nanoseconds: /proc/PID/stat
# counts in 10 ms ticks, too coarse here), and their context switches.
cpu() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.6f\n", n / 1e9 }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
measure() {  # measure PID WHAT
  local c0 s0 c1 s1
  c0=$(cpu "$1"); s0=$(switches "$1")
  sleep "$seconds"
  c1=$(cpu "$1"); s1=$(switches "$1")
  awk -v w="$2" -v c0="$c0" -v c1="$c1" -v s="$((s1 - s0))" -v t="$seconds" \
    'BEGIN { printf "%-44s %6.3f %% of a core  %6.1f wake-ups/s\n", w, 100 * (c1 - c0) / t, s / t }'
}

run() {  # run AUDIO_DRIVER: one ROMIS from its start to its main screen; leaves its pid in $romis
  local dir="$work/romis-$1"
  mkdir -p "$dir"
  "$build/session/qmb-seed" ROMIS "$dir" >/dev/null
  "$build/simulator/qmb-sim" --link "$dir/COM1" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 1 100); do [ -L "$dir/COM1" ] && break; sleep 0.05; done
  (cd "$dir" && COM1="$dir/COM1" SDL_AUDIODRIVER="$1" exec "$build/romis/romis" 2>/dev/null) &
  romis=$!
  pids+=("$romis")
  window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --name '^ROMIS$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  xdotool windowfocus "$window" 2>/dev/null || true
  sleep 30  # the start-up: the bridge's hand-shake, levelling and zeroing take about 25 s
}

key() { xdotool windowfocus "$window" 2>/dev/null || true; xdotool key "$1"; }

run alsa-not-there
measure "$romis" "main screen, nothing blinking"
key F5
sleep 1
measure "$romis" "field question (cursor)"
for k in 3 0 0 Return; do key "$k"; sleep 0.2; done  # the field it has: 300 A/m
sleep 5
key F1
sleep 1
measure "$romis" "axis measurement: 8 s reply wait (job mark)"
sleep 10
kill "$romis"

run dummy
measure "$romis" "main screen, with a sound device"
