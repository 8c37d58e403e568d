#!/usr/bin/env bash
# THERV itself in its window under Xvfb, driven by xdotool into a run with the heater on against
# qmb-sim on a pseudo-terminal; then the display is lost, or a signal comes, and the bridge's
# exchange log must end with the heater switched off:
#   - windowkill: the window's X client killed (xdotool windowkill), as a crashed or ended
#     session does: the program's own end, "H 0000", status 0;
#   - server: the X server itself killed: the same;
#   - SIGQUIT (Ctrl+\ in the launching terminal): the same;
#   - SIGSEGV: the crash handler's words, "S" then "H 0000", and death by the signal (in the
#     sanitizer build AddressSanitizer's report and status 1).
# Each case has its own Xvfb, simulator and directory; they run side by side, in about forty
# seconds. Needs Xvfb and xdotool (Debian packages xvfb, xdotool): without them the test is
# skipped (exit 77).
#
#   lost_display_test.sh THERV_BINARY QMB_SIM QMB_SEED SANITIZED(0|1)
set -euo pipefail
therv=${1:?usage: lost_display_test.sh therv qmb-sim qmb-seed sanitized}
sim=${2:?}
seed=${3:?}
sanitized=${4:-0}
# The programs run in their own directories.
therv=$(realpath "$therv")
sim=$(realpath "$sim")
seed=$(realpath "$seed")
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: no $tool (Debian packages xvfb and xdotool)"
    exit 77
  fi
done
ulimit -c 0
work=$(mktemp -d "${TMPDIR:-/tmp}/qmb-lost-display-XXXXXX")
cleanup() {
  # Each case ends what it started; this only catches a case cut short.
  for f in "$work"/*/pids; do
    [ -f "$f" ] && while read -r p; do kill -KILL "$p" 2>/dev/null || true; done <"$f"
  done
  rm -rf "$work"
}
trap cleanup EXIT

printf '{"actionTimes": {"u": 0.05, "R": 0.05, "F": 0.05, "Z": 0.05, "XC1": 0.05, "Y": 0.05,
  "#": 0.05, "C": 0.05, "T": 0.05, "B": 0.05, "H": 0.05}}\n' >"$work/therv.json"

# run_case NAME: writes NAME/verdict.
run_case() {
  local name=$1
  local dir="$work/$name"
  mkdir -p "$dir"
  {
    "$seed" THERV "$dir" --sim "$work/therv.json" >/dev/null
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>"$dir/xvfb.err" &
    local xvfb=$!
    echo "$xvfb" >>"$dir/pids"
    for _ in $(seq 1 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
    exec 3>&-
    local display
    display=":$(tr -d '[:space:]' <"$dir/display")"
    "$sim" --config "$work/therv.json" --link "$dir/COM1" --log "$dir/bridge.log" \
      2>"$dir/sim.err" &
    local simPid=$!
    echo "$simPid" >>"$dir/pids"
    for _ in $(seq 1 200); do [ -L "$dir/COM1" ] && break; sleep 0.05; done
    (cd "$dir" && DISPLAY=$display COM1="$dir/COM1" SDL_AUDIODRIVER=dummy \
      exec "$therv" >"$dir/out" 2>"$dir/err") &
    local pid=$!
    echo "$pid" >>"$dir/pids"

    # Through the start-up (the cooling test passes at its second OK) to the run screen, START.
    local window=""
    for _ in $(seq 1 600); do
      [ "$(grep -c 'COOLING IS OK' "$dir/bridge.log" 2>/dev/null)" -ge 2 ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    window=$(DISPLAY=$display xdotool search --name '^THERV$' 2>/dev/null | head -1 || true)
    local heating=""
    if [ -n "$window" ]; then
      sleep 2
      key() {
        DISPLAY=$display xdotool windowfocus "$window" 2>/dev/null || true
        DISPLAY=$display xdotool "$@"
        sleep 1.5
      }
      key key F5        # the run parameters as they are
      key key Return    # the output path: the current directory
      key type RUN      # the curve file's name
      key key Return
      key key S         # a specimen
      key key Return    # no correction curve
      key key F5        # START
      for _ in $(seq 1 300); do
        grep -q -E -- '<- H 0*[1-9]' "$dir/bridge.log" && { heating=yes; break; }
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    local before
    before=$(wc -l <"$dir/bridge.log")
    if [ -n "$heating" ]; then
      sleep 1
      case $name in
        windowkill) DISPLAY=$display xdotool windowkill "$window" ;;
        server) kill -TERM "$xvfb" ;;
        QUIT) kill -QUIT "$pid" ;;
        SEGV) kill -SEGV "$pid" ;;
      esac
      for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    local status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    kill -TERM "$simPid" 2>/dev/null || true
    wait "$simPid" || true
    kill -TERM "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true

    if [ -z "$window" ]; then
      echo "FAIL: no window (or the start-up did not pass the cooling test)"
    elif [ -z "$heating" ]; then
      echo "FAIL: the run did not start heating"
    else
      local after lastHeating expected
      after=$(tail -n +"$((before + 1))" "$dir/bridge.log" | grep -- '<- ' || true)
      lastHeating=$(printf '%s\n' "$after" | grep -- '<- H' | tail -1 || true)
      expected="status 0"
      if [ "$name" = SEGV ]; then
        if [ "$sanitized" = 1 ]; then
          expected="status 1 with the sanitizer's report"
          [ "$status" -eq 1 ] && grep -q AddressSanitizer "$dir/err" || expected="!$expected"
        else
          expected="killed by SIGSEGV"
          [ "$status" -eq $((128 + $(kill -l SEGV))) ] || expected="!$expected"
        fi
        printf '%s\n' "$after" | grep -q -- '<- S$' || expected="!no stop before the heater"
      else
        [ "$status" -eq 0 ] || expected="!$expected"
        if [ "$name" = windowkill ] || [ "$name" = server ]; then
          grep -q 'connection to the display is lost' "$dir/err" ||
            expected="!the loss told on standard error"
        fi
      fi
      if [[ $lastHeating != *'<- H 0000' ]]; then
        echo "FAIL: the last heating command is '${lastHeating:-none}'"
      elif [[ $expected == !* ]]; then
        echo "FAIL: ended with status $status, expected ${expected#!}"
      else
        echo "ok: heater off ($lastHeating), $expected"
      fi
    fi
  } >"$dir/verdict" 2>"$dir/shell.err"  # (the shell tells of a death by a signal there)
}

cases=(windowkill server QUIT SEGV)
running=()
for c in "${cases[@]}"; do
  run_case "$c" &
  running+=($!)
done
for p in "${running[@]}"; do wait "$p" || true; done

failed=0
for c in "${cases[@]}"; do
  verdict=$(cat "$work/$c/verdict" 2>/dev/null || echo "FAIL: no verdict")
  echo "$c: $verdict"
  if [[ $verdict != ok:* ]]; then
    failed=$((failed + 1))
    for f in bridge.log err out sim.err xvfb.err shell.err; do
      [ -s "$work/$c/$f" ] && tail -n 15 "$work/$c/$f" | sed "s|^|    $f: |"
    done
  fi
done
echo "$((${#cases[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
