#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, builds the example plugin
# against that prefix alone (once through CMake, once through pkg-config),
# checks it with the installed plugvet and converts a tone description
# through each build with the installed wavry, with and without the
# plugin's own option "-amp 0.25". Everything after the install runs
# with a private HOME, a system PATH and only the variable that names the
# prefix to the build tool.
# usage: install_test.sh BUILD_DIR LIBDIR
set -euo pipefail
# The example plugin is refused where its group may write it.
umask 022
build=$1
libdir=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$work/home"
clean=(env -i "HOME=$work/home" PATH=/usr/bin:/bin)
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# No installed program or plugin may look into the build tree.
for file in "$prefix"/bin/* "$prefix/$libdir"/zv/plugins/*.so; do
  if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$file has a run path into the build tree"
  fi
done

example=$prefix/share/doc/zvplugin/examples/tone

"${clean[@]}" "CMAKE_PREFIX_PATH=$prefix" cmake -S "$example" -B "$work/by-cmake" -G Ninja \
  >/dev/null
"${clean[@]}" cmake --build "$work/by-cmake" >/dev/null

read -ra sdk_flags < <("${clean[@]}" "PKG_CONFIG_PATH=$prefix/share/pkgconfig" \
                         pkg-config --cflags --libs zvplugin)
mkdir "$work/by-pkg-config"
"${clean[@]}" cc -std=c11 -Wall -Wextra -Werror -fPIC -shared -fvisibility=hidden "${sdk_flags[@]}" \
  -o "$work/by-pkg-config/input_tone.so" "$example/input_tone.c" -lm

# The width rule comes with the headers and serves a C program on its own.
cat > "$work/widths.c" <<'END'
#include <zv/sampledata.h>
int main(void) {
  return zvWriterSampleData(20, 0) == ZV_SAMPLE_INT16 &&
                 zvWriterSampleData(ZV_SAMP_BIT_FLOAT, ZV_PLUGIN_FLOAT_DATA) == ZV_SAMPLE_FLOAT &&
                 zvSampleDataBytes(zvReaderSampleData(20)) == 4
             ? 0
             : 1;
}
END
read -ra sdk_cflags < <("${clean[@]}" "PKG_CONFIG_PATH=$prefix/share/pkgconfig" \
                          pkg-config --cflags zvplugin)
"${clean[@]}" cc -std=c11 -Wall -Wextra -Wpedantic -Werror "${sdk_cflags[@]}" \
  -o "$work/widths" "$work/widths.c" || fail "<zv/sampledata.h> does not build from the SDK"
"$work/widths" || fail "<zv/sampledata.h> from the SDK gives other containers"

plugvet=$prefix/bin/plugvet
wavry=$prefix/bin/wavry
expected=$'Name: input_tone.so\nVersion: 1.0\nDescription: Sine tone from a text description'
for built in "$work/by-cmake/input_tone.so" "$work/by-pkg-config/input_tone.so"; do
  exports=$(nm -D --defined-only "$built" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$exports" = "zvGetPluginRec zvPluginSupportedVersion zvPluginSystemVersion " ] ||
    fail "$built exports: $exports"
  [ "$("${clean[@]}" "$plugvet" "$built")" = "$expected" ] || fail "plugvet refused $built"
  "${clean[@]}" "$plugvet" -info "$built" | grep -q '^  -amp VALUE ' ||
    fail "plugvet -info does not list -amp for $built"
done

# Converts the tone through the input_tone wavry finds (extra arguments
# first), once as it is and once with -amp 0.25: the run with the option
# ends well, names no input "0.25", and each of its samples is a quarter
# of the other run's, within the rounding of each.
check_amp() {
  local route=$1 err
  shift
  (cd "$work" && "${clean[@]}" "$wavry" -nosetup "$@" -q -O "full-$route.wav" \
     "$example/a440.tone") || fail "$route: the tone was not converted"
  err=$(cd "$work" && "${clean[@]}" "$wavry" -nosetup "$@" -amp 0.25 -O "quarter-$route.wav" \
          "$example/a440.tone" 2>&1 >/dev/null) || fail "$route: wavry -amp 0.25 failed: $err"
  case $err in
    *0.25* | *Unknown* | *"not supported"*) fail "$route: wavry -amp 0.25 said: $err" ;;
  esac
  python3 - "$work/full-$route.wav" "$work/quarter-$route.wav" <<'END' ||
import array, struct, sys
# The RIFF chunks themselves: the writer's header may be WAVE_FORMAT_EXTENSIBLE.
def samples(name):
    data = open(name, "rb").read()
    at, fmt, pcm = 12, None, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if kind == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", data, at + 8)
        elif kind == b"data":
            pcm = array.array("h", data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    assert fmt is not None and fmt[1] == 1 and fmt[5] == 16, fmt
    return pcm
full, quarter = samples(sys.argv[1]), samples(sys.argv[2])
assert len(full) == len(quarter) == 2000, (len(full), len(quarter))
assert max(full) > 16000 and 4000 < max(quarter) < 4200, (max(full), max(quarter))
assert all(abs(q - f / 4) <= 1 for f, q in zip(full, quarter))
END
    fail "$route: -amp 0.25 did not give a quarter of the tone"
}

# The plugin built with pkg-config, through -path, before the other build
# is installed where wavry looks first.
check_amp pkg-config -path "$work/by-pkg-config"

# Installed where the SDK says, the plugin is found by name, as the
# shipped plugins are: beside the installed programs.
"${clean[@]}" cmake --install "$work/by-cmake" >/dev/null
[ -f "$prefix/$libdir/zv/plugins/input_tone.so" ] || fail "the example was not installed"
report=$("${clean[@]}" "$plugvet" -vid input_tone input_raw output_wav)
[ "$report" = $'1000\n1000\n1000' ] || fail "plugvet by name: $report"

check_amp cmake

# wavry chooses the example for the .tone file and writes 0.25 s at 8 kHz:
# 2000 16-bit mono frames.
(cd "$work" && "${clean[@]}" "$wavry" -q -O tone.wav "$example/a440.tone" >/dev/null)
[ "$(head -c 4 "$work/tone.wav")" = RIFF ] || fail "tone.wav is no RIFF file"
[ "$(od -An -j 8 -N 4 -c "$work/tone.wav" | tr -d ' ')" = WAVE ] || fail "tone.wav is no WAVE"
size=$(stat -c %s "$work/tone.wav")
[ "$size" -ge 4044 ] && [ "$size" -lt 4400 ] || fail "tone.wav holds $size bytes"
# ZV_PLUGIN_PATH adds a directory of the user's; the installation's own
# plugins are still found after it, and a relative entry is passed over
# with a warning.
mkdir -p "$work/mine"
err=$(cd "$work" && "${clean[@]}" ZV_PLUGIN_PATH="$work/mine;mine" "$wavry" -nosetup -q \
        -O path.wav "$example/a440.tone" 2>&1 >/dev/null) ||
  fail "ZV_PLUGIN_PATH lost the installed plugins: $err"
[ "$(head -c 4 "$work/path.wav")" = RIFF ] || fail "path.wav is no RIFF file"
case $err in
  *"Plugin directory mine in ZV_PLUGIN_PATH is not a full path and is passed over"*) ;;
  *) fail "no warning for the relative entry: $err" ;;
esac
echo "install_test: passed"
