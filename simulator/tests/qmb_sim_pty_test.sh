#!/usr/bin/env bash
# qmb-sim serves the bridge on a pseudo-terminal: a shell opens the terminal as a serial program
# would, makes first contact and gets the bridge's answer; the link and the log work; SIGTERM
# ends it cleanly. Every wait is an I/O wait with a time limit.
set -euo pipefail
sim=${1:?usage: qmb_sim_pty_test.sh path/to/qmb-sim}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.err "$work"/*.log; do [ -f "$f" ] && sed "s|^|  $(basename "$f"): |" "$f" >&2; done
  exit 1
}

# Sends $2 on the terminal $1 and reads exactly $3 bytes back into the file $work/reply (the
# terminal is set up as a serial program sets up its port: raw, and a read waits for a byte).
exchange() {
  local pty=$1 command=$2 count=$3
  stty -F "$pty" raw -echo min 1 time 0
  exec {fd}<>"$pty"
  printf '%s' "$command" >&"$fd"
  timeout 10 head -c "$count" <&"$fd" >"$work/reply" || true
  exec {fd}>&-
}
# Whether the reply is exactly the bytes of the printf format $1.
reply_is() { printf "$1" | cmp -s - "$work/reply"; }
shown() { od -An -c "$work/reply" | tr -s ' ' | tr -d '\n'; }

# 1. The path on stdout, "e" answered with the rotator's first-contact line.
mkfifo "$work/a.out"
"$sim" --log "$work/a.log" >"$work/a.out" 2>"$work/a.err" &
pids+=($!)
exec 3<"$work/a.out"
IFS= read -r -t 10 -u 3 pty || fail "qmb-sim printed no terminal path"
[ -c "$pty" ] || fail "$pty is not a terminal device"
grep -q 'SIMULATED bridge' "$work/a.err" || fail "qmb-sim does not say it is a simulator"

exchange "$pty" e 19
reply_is '** BELT ENABLE   \r\n' || fail "reply to e:$(shown)"

# The version reply is 58 bytes, read as a block.
exchange "$pty" XV 58
[ "$(wc -c <"$work/reply")" -eq 58 ] || fail "version reply:$(shown)"

kill -TERM "${pids[0]}"
wait "${pids[0]}" || fail "qmb-sim did not end cleanly on SIGTERM"
grep -q '<- e$' "$work/a.log" || fail "the log lacks the command"
grep -q -- '-> \*\* BELT ENABLE   \\r\\n$' "$work/a.log" || fail "the log lacks the reply"

# 2. --link: the terminal under a fixed name, gone again after SIGINT.
mkfifo "$work/b.err.fifo"
"$sim" --link "$work/com1" 2>"$work/b.err.fifo" >/dev/null &
pids+=($!)
exec 4<"$work/b.err.fifo"
IFS= read -r -t 10 -u 4 banner || fail "qmb-sim with --link said nothing"
[ -L "$work/com1" ] || fail "no link at $work/com1"
exchange "$work/com1" t 19
reply_is '** BELT DISABLE  \r\n' || fail "reply to t:$(shown)"
kill -INT "${pids[1]}"
wait "${pids[1]}" || fail "qmb-sim did not end cleanly on SIGINT"
[ ! -e "$work/com1" ] || fail "the link outlived qmb-sim"

# 3. A hang-up (the terminal it was started from closed) ends it like SIGTERM: the link goes,
# the log is complete.
mkfifo "$work/h.err.fifo"
"$sim" --link "$work/com2" --log "$work/h.log" 2>"$work/h.err.fifo" >/dev/null &
pids+=($!)
exec 5<"$work/h.err.fifo"
IFS= read -r -t 10 -u 5 banner || fail "qmb-sim with --link said nothing"
exchange "$work/com2" e 19
reply_is '** BELT ENABLE   \r\n' || fail "reply to e:$(shown)"
kill -HUP "${pids[2]}"
wait "${pids[2]}" || fail "qmb-sim did not end cleanly on SIGHUP"
[ ! -e "$work/com2" ] || fail "the link outlived qmb-sim after SIGHUP"
grep -q 'simulated bridge on' "$work/h.log" || fail "the log lacks its first line after SIGHUP"
grep -q '<- e$' "$work/h.log" || fail "the log lacks the command after SIGHUP"
grep -q 'qmb-sim: stopped' "$work/h.log" || fail "the log was not ended after SIGHUP"

# 4. A configuration it cannot read is refused before anything is served.
printf '{"noise": "loud"}' >"$work/bad.json"
if "$sim" --config "$work/bad.json" >/dev/null 2>"$work/c.err"; then fail "a bad configuration was taken"; fi
grep -q 'noise' "$work/c.err" || fail "the refusal does not name the key"
# Also one whose number no double holds: refused with its key, not a crash.
printf '{"noise": 1e500}' >"$work/huge.json"
set +e
"$sim" --config "$work/huge.json" >/dev/null 2>"$work/d.err"
status=$?
set -e
[ "$status" -eq 2 ] || fail "a number beyond any range ended qmb-sim with status $status"
grep -q '/noise' "$work/d.err" || fail "the refusal of 1e500 does not name the key"
echo "qmb-sim pty test passed"
