#include "wavry/framereader.h"

#include <algorithm>

int FrameReader::next() {
  // The begun frame follows the whole ones, which are at least one frame
  // long: it moves to the front without overlapping itself.
  if (whole_ > 0) std::copy_n(block_ + whole_, carried_, block_);
  whole_ = 0;
  for (;;) {
    const int n = zvReadPluginDouble(input_, block_ + carried_, block_count_ - carried_);
    if (n <= 0) return n;
    const int held = carried_ + n;
    carried_ = held % num_channel_;
    whole_ = held - carried_;
    if (whole_ > 0) return whole_;
  }
}
