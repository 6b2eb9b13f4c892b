#!/usr/bin/env bash
# Builds the Debian packages of the build tree with CPack, unpacks them
# into a temporary root with dpkg-deb -x (nothing is installed on the
# machine, so nothing needs undoing and no root is needed) and runs the
# packaged plugvet and wavry from there.
# usage: package_test.sh BUILD_DIR SAMPLE_WAV
set -euo pipefail
build=$1
sample=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root"
clean=(env -i "HOME=$work/home" PATH=/usr/bin:/bin)
fail() { echo "package_test: $*" >&2; exit 1; }

(cd "$build" && cpack -B "$work/packages" >/dev/null)
runtime=$(echo "$work"/packages/wavry_*.deb)
dev=$(echo "$work"/packages/zvplugin-dev_*.deb)
[ -f "$runtime" ] && [ -f "$dev" ] || fail "no packages in: $(ls "$work/packages")"

depends=$(dpkg-deb -f "$runtime" Depends)
for library in libsndfile1 libasound2 libflac12 libsoxr0 libebur128-1; do
  [[ "$depends" == *"$library"* ]] || fail "wavry does not depend on $library: $depends"
done
[[ "$(dpkg-deb -f "$dev" Depends)" == *wavry* ]] || fail "zvplugin-dev does not need wavry"

dpkg-deb -x "$runtime" "$work/root"
dpkg-deb -x "$dev" "$work/root"
for file in usr/bin/wavry usr/bin/plugvet usr/share/man/man1/wavry.1.gz usr/include/zv/plugin.h \
            usr/include/zv/sampledata.h \
            usr/share/man/man7/zvplugin.7.gz usr/share/doc/wavry/copyright \
            usr/share/doc/zvplugin-dev/changelog.gz usr/share/bash-completion/completions/wavry \
            usr/share/bash-completion/completions/plugvet; do
  [ -f "$work/root/$file" ] || fail "$file is not packaged"
done

usr=$work/root/usr
report=$("${clean[@]}" "$usr/bin/plugvet" -vid input_raw input_sndfile input_ffmpeg output_wav \
                                             output_sndfile output_ffmpeg output_audio)
[ "$report" = $'1000\n1000\n1000\n1000\n1000\n1000\n1000' ] || fail "plugvet: $report"
"${clean[@]}" "$usr/bin/wavry" -q -O "$work/copy.wav" "$sample" >/dev/null
[ "$(head -c 4 "$work/copy.wav")" = RIFF ] || fail "wavry wrote no WAV file"
echo "package_test: passed"
