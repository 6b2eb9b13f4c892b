// Inputs that are read once: which names are streams, reads that hear a
// stop while a pipe is silent, and temporary files without a name.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/platform.h"
#include "tests/support/fsfixtures.h"

namespace {

namespace fs = std::filesystem;

bool stopSet(const void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(); }

TEST(StreamsTest, FifosAndTerminalsAreStreamsFilesAndOtherDevicesAreNot) {
  const fsfixtures::TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  const std::string file = (dir.path() / "file").string();
  ASSERT_TRUE(fsfixtures::makeFifo(fifo));
  fsfixtures::writeFile(file, "bytes");
  EXPECT_TRUE(platformIsStream(fifo.c_str()));
  EXPECT_FALSE(platformIsStream(file.c_str()));
  EXPECT_FALSE(platformIsStream("/dev/zero"));
  EXPECT_FALSE(platformIsStream((dir.path() / "missing").string().c_str()));
}

// A silent pipe holds a read only until the stop; data and the end still
// come through as they are.
TEST(StreamsTest, ReadOnASilentPipeEndsAtTheStop) {
  int read_end = -1;
  int write_end = -1;
  ASSERT_TRUE(platformMakePipe(&read_end, &write_end));
  std::atomic<bool> stop{false};
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
  });
  char byte = 0;
  const auto start = std::chrono::steady_clock::now();
  errno = 0;
  EXPECT_EQ(platformReadOrStop(read_end, &byte, 1, stopSet, &stop), -1);
  EXPECT_EQ(errno, EINTR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  stopper.join();

  stop = false;
  ASSERT_TRUE(platformWriteAll(write_end, "x", 1));
  EXPECT_EQ(platformReadOrStop(read_end, &byte, 1, stopSet, &stop), 1);
  EXPECT_EQ(byte, 'x');
  platformCloseDescriptor(write_end);
  EXPECT_EQ(platformReadOrStop(read_end, &byte, 1, stopSet, &stop), 0);
  platformCloseDescriptor(read_end);
}

// The file lives in $TMPDIR without a name there, and opens anew by the
// name of its descriptor.
TEST(StreamsTest, UnlinkedFileLeavesNoNameBehind) {
  const fsfixtures::TempDir dir;
  const char* kept = std::getenv("TMPDIR");
  const std::string before = kept != nullptr ? kept : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  const int fd = platformCreateUnlinkedFile();
  if (kept != nullptr) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  ASSERT_TRUE(platformWriteAll(fd, "sound", 5));
  char name[64];
  ASSERT_TRUE(platformDescriptorName(fd, name, sizeof name));
  EXPECT_EQ(fsfixtures::readFile(name), "sound");
  char back[5];
  EXPECT_EQ(platformReadAt(fd, back, sizeof back, 0), 5);
  EXPECT_EQ(std::string(back, 5), "sound");
  platformCloseDescriptor(fd);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
