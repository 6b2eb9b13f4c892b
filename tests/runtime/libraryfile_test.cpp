// The look at a library file's layout before the loader maps it: a file
// cut short of its segments is refused, anything else left to the loader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "runtime/platform.h"
#include "tests/support/fsfixtures.h"

namespace {

namespace fs = std::filesystem;

TEST(LibraryFile, ElfCutShortOfItsSegmentsIsRefused) {
  fsfixtures::TempDir temp;
  // This test program is an ELF file with loadable segments.
  const std::string whole = fsfixtures::readFile("/proc/self/exe");
  ASSERT_GT(whole.size(), 4096u);
  const struct {
    const char* name;
    std::string bytes;
    bool fits;
  } cases[] = {
      {"whole", whole, true},
      {"half", whole.substr(0, whole.size() / 2), false},
      {"headers only", whole.substr(0, 2048), false},
      {"cut inside the header", whole.substr(0, 40), false},
      {"not ELF", "not a library at all", true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    const fs::path file = temp.path() / "lib.so";
    fsfixtures::writeFile(file, c.bytes);
    EXPECT_EQ(librarySegmentsInFile(file.c_str()), c.fits) << c.name;
  }
}

TEST(LibraryFile, WhatIsNoRegularFileIsLeftToTheLoader) {
  fsfixtures::TempDir temp;
  const fs::path pipe = temp.path() / "pipe.so";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_TRUE(librarySegmentsInFile(pipe.c_str()));  // and does not wait for a writer
  EXPECT_TRUE(librarySegmentsInFile(temp.path().c_str()));
  EXPECT_TRUE(librarySegmentsInFile((temp.path() / "missing.so").c_str()));
}

}  // namespace
