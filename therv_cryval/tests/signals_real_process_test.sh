#!/usr/bin/env bash
# THERV and CRYVAL themselves, as real processes, against qmb-sim on a pseudo-terminal: every
# signal whose default action ends the process, sent once the bridge has answered, ends with the
# heater switched off, read in the bridge's exchange log. A request to end (SIGTERM, SIGQUIT,
# SIGUSR1, SIGPIPE, the real-time signals, ...) goes through the program's own end: "H 0000"
# last, exit status 0. A crash signal (SIGSEGV, SIGABRT, ...) sends the emergency words from its
# handler: "S", "H 0000", and the process dies as the signal would (killed by it; in the
# sanitizer build SIGSEGV, SIGBUS and SIGFPE end in AddressSanitizer's report, status 1).
#
# The window is SDL's offscreen driver (no display needed), the sound SDL's dummy device; the
# simulator answers at once, so each case takes about five seconds, and the cases run side by
# side. The same in a run, with the heater on, and the lost display: lost_display_test.sh.
#
#   signals_real_process_test.sh THERV_BINARY CRYVAL_BINARY QMB_SIM QMB_SEED SANITIZED(0|1)
set -euo pipefail
therv=${1:?usage: signals_real_process_test.sh therv cryval qmb-sim qmb-seed sanitized}
cryval=${2:?}
sim=${3:?}
seed=${4:?}
sanitized=${5:-0}
# The programs run in their own directories.
therv=$(realpath "$therv")
cryval=$(realpath "$cryval")
sim=$(realpath "$sim")
seed=$(realpath "$seed")
ulimit -c 0  # the crash signals' default action dumps a core
work=$(mktemp -d "${TMPDIR:-/tmp}/qmb-signals-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Every reply at once; the program's own pauses remain (its title, the settle times).
fast='"actionTimes": {"u": 0.05, "R": 0.05, "F": 0.05, "Z": 0.05, "XC0": 0.05, "XC1": 0.05,
  "Y": 0.05, "#": 0.05, "XP1": 0.05, "C": 0.05, "T": 0.05, "B": 0.05, "H": 0.05}'
printf '{%s}\n' "$fast" >"$work/therv.json"
printf '{"temperature": {"device": "cryostat"}, %s}\n' "$fast" >"$work/cryval.json"

requests=(TERM INT HUP QUIT USR1 USR2 PIPE ALRM VTALRM PROF XCPU XFSZ IO PWR STKFLT RTMIN RTMAX)
crashes=(SEGV BUS FPE ILL ABRT TRAP SYS)

# run_case NAME PROGRAM BINARY SIGNAL: one program, one signal; writes NAME/verdict.
run_case() {
  local name=$1 program=$2 binary=$3 signal=$4
  local dir="$work/$name" config="$work/${program,,}.json"
  mkdir -p "$dir"
  {
    "$seed" "$program" "$dir" --sim "$config" >/dev/null
    "$sim" --config "$config" --link "$dir/COM1" --log "$dir/bridge.log" 2>"$dir/sim.err" &
    local simPid=$!
    for _ in $(seq 1 200); do [ -L "$dir/COM1" ] && break; sleep 0.05; done
    (cd "$dir" && COM1="$dir/COM1" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
      exec "$binary" >"$dir/out" 2>"$dir/err") &
    local pid=$!
    # The bridge has answered (the crash words are armed) and the start-up goes on.
    local answered=""
    for _ in $(seq 1 600); do
      grep -q -- '-> \*\* LEVEL SET' "$dir/bridge.log" 2>/dev/null && { answered=yes; break; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    local before
    before=$(wc -l <"$dir/bridge.log")
    local status=0
    if [ -n "$answered" ]; then
      kill -s "$signal" "$pid"
      # Bounded: a program that does not end within 30 s has failed anyway.
      for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    fi
    { wait "$pid"; } 2>/dev/null || status=$?
    kill -TERM "$simPid" 2>/dev/null || true
    wait "$simPid" || true
    if [ -z "$answered" ]; then
      echo "FAIL: the bridge never answered"
    else
      local after
      after=$(tail -n +"$((before + 1))" "$dir/bridge.log" | grep -- '<- ' || true)
      local lastHeating
      lastHeating=$(printf '%s\n' "$after" | grep -- '<- H' | tail -1 || true)
      local expected
      if [[ " ${crashes[*]} " == *" $signal "* ]]; then
        local number
        number=$(kill -l "$signal")
        if [ "$sanitized" = 1 ] && [[ " SEGV BUS FPE " == *" $signal "* ]]; then
          expected="status 1 with the sanitizer's report"
          [ "$status" -eq 1 ] && grep -q AddressSanitizer "$dir/err" || expected="!$expected"
        else
          expected="killed by SIG$signal"
          [ "$status" -eq $((128 + number)) ] || expected="!$expected"
        fi
        printf '%s\n' "$after" | grep -q -- '<- S$' || expected="!no stop before the heater"
      else
        expected="status 0"
        [ "$status" -eq 0 ] || expected="!$expected"
      fi
      if [[ $lastHeating != *'<- H 0000' ]]; then
        echo "FAIL: the last heating command after SIG$signal is '${lastHeating:-none}'"
      elif [[ $expected == !* ]]; then
        echo "FAIL: SIG$signal ended with status $status, expected ${expected#!}"
      else
        echo "ok: SIG$signal: heater off ($lastHeating), $expected"
      fi
    fi
  } >"$dir/verdict" 2>"$dir/shell.err"  # (the shell tells of a death by a signal there)
}

cases=()
for s in "${requests[@]}" "${crashes[@]}"; do cases+=("THERV:$s"); done
cases+=(CRYVAL:QUIT CRYVAL:USR2 CRYVAL:SEGV CRYVAL:ABRT)

# A few at a time: each is a program with its SDL and a simulator.
batch=8
for ((i = 0; i < ${#cases[@]}; i += batch)); do
  running=()
  for c in "${cases[@]:i:batch}"; do
    program=${c%%:*}
    signal=${c#*:}
    binary=$therv
    [ "$program" = CRYVAL ] && binary=$cryval
    run_case "$program-$signal" "$program" "$binary" "$signal" &
    running+=($!)
    pids+=($!)
  done
  for p in "${running[@]}"; do wait "$p" || true; done
done

failed=0
for c in "${cases[@]}"; do
  name="${c%%:*}-${c#*:}"
  verdict=$(cat "$work/$name/verdict" 2>/dev/null || echo "FAIL: no verdict")
  echo "$name: $verdict"
  if [[ $verdict != ok:* ]]; then
    failed=$((failed + 1))
    for f in bridge.log err out sim.err shell.err; do
      [ -s "$work/$name/$f" ] && tail -n 15 "$work/$name/$f" | sed "s|^|    $f: |"
    done
  fi
done
passed=$((${#cases[@]} - failed))
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
