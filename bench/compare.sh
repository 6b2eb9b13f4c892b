#!/usr/bin/env bash
# wavry beside the tools people use instead, on the same files in one run:
# 16-bit WAV, 24-bit WAV and FLAC inputs of ten minutes, a thousand
# one-second files joined into one, peak memory for a one-minute and a
# one-hour input, the start-up cost of the plugin scan, plugvet, the time
# display against a quiet run, and the conversions (resampling beside sox,
# dither beside none, formats that match). Prints a table of median times,
# samples per second, peak memory and each tool's time as a multiple of
# wavry's; every output's format and length is checked.
#
#   bench/compare.sh [--short] [--build DIR] [--runs N]
#
# --build names a built tree; without it, the Release tree build-rel is
# built first (with the project's packages) when it lacks a tool.
# The peers (sox, ffmpeg, flac, hyperfine, GNU time) are installed through
# apt-get when missing. --short is the CI smoke run: a few seconds of audio,
# few runs, no installing, and peers that are missing are left out.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-rel"
build_named=0
short=0
runs=10
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=1; runs=2 ;;
    --build) build="$(cd "$2" && pwd)"; build_named=1; shift ;;
    --runs) runs="$2"; shift ;;
    *) echo "usage: $0 [--short] [--build DIR] [--runs N]" >&2; exit 2 ;;
  esac
  shift
done

# brief and lasting: the short and the long input of the memory check, in
# seconds.
if [ "$short" -eq 1 ]; then
  seconds=3 files=20 brief=1 lasting=6 memory_runs=1
else
  seconds=600 files=1000 brief=60 lasting=3600 memory_runs=5
fi
rate=44100
frames=$((seconds * rate))

wavry="$build/bin/wavry"
plugvet="$build/bin/plugvet"
wavtool="$build/bench/wavtool"
fixture="$build/tests/plugins/io_input_refuses/io_input_refuses.so"
missing_tool() {
  local tool
  for tool in "$wavry" "$plugvet" "$wavtool" "$fixture"; do
    [ -e "$tool" ] || { echo "$tool"; return 0; }
  done
  return 1
}
if tool="$(missing_tool)"; then
  if [ "$build_named" -eq 1 ]; then
    echo "compare: $tool is missing; build the tree first" >&2
    exit 1
  fi
  echo "compare: building the Release tree $build" >&2
  "$here/scripts/install-deps"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" --target wavry plugvet wavtool iofixture_io_input_refuses shipped_plugins
fi

# --- Peers ---

peer_packages=(sox ffmpeg flac hyperfine time)
have() { command -v "$1" > /dev/null 2>&1; }
have_peer() {
  case "$1" in
    time) [ -x /usr/bin/time ] ;;
    *) have "$1" ;;
  esac
}
install_peers() {
  local missing=() pkg sudo=()
  for pkg in "${peer_packages[@]}"; do have_peer "$pkg" || missing+=("$pkg"); done
  [ ${#missing[@]} -eq 0 ] && return
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "compare: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
}
[ "$short" -eq 0 ] && install_peers

# --- Work area ---

# tmpfs, so that the disk does not set the pace.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base="${TMPDIR:-/tmp}"
work="$(mktemp -d "$base/zvcompare.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
# wavry keeps its settings under here, not in the user's home.
export XDG_CONFIG_HOME="$work/config" HOME="$work"
mkdir -p config

echo "making the test signals ($seconds s, $rate Hz, stereo)" >&2
"$wavtool" make in16.wav "$seconds" 16
"$wavtool" make in24.wav "$seconds" 24
flac -s -f -o in.flac in16.wav
mkdir parts
for i in $(seq -w 1 "$files"); do "$wavtool" make "parts/p$i.wav" 1 16; done
"$wavtool" make one.wav 1 16

# --- Measuring ---

# Median wall time in seconds of a shell command line.
median_time() {
  local command="$1" json="$work/hyperfine.json"
  if have hyperfine; then
    # Without a shell unless the command redirects, so that short runs are
    # not lost in the shell's start-up.
    local shell=(-N)
    [[ "$command" == *">"* ]] && shell=()
    hyperfine "${shell[@]}" --style none --warmup 1 --runs "$runs" --export-json "$json" \
      "$command" > /dev/null
    sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$json" | head -n 1
    return
  fi
  local i start end times=()
  eval "$command" > /dev/null 2>&1  # warm-up
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    eval "$command" > /dev/null 2>&1
    end=$(date +%s%N)
    times+=("$((end - start))")
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f\n", m / 1e9 }'
}

# Median peak resident memory in MiB of memory_runs runs, or "-" without
# GNU time. Where the loader places the libraries moves a run's peak by a
# few pages either way.
peak_memory() {
  local command="$1" i
  if ! [ -x /usr/bin/time ]; then echo "-"; return; fi
  for ((i = 0; i < memory_runs; i++)); do
    eval "/usr/bin/time -v -o '$work/time.txt' $command" > /dev/null 2>&1
    awk -F: '/Maximum resident set size/ { print $2 }' "$work/time.txt"
  done | sort -n | awk '{ k[NR] = $1 } END { printf "%.2f\n", k[int((NR + 1) / 2)] / 1024 }'
}

rows=()
wavry_median=""
# Times one tool on one case and checks what it wrote.
#   run_case CASE TOOL SAMPLES OUTPUT BITS OUTPUT_FRAMES COMMAND [OUTPUT_RATE]
run_case() {
  local case_name="$1" tool="$2" samples="$3" output="$4" bits="$5" out_frames="$6" command="$7"
  local out_rate="${8:-$rate}"
  local median memory
  median="$(median_time "$command")"
  memory="$(peak_memory "$command")"
  if [ -n "$output" ] && ! "$wavtool" check "$output" "$out_frames" "$bits" "$out_rate"; then
    echo "compare: $tool wrote a wrong $output for $case_name" >&2
    exit 1
  fi
  [ "$tool" = wavry ] && wavry_median="$median"
  rows+=("$(awk -v c="$case_name" -v t="$tool" -v m="$median" -v s="$samples" -v k="$memory" \
    -v w="$wavry_median" 'BEGIN { printf "%-12s %-10s %9.4f %10.1f %9s %7.2f", c, t, m, s / m / 1e6, k, m / w }')")
}

# The peer's case when the peer is installed; the short run leaves it out
# otherwise, the full run has installed it.
peer_case() {
  have "$2" && run_case "$@"
  return 0
}

samples=$((frames * 2))
gained="-q -g 0.5"

run_case wav16 wavry "$samples" w16.wav 16 "$frames" "$wavry $gained -O w16.wav in16.wav"
peer_case wav16 sox "$samples" s16.wav 16 "$frames" "sox -D in16.wav s16.wav vol 0.5"
peer_case wav16 ffmpeg "$samples" f16.wav 16 "$frames" \
  "ffmpeg -v error -y -i in16.wav -af volume=0.5 -c:a pcm_s16le f16.wav"
run_case wav16 cp "$samples" c16.wav 16 "$frames" "cp in16.wav c16.wav"

run_case flac wavry "$samples" wf.wav 16 "$frames" "$wavry $gained -O wf.wav in.flac"
peer_case flac sox "$samples" sf.wav 16 "$frames" "sox -D in.flac sf.wav vol 0.5"
peer_case flac ffmpeg "$samples" ff.wav 16 "$frames" \
  "ffmpeg -v error -y -i in.flac -af volume=0.5 -c:a pcm_s16le ff.wav"
run_case flac flac "$samples" df.wav 16 "$frames" "flac -s -d -f -o df.wav in.flac"

run_case wav24 wavry "$samples" w24.wav 24 "$frames" "$wavry $gained -O w24.wav in24.wav"
peer_case wav24 sox "$samples" s24.wav 24 "$frames" "sox -D in24.wav s24.wav vol 0.5"
peer_case wav24 ffmpeg "$samples" f24.wav 24 "$frames" \
  "ffmpeg -v error -y -i in24.wav -af volume=0.5 -c:a pcm_s24le f24.wav"
run_case wav24 cp "$samples" c24.wav 24 "$frames" "cp in24.wav c24.wav"

# Conversions. Resampling to 48 kHz beside sox, which uses the same
# library and recipe; 24 bits into 16 with dither beside the same without
# (the second row's ×wavry is the ratio); and formats that match, named
# on the command line, beside the plain run: the stage is never built.
resampled=$((seconds * 48000))
run_case rate48k wavry "$samples" w48.wav 16 "$resampled" \
  "$wavry -q -or 48000 -O w48.wav in16.wav" 48000
peer_case rate48k sox "$samples" s48.wav 16 "$resampled" "sox -D in16.wav -r 48000 s48.wav" 48000
run_case dither16 wavry "$samples" wd.wav 16 "$frames" "$wavry -q -ob 16 -O wd.wav in24.wav"
run_case dither16 undith "$samples" wn.wav 16 "$frames" \
  "$wavry -q -ob 16 -dither none -O wn.wav in24.wav"
run_case matched wavry "$samples" wm.wav 16 "$frames" "$wavry -q -O wm.wav in16.wav"
run_case matched named "$samples" wm.wav 16 "$frames" \
  "$wavry -q -or $rate -oc 2 -ob 16 -O wm.wav in16.wav"
rm -f w48.wav s48.wav wd.wav wn.wav wm.wav

part_list="$(echo parts/*.wav)"
joined=$((files * rate))
run_case "join$files" wavry $((joined * 2)) wj.wav 16 "$joined" "$wavry -q -g 1 -O wj.wav $part_list"
peer_case "join$files" sox $((joined * 2)) sj.wav 16 "$joined" "sox $part_list sj.wav"

# Memory that does not grow with the input: a short and a long one.
"$wavtool" make brief.wav "$brief" 16
"$wavtool" make lasting.wav "$lasting" 16
run_case "mem${brief}s" wavry $((brief * rate * 2)) wb.wav 16 $((brief * rate)) \
  "$wavry $gained -O wb.wav brief.wav"
run_case "mem${lasting}s" wavry $((lasting * rate * 2)) wl.wav 16 $((lasting * rate)) \
  "$wavry $gained -O wl.wav lasting.wav"
rm -f brief.wav lasting.wav wb.wav wl.wav

# The time display written to a file against the quiet run.
run_case display wavry "$samples" w16.wav 16 "$frames" "$wavry $gained -O w16.wav in16.wav"
run_case display shown "$samples" w16.wav 16 "$frames" \
  "$wavry -g 0.5 -O w16.wav in16.wav 2> display.txt"

# Start-up: a one-second file with 0, 1, 10 and 100 extra plugins in the
# plugin path, each one loaded and asked about the file by the scan.
for count in 0 1 10 100; do
  mkdir "plugins$count"
  for ((i = 0; i < count; i++)); do cp "$fixture" "plugins$count/refuses$i.so"; done
done
one=$((rate * 2))
run_case startup wavry "$one" wo.wav 16 "$rate" "$wavry -q -path plugins0 -O wo.wav one.wav"
for count in 1 10 100; do
  run_case startup "+$count" "$one" wo.wav 16 "$rate" \
    "$wavry -q -path plugins$count -O wo.wav one.wav"
done
run_case plugvet plugvet 0 "" 0 0 "$plugvet output_wav"

# --- Report ---

echo
echo "$(uname -srm); $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "$seconds s of 44.1 kHz stereo; medians of $runs runs, peak memory of $memory_runs"
printf '%-12s %-10s %9s %10s %9s %7s\n' case tool "median s" "Msample/s" "peak MiB" "×wavry"
printf '%s\n' "${rows[@]}"
