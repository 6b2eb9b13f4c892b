#include "plugins/input_ffmpeg/errorlog.h"

#include <cstdio>
#include <cstring>

namespace zvav {

namespace {

// The log of the decoder at work; one at a time, as the host calls a
// reader from one thread.
ErrorLog* listening = nullptr;

// Where a message comes from: the name FFmpeg's own handler shows in its
// brackets.
const char* sourceOf(void* context) {
  const AVClass* type =
      context != nullptr ? *static_cast<const AVClass* const*>(context) : nullptr;
  const char* name =
      type != nullptr && type->item_name != nullptr ? type->item_name(context) : nullptr;
  return name != nullptr ? name : "FFmpeg";
}

void record(void* context, int level, const char* format, std::va_list args) {
  // The low byte is the level; the rest may ask for a colour.
  if (listening == nullptr || (level & 0xff) > AV_LOG_ERROR || listening->any()) return;
  listening->note(sourceOf(context), format, args);
}

}  // namespace

void ErrorLog::note(const char* where, const char* format, std::va_list args) noexcept {
  const int head = std::snprintf(text_, sizeof text_, "%s: ", where);
  if (head < 0 || head >= static_cast<int>(sizeof text_) - 1) {
    std::snprintf(text_, sizeof text_, "FFmpeg: an error");
    return;
  }
  char* what = text_ + head;
  const std::size_t room = sizeof text_ - static_cast<std::size_t>(head);
  std::vsnprintf(what, room, format, args);
  what[std::strcspn(what, "\r\n")] = '\0';
  if (what[0] == '\0') std::snprintf(what, room, "an error");
}

Listening::Listening(const Library* av, ErrorLog& log) noexcept : av_(av), outer_(listening) {
  if (av_ == nullptr) return;
  listening = &log;
  av_->av_log_set_callback(record);
}

Listening::~Listening() {
  if (av_ == nullptr) return;
  listening = outer_;
  if (outer_ == nullptr) av_->av_log_set_callback(av_->av_log_default_callback);
}

}  // namespace zvav
