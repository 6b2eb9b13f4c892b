// Channel mixing. The copy and the mean stay exact for equal channels: a
// stereo file with both channels alike comes out as that channel.
#include "convert/mixer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "convert/convert.h"

namespace zvconvert {

namespace {

constexpr int kSurround = 6;  // 5.1 as WAV orders it: L R C LFE Ls Rs
constexpr int kStereo = 2;
// ITU-R BS.775: centre and surround at -3 dB, the LFE left out. Scaled by
// the sum of the gains so that full-scale channels cannot clip the mix.
constexpr double kSideGain = 0.70710678118654752440;
constexpr double kMixScale = 1.0 / (1.0 + 2.0 * kSideGain);

}  // namespace

bool canMixChannels(int from, int to) {
  if (from <= 0 || to <= 0) return false;
  return from == to || from == 1 || to == 1 || (from == kSurround && to == kStereo);
}

std::string mixRefusal(int from, int to) {
  return "Can't mix " + std::to_string(from) + " channels into " + std::to_string(to) +
         ": mono goes into any count, any count into mono, and 5.1 (6) into stereo";
}

Mixer::Mixer(int from, int to) : from_(from), to_(to) {
  if (from == to) kind_ = Kind::kCopy;
  else if (from == 1) kind_ = Kind::kSpread;
  else if (to == 1) kind_ = Kind::kMean;
  else kind_ = Kind::kSurroundToStereo;
}

void Mixer::mix(const double* in, int frames, double* out) const {
  switch (kind_) {
    case Kind::kCopy:
      std::copy_n(in, static_cast<long>(frames) * from_, out);
      return;
    case Kind::kSpread:
      // Backwards, so that a spread in place never reads what it wrote.
      for (int f = frames - 1; f >= 0; --f)
        std::fill_n(out + static_cast<long>(f) * to_, to_, in[f]);
      return;
    case Kind::kMean:
      for (int f = 0; f < frames; ++f) {
        const double* frame = in + static_cast<long>(f) * from_;
        double sum = 0.0;
        for (int c = 0; c < from_; ++c) sum += frame[c];
        out[f] = sum / from_;
      }
      return;
    case Kind::kSurroundToStereo:
      for (int f = 0; f < frames; ++f) {
        const double* s = in + static_cast<long>(f) * kSurround;
        const double centre = kSideGain * s[2];
        const double left = (s[0] + centre + kSideGain * s[4]) * kMixScale;
        const double right = (s[1] + centre + kSideGain * s[5]) * kMixScale;
        out[2 * f] = left;
        out[2 * f + 1] = right;
      }
      return;
  }
}

}  // namespace zvconvert
