#!/usr/bin/env bash
# Runs one command with a private PulseAudio server behind Wine's own
# DirectSound, and optionally records what the server's null sink plays.
#
#   pulse_session.sh SCRATCH [--record] -- COMMAND ARGS...
#
# SCRATCH (emptied first) holds the server's home, runtime folder, socket and
# cookie, and with --record the raw capture (48000 Hz, 16-bit, stereo) whose
# Windows path the command finds in AUDIO_CAPTURE. Nothing of the user's own
# sound set-up is touched. Whatever this script starts is stopped by process
# id on every way out, a failure or an interrupt included.
set -euo pipefail

scratch=$1
shift
record=0
if [ "${1:-}" = --record ]; then record=1; shift; fi
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "pulse_session: no command" >&2; exit 2; }

server_pid=""
parec_pid=""
command_pid=""
stop_all() {
  local rc=$?
  trap - EXIT INT TERM
  # The command, then the recorder, so that neither outlives its source.
  for pid in $command_pid $parec_pid $server_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  exit "$rc"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
socket="$scratch/native"
sink=gauge_test_sink

HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --realtime=no --high-priority=yes \
    --log-target=file:"$scratch/server.log" \
    --load="module-null-sink sink_name=$sink rate=48000 channels=2 format=s16le norewinds=1" \
    --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
    </dev/null >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [ -S "$socket" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$socket" ]; then
  echo "pulse_session: the sound server did not start" >&2
  cat "$scratch/server.log" >&2 2>/dev/null || true
  exit 1
fi

export PULSE_SERVER="unix:$socket" PULSE_COOKIE="$scratch/cookie"
# Wine's default stream latency lets short gaps of silence into the mix on a
# busy machine; a longer one keeps the tones whole.
export PULSE_LATENCY_MSEC=200

# The prefix is shared with the other tests, which load our DSOUND fake and
# never reach an audio driver, so pointing it at PulseAudio harms none of them.
if ! WINEDEBUG=-all wine reg query 'HKCU\Software\Wine\Drivers' /v Audio 2>/dev/null </dev/null | grep -q pulse; then
  WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1 </dev/null
fi

if [ "$record" = 1 ]; then
  capture="$scratch/capture.raw"
  HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
    parec --device="$sink.monitor" --format=s16le --rate=48000 --channels=2 --raw --latency-msec=5 \
    >"$capture" 2>"$scratch/parec.log" </dev/null &
  parec_pid=$!
  # The first data can take a couple of seconds to flow.
  for _ in $(seq 100); do
    [ -s "$capture" ] && break
    kill -0 "$parec_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$capture" ]; then
    echo "pulse_session: no data from the recorder" >&2
    cat "$scratch/parec.log" >&2 || true
    exit 1
  fi
  # Wine's drive Z: is the root of the Unix file system.
  export AUDIO_CAPTURE="Z:${capture//\//\\}"
fi

# In the background, so that an interrupt is handled at once rather than when
# the command ends.
"$@" &
command_pid=$!
wait "$command_pid"
