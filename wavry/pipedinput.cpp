#include "wavry/pipedinput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Enough for the header of every format read in order, and for a reader's
// content check; a live stream waits no longer than these take to arrive.
constexpr std::uint64_t kFirstBytes = 1 << 16;
// What one read or write of the input moves.
constexpr std::size_t kChunkBytes = 1 << 16;

}  // namespace

PipedInput::~PipedInput() {
  quit_ = true;
  releaseRelay();
  if (relay_.joinable()) relay_.join();
  platformCloseDescriptor(relay_write_);
  platformCloseDescriptor(copy_);
  platformCloseDescriptor(input_);
}

bool PipedInput::open(const char* path) {
  input_ = platformOpenForReading(path);
  if (input_ < 0) return false;
  copy_ = platformCreateUnlinkedFile();
  if (copy_ < 0 || !platformDescriptorName(copy_, copy_name_, sizeof copy_name_)) return false;
  return copyFromInput(kFirstBytes);
}

bool PipedInput::copyRest() { return ended_ || copyFromInput(UINT64_MAX); }

// Appends up to most bytes of the input to the copy, or what it holds
// before its end.
bool PipedInput::copyFromInput(std::uint64_t most) {
  std::vector<char> chunk(kChunkBytes);
  const auto stopped = [](const void* self) { return static_cast<const PipedInput*>(self)->stopped(); };
  for (std::uint64_t done = 0; done < most;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(most - done, chunk.size()));
    const long got = platformReadOrStop(input_, chunk.data(), wanted, stopped, this);
    if (got < 0) return false;
    if (got == 0) {
      ended_ = true;
      return true;
    }
    if (!platformWriteAll(copy_, chunk.data(), static_cast<std::size_t>(got))) return false;
    keepHead(chunk.data(), static_cast<std::size_t>(got));
    done += static_cast<std::uint64_t>(got);
    copied_ += static_cast<std::uint64_t>(got);
  }
  return true;
}

void PipedInput::keepHead(const char* bytes, std::size_t count) {
  const std::size_t kept = std::min(count, sizeof head_ - head_size_);
  std::memcpy(head_ + head_size_, bytes, kept);
  head_size_ += kept;
}

const char* PipedInput::relay() {
  if (!platformMakePipe(&relay_read_, &relay_write_) ||
      !platformDescriptorName(relay_read_, relay_name_, sizeof relay_name_))
    return nullptr;
  relay_ = std::thread([this] { runRelay(); });
  return relay_name_;
}

void PipedInput::releaseRelay() {
  platformCloseDescriptor(relay_read_);
  relay_read_ = -1;
}

// The relay's thread: the copy, then the input as it comes, until the
// input ends, a stop comes or the reader goes. Closing its end of the pipe
// is what tells the reader that the input has ended.
void PipedInput::runRelay() {
  platformKeepSignalsFromThisThread();
  relayCopy();
  platformCloseDescriptor(relay_write_);
  relay_write_ = -1;
}

bool PipedInput::relayCopy() {
  std::vector<char> chunk(kChunkBytes);
  for (std::uint64_t at = 0; at < copied_;) {
    const long got = platformReadAt(copy_, chunk.data(), chunk.size(), at);
    if (got <= 0 || !platformWriteAll(relay_write_, chunk.data(), static_cast<std::size_t>(got)))
      return false;
    at += static_cast<std::uint64_t>(got);
  }
  const auto stopped = [](const void* self) { return static_cast<const PipedInput*>(self)->stopped(); };
  while (!ended_) {
    const long got = platformReadOrStop(input_, chunk.data(), chunk.size(), stopped, this);
    if (got == 0) return true;
    if (got < 0) {
      if (errno != EINTR) relay_error_ = errno;
      return false;
    }
    if (!platformWriteAll(relay_write_, chunk.data(), static_cast<std::size_t>(got))) return false;
  }
  return true;
}
