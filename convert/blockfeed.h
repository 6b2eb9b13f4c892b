// Blocks of samples handed to consumers that each run in a thread of
// their own: the caller copies a block in and goes on while they work.
// A few blocks are held at most, so a slow consumer holds the caller back
// instead of growing its memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace zvconvert {

class BlockFeed {
 public:
  using Consumer = std::function<void(std::span<const double>)>;

  // Each consumer sees every block, in order, on its own thread.
  explicit BlockFeed(std::vector<Consumer> consumers);
  // Waits until every consumer has taken every block.
  ~BlockFeed();
  BlockFeed(const BlockFeed&) = delete;
  BlockFeed& operator=(const BlockFeed&) = delete;

  // Copies samples into the next free slot, waiting for one.
  void add(std::span<const double> samples);
  // Returns once every consumer has taken every block added; the threads
  // end. Nothing may be added afterwards.
  void finish();

 private:
  static constexpr std::size_t kSlots = 8;
  void run(std::size_t consumer);
  std::uint64_t slowest() const;

  std::vector<Consumer> consumers_;
  std::vector<std::vector<double>> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Blocks added, and blocks each consumer has taken.
  std::uint64_t added_ = 0;
  std::vector<std::uint64_t> taken_;
  bool finishing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zvconvert
