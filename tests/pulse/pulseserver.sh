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

stop_server() {
  [ -f "$pid_file" ] || return 0
  local pid
  pid=$(cat "$pid_file")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$pid_file"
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
      return 0
    fi
    if ! kill -0 "$(cat "$pid_file")" 2>/dev/null; then break; fi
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
