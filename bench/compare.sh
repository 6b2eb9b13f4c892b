#!/usr/bin/env bash
# wavry beside the tools people use instead, on the same files in one run:
# 16-bit WAV, 24-bit WAV, FLAC and Ogg Vorbis inputs of ten minutes (Ogg
# also of a tenth of a second), a thousand one-second files joined into one, peak memory for a one-minute and a
# one-hour input from files and through pipes, the start-up cost of the
# plugin scan, plugvet, the time display against a quiet run, and the
# conversions (resampling beside sox, dither beside none, formats that
# match), with dd and cp as the floor of moving the bytes. The tools of each job run in one hyperfine call, under
# the same load. Prints a table of median times, samples per second, peak
# memory and each tool's time as a multiple of the job's first (wavry's);
# every output's format and length is checked.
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

# Median wall times in seconds of shell command lines, one a line, in their
# order. With hyperfine they run in one call, taking turns run by run: it
# runs a command's runs back to back, so listed once each, the first tool
# of a job would meet the machine of the call's first seconds and the last
# tool that of its last. Listed once a turn, they share its load and its
# drift alike. The first turn warms up and is left out.
median_times() {
  local json="$work/hyperfine.json" command
  if have hyperfine; then
    # Without a shell unless a command redirects, so that short runs are
    # not lost in the shell's start-up.
    local shell=(-N)
    for command in "$@"; do [[ "$command" == *">"* ]] && shell=(); done
    local turns=() turn
    for ((turn = 0; turn <= runs; turn++)); do turns+=("$@"); done
    hyperfine "${shell[@]}" --style none --warmup 0 --runs 1 --export-json "$json" \
      "${turns[@]}" > /dev/null
    sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$json" | awk -v n=$# '
      NR > n { i = (NR - 1) % n; k = ++count[i]; t[i, k] = $1 }
      END {
        for (i = 0; i < n; i++) {
          c = count[i]
          for (a = 2; a <= c; a++)
            for (b = a; b > 1 && t[i, b - 1] > t[i, b]; b--) {
              x = t[i, b]; t[i, b] = t[i, b - 1]; t[i, b - 1] = x
            }
          printf "%.6f\n", c % 2 ? t[i, (c + 1) / 2] : (t[i, c / 2] + t[i, c / 2 + 1]) / 2
        }
      }'
    return
  fi
  local i start end times
  for command in "$@"; do
    times=()
    eval "$command" > /dev/null 2>&1  # warm-up
    for ((i = 0; i < runs; i++)); do
      start=$(date +%s%N)
      eval "$command" > /dev/null 2>&1
      end=$(date +%s%N)
      times+=("$((end - start))")
    done
    printf '%s\n' "${times[@]}" | sort -n |
      awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f\n", m / 1e9 }'
  done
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
# Each tool's peak memory by "CASE TOOL", for the checks of a job's rows
# against each other.
declare -A peaks=()
# Times the tools of one job together and checks what each wrote; the
# first tool is the one the others are given as a multiple of. A tool
# whose program is not installed is left out (the full run has installed
# every peer).
# OUTPUT_FRAMES@RATE checks outputs of another rate than the input's.
#   run_job CASE SAMPLES BITS OUTPUT_FRAMES TOOL OUTPUT COMMAND [TOOL OUTPUT COMMAND]...
run_job() {
  local case_name="$1" samples="$2" bits="$3" out_frames="$4" out_rate="$rate"
  shift 4
  if [[ "$out_frames" == *@* ]]; then
    out_rate="${out_frames#*@}" out_frames="${out_frames%@*}"
  fi
  local tools=() outputs=() commands=()
  while [ $# -gt 0 ]; do
    local program="${3%% *}"
    if [ -x "$program" ] || have "$program"; then
      tools+=("$1") outputs+=("$2") commands+=("$3")
    fi
    shift 3
  done
  local medians=() median i memory first=""
  mapfile -t medians < <(median_times "${commands[@]}")
  for i in "${!tools[@]}"; do
    median="${medians[$i]}"
    memory="$(peak_memory "${commands[$i]}")"
    peaks["$case_name ${tools[$i]}"]="$memory"
    if [ -n "${outputs[$i]}" ] && ! "$wavtool" check "${outputs[$i]}" "$out_frames" "$bits" "$out_rate"; then
      echo "compare: ${tools[$i]} wrote a wrong ${outputs[$i]} for $case_name" >&2
      exit 1
    fi
    [ -z "$first" ] && first="$median"
    rows+=("$(awk -v c="$case_name" -v t="${tools[$i]}" -v m="$median" -v s="$samples" \
      -v k="$memory" -v w="$first" \
      'BEGIN { printf "%-12s %-10s %9.4f %10.1f %9s %7.2f", c, t, m, s / m / 1e6, k, m / w }')")
  done
}

samples=$((frames * 2))
gained="-q -g 0.5"

# The byte floor: dd moves the same bytes through user space in 1 MiB
# blocks, and cp lets the kernel copy them. At gain 1.0 wavry hands the
# reader's samples to the writer untouched.
run_job wav16 "$samples" 16 "$frames" \
  wavry w16.wav "$wavry $gained -O w16.wav in16.wav" \
  wavry-g1 w16g1.wav "$wavry -q -g 1 -O w16g1.wav in16.wav" \
  sox s16.wav "sox -D in16.wav s16.wav vol 0.5" \
  ffmpeg f16.wav "ffmpeg -v error -y -i in16.wav -af volume=0.5 -c:a pcm_s16le f16.wav" \
  dd d16.wav "dd if=in16.wav of=d16.wav bs=1M status=none" \
  cp c16.wav "cp in16.wav c16.wav"

# flac always checks the decoded audio against the file's MD5 signature,
# which wavry does not, and takes no gain: its decode is a row of its own,
# and its test run (decode and check, nothing written) shows what the check
# and the decoding cost without the writing.
run_job flac "$samples" 16 "$frames" \
  wavry wf.wav "$wavry $gained -O wf.wav in.flac" \
  sox sf.wav "sox -D in.flac sf.wav vol 0.5" \
  ffmpeg ff.wav "ffmpeg -v error -y -i in.flac -af volume=0.5 -c:a pcm_s16le ff.wav" \
  flac-d* df.wav "flac -s -d -f -o df.wav in.flac" \
  flac-t* "" "flac -s -t in.flac"

# Ogg Vorbis, coded by wavry itself (libsndfile's encoder at its default
# quality), so that making it needs no peer. wavry decodes a file this
# long on several cores; wavry-1c is the same run held to one core, where
# libsndfile decodes it as it decodes a short file. A tenth of a second,
# too short for the threads, is its own row. ffmpeg's decoder may hand
# over the last block whole, past the stream's last granule position (a
# tenth of a second gives 4480 frames, not 4410): its length is not
# checked.
"$wavry" -q -O in.ogg in16.wav
one_cpu="$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')"
run_job ogg "$samples" 16 "$frames" \
  wavry wo.wav "$wavry -q -O wo.wav in.ogg" \
  wavry-1c wo1.wav "taskset -c $one_cpu $wavry -q -O wo1.wav in.ogg" \
  sox so.wav "sox -D in.ogg so.wav" \
  ffmpeg "" "ffmpeg -v error -y -i in.ogg -f wav fo.wav"
"$wavtool" make tenth.wav 0.1 16
"$wavry" -q -O tenth.ogg tenth.wav
tenth=$((rate / 10))
run_job ogg0.1s $((tenth * 2)) 16 "$tenth" \
  wavry wot.wav "$wavry -q -O wot.wav tenth.ogg" \
  sox sot.wav "sox -D tenth.ogg sot.wav" \
  ffmpeg "" "ffmpeg -v error -y -i tenth.ogg -f wav fot.wav"
rm -f in.ogg tenth.ogg wo.wav wo1.wav so.wav fo.wav wot.wav sot.wav fot.wav

run_job wav24 "$samples" 24 "$frames" \
  wavry w24.wav "$wavry $gained -O w24.wav in24.wav" \
  sox s24.wav "sox -D in24.wav s24.wav vol 0.5" \
  ffmpeg f24.wav "ffmpeg -v error -y -i in24.wav -af volume=0.5 -c:a pcm_s24le f24.wav" \
  dd d24.wav "dd if=in24.wav of=d24.wav bs=1M status=none"

# Conversions. Resampling to 48 kHz beside sox, which uses the same
# library and recipe; 24 bits into 16 with dither beside the same without;
# and formats that match, named on the command line, beside the plain run:
# the stage is never built.
resampled=$((seconds * 48000))
run_job rate48k "$samples" 16 "$resampled@48000" \
  wavry w48.wav "$wavry -q -or 48000 -O w48.wav in16.wav" \
  sox s48.wav "sox -D in16.wav -r 48000 s48.wav"
run_job dither16 "$samples" 16 "$frames" \
  wavry wd.wav "$wavry -q -ob 16 -O wd.wav in24.wav" \
  undith wn.wav "$wavry -q -ob 16 -dither none -O wn.wav in24.wav"
run_job matched "$samples" 16 "$frames" \
  wavry wm.wav "$wavry -q -O wm.wav in16.wav" \
  named wn2.wav "$wavry -q -or $rate -oc 2 -ob 16 -O wn2.wav in16.wav"
rm -f w48.wav s48.wav wd.wav wn.wav wm.wav wn2.wav

part_list="$(echo parts/*.wav)"
joined=$((files * rate))
run_job "join$files" $((joined * 2)) 16 "$joined" \
  wavry wj.wav "$wavry -q -g 1 -O wj.wav $part_list" \
  sox sj.wav "sox $part_list sj.wav"

# Looking before converting: what each part holds, from its header alone,
# beside soxi.
run_job "info$files" 0 0 0 \
  wavry "" "$wavry -info $part_list" \
  soxi "" "soxi $part_list"

# Memory that does not grow with the input: a short and a long one, beside
# sox on the same job, each also through a pipe. WAV streams from the pipe;
# FLAC is copied to an unlinked temporary file first, whose pages belong to
# the file system, not to wavry's resident set. Under sh, GNU time reports
# the larger of cat's and wavry's peaks: wavry's.
"$wavtool" make brief.wav "$brief" 16
"$wavtool" make lasting.wav "$lasting" 16
flac -s -f -o brief.flac brief.wav
flac -s -f -o lasting.flac lasting.wav
mkdir spill
misses=()
piped() { echo "sh -c 'cat $1 | TMPDIR=$work/spill $wavry $gained -O $2 -'"; }
for input in brief lasting; do
  [ "$input" = brief ] && length="$brief" || length="$lasting"
  job="mem${length}s"
  run_job "$job" $((length * rate * 2)) 16 $((length * rate)) \
    wavry wm.wav "$wavry $gained -O wm.wav $input.wav" \
    wav-pipe wp.wav "$(piped "$input.wav" wp.wav)" \
    flac fm.wav "$wavry $gained -O fm.wav $input.flac" \
    flac-pipe fp.wav "$(piped "$input.flac" fp.wav)" \
    sox sm.wav "sox -D $input.wav sm.wav vol 0.5"
  # A pipe costs less than twice the memory of the file. A miss fails the
  # run once the table is out.
  for pair in "wavry wav-pipe" "flac flac-pipe"; do
    file_peak="${peaks[$job ${pair% *}]}" pipe_peak="${peaks[$job ${pair#* }]}"
    [ "$file_peak" = "-" ] && continue
    awk -v f="$file_peak" -v p="$pipe_peak" 'BEGIN { exit !(p >= 2 * f) }' &&
      misses+=("${pair#* } peaked at $pipe_peak MiB for $job, the file at $file_peak")
  done
done
rm -rf brief.wav lasting.wav brief.flac lasting.flac spill wm.wav wp.wav fm.wav fp.wav sm.wav

# The time display written to a file against the quiet run.
run_job display "$samples" 16 "$frames" \
  wavry w16.wav "$wavry $gained -O w16.wav in16.wav" \
  shown w16.wav "$wavry -g 0.5 -O w16.wav in16.wav 2> display.txt"

# Start-up: a tenth of a second beside sox, then a one-second file with 0,
# 1, 10 and 100 extra plugins in the plugin path, each one loaded and asked
# about the file by the scan.
run_job start0.1s $((tenth * 2)) 16 "$tenth" \
  wavry wt.wav "$wavry -q -O wt.wav tenth.wav" \
  sox st.wav "sox tenth.wav st.wav"
for count in 0 1 10 100; do
  mkdir "plugins$count"
  for ((i = 0; i < count; i++)); do cp "$fixture" "plugins$count/refuses$i.so"; done
done
one=$((rate * 2))
run_job startup "$one" 16 "$rate" \
  wavry wo.wav "$wavry -q -path plugins0 -O wo.wav one.wav" \
  +1 wo1.wav "$wavry -q -path plugins1 -O wo1.wav one.wav" \
  +10 wo10.wav "$wavry -q -path plugins10 -O wo10.wav one.wav" \
  +100 wo100.wav "$wavry -q -path plugins100 -O wo100.wav one.wav"
run_job plugvet 0 0 0 plugvet "" "$plugvet output_wav"

# --- Report ---

echo
echo "$(uname -srm); $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "$seconds s of 44.1 kHz stereo; medians of $runs runs, peak memory of $memory_runs"
printf '%-12s %-10s %9s %10s %9s %7s\n' case tool "median s" "Msample/s" "peak MiB" "×first"
printf '%s\n' "${rows[@]}"
echo "* flac: a decode without gain, checked against the file's MD5 signature; -t writes nothing"
if [ ${#misses[@]} -gt 0 ]; then
  printf 'compare: %s\n' "${misses[@]}" >&2
  exit 1
fi
