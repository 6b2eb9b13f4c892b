#!/usr/bin/env bash
# A PulseAudio server of the tests' own: "start DIR" runs one with a null
# sink "zvtest" at 44.1 kHz (32-bit, so that 16- and 24-bit samples pass
# it unchanged) and a socket at DIR/native; "stop DIR" ends it and removes
# DIR. Its home and runtime directory are inside DIR, so no user's
# configuration or running server is touched.
set -euo pipefail

command=${1:?usage: pulseserver.sh start|stop DIR}
dir=$(realpath -m "${2:?usage: pulseserver.sh start|stop DIR}")
pid_file="$dir/pulseaudio.pid"

# Whether the process runs; one that ended but that its new parent has not
# yet reaped counts as gone.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Ends the process whose id the file holds with the signal, and forgets it.
end_process() {
  local pid_file=$1 signal=$2 pid
  [ -f "$pid_file" ] || return 0
  pid=$(cat "$pid_file")
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    running "$pid" || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$pid_file"
}

stop_server() {
  # The listener keeps nothing; the server is let to shut down cleanly.
  end_process "$dir/pacer.pid" KILL
  end_process "$pid_file" TERM
}

# A null sink nobody listens to renders up to two seconds at a time, so a
# recorder that connects waits that long for its first frames and a drain
# ends late by as much. A client that keeps listening with a short latency
# makes it play in real time, as a sound card does.
start_pacer() {
  PULSE_SERVER="unix:$dir/native" HOME="$dir/home" \
    setsid parec --device=zvtest.monitor --latency-msec=10 --raw \
      </dev/null >/dev/null 2>>"$dir/pulseaudio.log" &
  echo $! >"$dir/pacer.pid"
}

start_server() {
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "pulseserver.sh: pulseaudio and pactl are needed (scripts/install-deps installs them)" >&2
    exit 1
  fi
  stop_server
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  # Root may run a per-user server only when it says so (--system=no).
  # Without the default script (-n) nothing but these modules is loaded.
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" \
    setsid pulseaudio -n --daemonize=no --system=no --use-pid-file=no \
      --exit-idle-time=-1 --disallow-exit=no --log-target=stderr \
      -L "module-null-sink sink_name=zvtest rate=44100 channels=2 format=s32le" \
      -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
      </dev/null >"$dir/pulseaudio.log" 2>&1 &
  echo $! >"$pid_file"
  for _ in $(seq 100); do
    if PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
      start_pacer
      return 0
    fi
    if ! running "$(cat "$pid_file")"; then break; fi
    sleep 0.1
  done
  echo "pulseserver.sh: the PulseAudio server did not start; its log:" >&2
  cat "$dir/pulseaudio.log" >&2
  stop_server
  exit 1
}

case "$command" in
  start) start_server ;;
  stop) stop_server; rm -rf "$dir" ;;
  *) echo "pulseserver.sh: unknown command $command" >&2; exit 2 ;;
esac
