// A reader's failed read, kept for get_error_text. A read that fails after
// it has stored some samples returns them, and the failure on the next
// call: the samples read before the failure are the user's.
#pragma once

#include <cstdio>

#include "plugins/common/text.h"

namespace zvplug {

class ReadFailure {
 public:
  // What read returns when it stopped on reason after got samples: got,
  // or the failure at once when there are none.
  int fail(int got, const char* reason) noexcept {
    copyToField(text_, reason != nullptr ? reason : "");
    pending_ = true;
    return got > 0 ? got : take();
  }
  // fail for a file that ends before the frames its header states.
  int failCutShort(int got, long long stated_frames) noexcept {
    char reason[sizeof text_];
    std::snprintf(reason, sizeof reason, "the file ends before the %lld frames its header states",
                  stated_frames);
    return fail(got, reason);
  }
  // A failure not yet returned; read returns take() then.
  bool pending() const noexcept { return pending_; }
  int take() noexcept {
    pending_ = false;
    return -1;
  }
  // get_error_text: the reason of the last failure, nullptr before any.
  const char* text() const noexcept { return text_[0] != '\0' ? text_ : nullptr; }

 private:
  char text_[128] = "";
  bool pending_ = false;
};

}  // namespace zvplug
