// Channel mixing: mono into N copies, N into their mean, 5.1 into stereo.
#pragma once

namespace zvconvert {

class Mixer {
 public:
  // from and to must be a pair canMixChannels takes.
  Mixer(int from, int to);

  // Mixes frames frames of in into out. Each frame is read whole before
  // its mix is written, so out may be in itself when the count shrinks.
  void mix(const double* in, int frames, double* out) const;

 private:
  enum class Kind { kCopy, kSpread, kMean, kSurroundToStereo };
  int from_;
  int to_;
  Kind kind_;
};

}  // namespace zvconvert
