#include "convert/blockfeed.h"

#include <algorithm>

#include "runtime/platform.h"

namespace zvconvert {

BlockFeed::BlockFeed(std::vector<Consumer> consumers)
    : consumers_(std::move(consumers)), slots_(kSlots), taken_(consumers_.size(), 0) {
  for (std::size_t i = 0; i < consumers_.size(); ++i) threads_.emplace_back([this, i] { run(i); });
}

BlockFeed::~BlockFeed() { finish(); }

std::uint64_t BlockFeed::slowest() const { return *std::min_element(taken_.begin(), taken_.end()); }

void BlockFeed::add(std::span<const double> samples) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return added_ - slowest() < kSlots; });
  // Free: no consumer reads it until added_ moves past it.
  slots_[added_ % kSlots].assign(samples.begin(), samples.end());
  ++added_;
  lock.unlock();
  changed_.notify_all();
}

void BlockFeed::finish() {
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return;
    finishing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// A slot is read outside the lock: add() does not write it again before
// every consumer has moved past it.
void BlockFeed::run(std::size_t consumer) {
  // The stop signals are the main thread's to take.
  platformKeepSignalsFromThisThread();
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, consumer] { return taken_[consumer] < added_ || finishing_; });
    if (taken_[consumer] == added_) return;
    const std::vector<double>& slot = slots_[taken_[consumer] % kSlots];
    lock.unlock();
    consumers_[consumer](slot);
    lock.lock();
    ++taken_[consumer];
    lock.unlock();
    changed_.notify_all();
  }
}

}  // namespace zvconvert
