// Names that reach one file whether or not it exists yet, and files opened
// only when they are regular ones.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/platform.h"
#include "tests/support/fsfixtures.h"

namespace {

namespace fs = std::filesystem;

// Checks two platform calls against real files in a temporary directory that is also the current
// one, so a relative name and its absolute form from at() can stand for one file. The first test
// compares pairs of names before and after the file exists; the second opens names of several
// kinds for reading and writing, then looks at what the opens left on disk.
class PlatformFilesTest : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (tmp_.path() / name).string(); }

  fsfixtures::TempDir tmp_;
  // Must stay declared after tmp_: members are initialised in declaration order, and this one
  // takes tmp_'s path.
  fsfixtures::ScopedCurrentDir cwd_{tmp_.path()};
};

TEST_F(PlatformFilesTest, NamesOfOneFileWhetherItExistsOrNot) {
  fs::create_directories(at("sub"));
  fs::create_symlink(at("out.wav"), at("link.wav"));
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"out.wav", at("out.wav"), true},
      {at("sub/../out.wav"), "out.wav", true},
      {"./out.wav", "sub/../out.wav", true},
      {"link.wav", "out.wav", true},  // a dangling link reaches its target
      {"out.wav", "other.wav", false},
      {"sub/out.wav", "out.wav", false},
      {"nodir/out.wav", "nodir/out.wav", false},  // no directory: no file either
      {"out.wav", "", false},
  };
  // The first pass runs with out.wav absent, so link.wav dangles; the second repeats the same
  // table once the file is there.
  for (int exists : {0, 1}) {
    if (exists == 1) fsfixtures::writeFile(at("out.wav"), "sound");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.a + " " + c.b + (exists ? " (existing)" : ""));
      EXPECT_EQ(platformNamesSameFile(c.a.c_str(), c.b.c_str()), c.same);
      EXPECT_EQ(platformNamesSameFile(c.b.c_str(), c.a.c_str()), c.same);
    }
  }
  // Outside the table because a hard link can only be made to a file that exists.
  fs::create_hard_link(at("out.wav"), at("hard.wav"));
  EXPECT_TRUE(platformNamesSameFile("hard.wav", "out.wav"));
}

TEST_F(PlatformFilesTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directories(at("dir"));
  fsfixtures::writeFile(at("file"), "old lines\n");
  fs::create_symlink("/dev/zero", at("zero"));
  const struct {
    std::string name;
    RegularOpen read, write;
  } cases[] = {
      {"file", RegularOpen::kOpened, RegularOpen::kOpened},
      {"missing", RegularOpen::kMissing, RegularOpen::kOpened},
      {"fifo", RegularOpen::kNotRegular, RegularOpen::kNotRegular},
      {"dir", RegularOpen::kNotRegular, RegularOpen::kNotRegular},
      {"zero", RegularOpen::kNotRegular, RegularOpen::kNotRegular},
      {"/dev/null", RegularOpen::kNotRegular, RegularOpen::kNotRegular},
      {"nodir/file", RegularOpen::kMissing, RegularOpen::kMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reading comes first: the write open creates "missing", after which a read would no longer
    // give kMissing.
    for (bool write : {false, true}) {
      std::FILE* stream = nullptr;
      EXPECT_EQ(platformOpenRegularFile(c.name.c_str(), write, &stream), write ? c.write : c.read);
      EXPECT_EQ(stream != nullptr, (write ? c.write : c.read) == RegularOpen::kOpened);
      if (stream != nullptr) std::fclose(stream);
    }
  }
  // Written in place: emptied first; a new one is private.
  EXPECT_EQ(fsfixtures::readFile(at("file")), "");
  // Exactly mode 0600, so a file created with 0644 would fail here.
  EXPECT_EQ(fs::status(at("missing")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // The refused write open has left the fifo in place, not replaced it with a file.
  EXPECT_EQ(fs::status(at("fifo")).type(), fs::file_type::fifo);
}

}  // namespace
