// Opening files by name, file information and directory listings.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "runtime/diagnostics.h"
#include "runtime/files.h"
#include "tests/support/capturedstream.h"
#include "tests/support/fsfixtures.h"

// --- Opening files -----------------------------------------------------------

namespace {

namespace fs = std::filesystem;

// Builds the whole expected line, with the errno value in decimal: where ENOENT is 2, a missing
// file x gives "Can't open file: x (error code = 2)".
std::string warning(const std::string& name, int error) {
  return "Can't open file: " + name + " (error code = " + std::to_string(error) + ")\n";
}

// Runs in a private current directory with all three standard streams
// recorded as temporary files.
class OpenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fputs("typed input\n", in_.file());
    // Writing left the position at the end of the file; without going back to the start, a test
    // reading standard input would meet end of file at once.
    std::rewind(in_.file());
    zvSetStdStreams(in_.file(), out_.file(), err_.file());
  }
  void TearDown() override { zvSetStdStreams(nullptr, nullptr, nullptr); }

  // The order of these two members matters. cwd_ is initialized from tmp_, and since members are
  // destroyed in reverse, the process leaves the directory before tmp_ goes away.
  fsfixtures::TempDir tmp_;
  fsfixtures::ScopedCurrentDir cwd_{tmp_.path()};
  CapturedStream in_;
  CapturedStream out_;
  CapturedStream err_;
};

enum class Stream { In, Out };

// The part after the last slash or backslash decides, so /some/dir/stdin and d:\x\stdin both name
// standard input. For stdin and stdout the mode has no say; for a dash it chooses the side, r for
// input and w for output.
TEST_F(OpenFileTest, StandardNamesGiveTheRecordedStreams) {
  const struct {
    const char* name;
    const char* mode;
    Stream stream;
  } cases[] = {
      {"-", "r", Stream::In},          {"-", "rb", Stream::In},
      {"-", "r+", Stream::In},         {"stdin", "r", Stream::In},
      {"stdin", "w", Stream::In},      {"stdin", "a", Stream::In},
      {"/some/dir/stdin", "w", Stream::In}, {"d:\\x\\stdin", "r", Stream::In},
      {"dir/-", "r", Stream::In},      {"-", "w", Stream::Out},
      {"-", "wb", Stream::Out},        {"stdout", "r", Stream::Out},
      {"stdout", "a", Stream::Out},    {"x/stdout", "w", Stream::Out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + c.mode);
    EXPECT_EQ(zvOpenFile(c.name, c.mode), c.stream == Stream::In ? in_.file() : out_.file());
  }
  EXPECT_EQ(err_.text(), "");
  // Had a name such as stdin been opened for writing as an ordinary file, it would have been
  // created here.
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// Neither append mode picks a standard stream for a dash, so a real file called "-" appears in the
// current directory.
TEST_F(OpenFileTest, DashInAnotherModeIsAFileNamedDash) {
  for (const char* mode : {"a", "a+"}) {
    SCOPED_TRACE(mode);
    std::FILE* file = zvOpenFile("-", mode);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file, in_.file());
    EXPECT_NE(file, out_.file());
    std::fputs(mode, file);
    EXPECT_EQ(zvCloseFile(file), 0);
  }
  // The first round writes "a" and the second appends "a+", which together read "aa+". A stream
  // opened for plain writing would have lost the first part.
  EXPECT_EQ(fsfixtures::readFile(tmp_ / "-"), "aa+");
}

TEST_F(OpenFileTest, OtherNamesOpenTheirFiles) {
  fsfixtures::writeFile(tmp_ / "data.txt", "contents");
  std::FILE* file = zvOpenFile((tmp_ / "data.txt").c_str(), "r");
  ASSERT_NE(file, nullptr);
  char line[32] = "";
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "contents");
  EXPECT_EQ(zvCloseFile(file), 0);
}

// Each failed opening must give null and exactly one warning line that carries the name as it was
// passed and the errno value.
TEST_F(OpenFileTest, FileThatCannotBeOpenedIsWarnedAbout) {
  fs::create_directory(tmp_.path() / "dir");
  const struct {
    std::string name;
    const char* mode;
    int error;
  } cases[] = {
      {tmp_ / "missing.txt", "r", ENOENT},
      {"STDIN", "r", ENOENT},  // the standard names are case-sensitive
      {tmp_ / "no/such/dir/out.wav", "w", ENOENT},
      {tmp_ / "dir", "w", EISDIR},
      {tmp_ / "dir", "r", EISDIR},  // would open, but holds no lines
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Warnings pile up in the one captured stream, so each case is compared with the text that was
    // there before it plus its own line.
    const std::string before = err_.text();
    EXPECT_EQ(zvOpenFile(c.name.c_str(), c.mode), nullptr);
    EXPECT_EQ(err_.text(), before + warning(c.name, c.error));
  }
}

// A null or empty name, or a null or empty mode, gives null without a warning, and this holds even
// for the dash, which would otherwise stand for a stream.
TEST_F(OpenFileTest, MissingNameOrModeOpensNothingQuietly) {
  const struct {
    const char* name;
    const char* mode;
  } cases[] = {{nullptr, "r"}, {"", "r"}, {"-", nullptr}, {"-", ""}, {"x", ""}};
  for (const auto& c : cases) EXPECT_EQ(zvOpenFile(c.name, c.mode), nullptr);
  EXPECT_EQ(err_.text(), "");
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// Callers can close whatever zvOpenFile gave them without asking whether it was a standard stream:
// the call reports success and the stream stays usable.
TEST_F(OpenFileTest, ClosingTheStandardStreamsLeavesThemOpen) {
  std::FILE* out = zvOpenFile("stdout", "w");
  EXPECT_EQ(zvCloseFile(out), 0);
  std::fputs("still open", out);
  EXPECT_EQ(out_.text(), "still open");

  // The line read after the close is the one SetUp put there, so closing has neither shut the
  // stream nor moved its position.
  std::FILE* in = zvOpenFile("-", "r");
  EXPECT_EQ(zvCloseFile(in), 0);
  char line[32] = "";
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "typed input\n");

  EXPECT_EQ(zvCloseFile(nullptr), EOF);
}

TEST_F(OpenFileTest, WithoutRecordedStreamsTheStandardNamesGiveNothing) {
  // Replaces the streams set in SetUp, leaving only the one for errors. With none recorded, the
  // standard names must give null and not fall back to files of those names, hence the check for
  // an empty directory.
  zvSetStdStreams(nullptr, nullptr, err_.file());
  EXPECT_EQ(zvOpenFile("-", "r"), nullptr);
  EXPECT_EQ(zvOpenFile("stdout", "w"), nullptr);
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

}  // namespace

// --- File information --------------------------------------------------------

namespace {

namespace fs = std::filesystem;

class FileInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(tmp_.path() / "dir");
    fsfixtures::writeFile(tmp_ / "five", "12345");
    fsfixtures::writeFile(tmp_ / "empty", "");
    zvSetStdStreams(nullptr, nullptr, err_.file());
  }
  // Runs while err_ still exists, so the library is not left holding a stream that has been
  // closed. The level goes back as well, because it would otherwise carry over to later tests.
  void TearDown() override {
    zvSetStdStreams(nullptr, nullptr, nullptr);
    zvSetDebugLevel(-1);
  }
  fsfixtures::TempDir tmp_;
  CapturedStream err_;
};

TEST_F(FileInfoTest, FilesReportTheirSize) {
  const struct {
    std::string path;
    std::uint64_t size;
  } cases[] = {{tmp_ / "five", 5}, {tmp_ / "empty", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int is_dir = -1;
    // The empty file's size is 0, so starting from 99 tells a size that was written from one that
    // was left alone.
    std::uint64_t size = 99;
    EXPECT_EQ(zvGetFileInfo(c.path.c_str(), &is_dir, &size), 1);
    EXPECT_EQ(is_dir, 0);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(zvExists(c.path.c_str()), 1);
    EXPECT_EQ(zvIsFile(c.path.c_str()), 1);
  }
}

TEST_F(FileInfoTest, SizeBeyond32BitsIsKeptWhole) {
  const std::string big = tmp_ / "sparse";
  // The shift is done on an unsigned long long, since 5 << 30 does not fit a 32-bit int.
  const std::uint64_t five_gib = 5ull << 30;
  fsfixtures::writeFile(big, "");
  fs::resize_file(big, five_gib + 3);  // sparse: no real disk space
  std::uint64_t size = 0;
  // Passing null for the directory flag is allowed; the size is still filled in.
  EXPECT_EQ(zvGetFileInfo(big.c_str(), nullptr, &size), 1);
  EXPECT_EQ(size, five_gib + 3);
}

TEST_F(FileInfoTest, DirectoriesExistButAreNoFiles) {
  // The same directory with and without a trailing slash, and then the root of the temporary tree.
  // Each must be reported as existing yet not as a file.
  for (const std::string& dir : {tmp_ / "dir", tmp_ / "dir/", tmp_.str()}) {
    SCOPED_TRACE(dir);
    int is_dir = -1;
    EXPECT_EQ(zvGetFileInfo(dir.c_str(), &is_dir, nullptr), 1);
    EXPECT_EQ(is_dir, 1);
    EXPECT_EQ(zvExists(dir.c_str()), 1);
    EXPECT_EQ(zvIsFile(dir.c_str()), 0);
  }
}

TEST_F(FileInfoTest, MissingNamesLeaveTheOutParametersAlone) {
  const std::string missing = tmp_ / "missing";
  // five is a regular file, so nothing can lie beneath it and the lookup has to fail.
  const std::string under_file = tmp_ / "five/x";
  for (const char* path : {missing.c_str(), under_file.c_str(), "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path ? path : "(null)");
    int is_dir = -1;
    std::uint64_t size = 99;
    EXPECT_EQ(zvGetFileInfo(path, &is_dir, &size), 0);
    // On failure the caller's variables keep what they held, here -1 and 99, so only the return
    // value says whether they can be used.
    EXPECT_EQ(is_dir, -1);
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(zvExists(path), 0);
    EXPECT_EQ(zvIsFile(path), 0);
  }
}

TEST_F(FileInfoTest, EachLookupTracesAtLevel50) {
  // Level 50 is the lowest at which lookups trace: the two names that reach the platform leave one
  // line each, and at 49 there is none.
  zvSetDebugLevel(50);
  zvExists((tmp_ / "five").c_str());
  zvExists((tmp_ / "missing").c_str());
  zvExists("");  // refused before the platform is asked: no trace
  EXPECT_EQ(err_.text(),
            "zvGetFileInfo: GetFileAttributesEx OK\n"
            "zvGetFileInfo: GetFileAttributesEx failed\n");
  const std::string before = err_.text();
  zvSetDebugLevel(49);
  zvExists((tmp_ / "five").c_str());
  EXPECT_EQ(err_.text(), before);
}

}  // namespace

// --- Directory listing -------------------------------------------------------

namespace {

namespace fs = std::filesystem;

// Every name a listing of dir gives, in the order given, checking each
// entry's length field; the listing must stay ended afterwards.
std::vector<std::string> listAll(const std::string& dir) {
  std::vector<std::string> names;
  zvDir* listing = zvOpenDir(dir.c_str());
  // EXPECT is used because ASSERT needs a function that returns void. If the listing were null,
  // the loop would end at once, as zvReadDir gives null for null.
  EXPECT_NE(listing, nullptr);
  while (zvDirEntry* entry = zvReadDir(listing)) {
    EXPECT_EQ(entry->d_namlen, std::strlen(entry->d_name));
    names.push_back(entry->d_name);
  }
  EXPECT_EQ(zvReadDir(listing), nullptr);
  EXPECT_EQ(zvReadDir(listing), nullptr);
  EXPECT_EQ(zvCloseDir(listing), 0);
  // The order in which a directory gives its entries is up to the file system, so the names are
  // sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST(DirList, EveryEntryIsListedDotAndDotDotIncluded) {
  fsfixtures::TempDir tmp;
  fsfixtures::writeFile(tmp / "a.so", "");
  fsfixtures::writeFile(tmp / "b.txt", "");
  fs::create_directory(tmp.path() / "sub");
  const Names expected = {".", "..", "a.so", "b.txt", "sub"};
  EXPECT_EQ(listAll(tmp.str()), expected);
  // A trailing slash on the directory's name must not change the listing.
  EXPECT_EQ(listAll(tmp.str() + "/"), expected);
}

TEST(DirList, NameIsRecordedWhenTheListingOpens) {
  fsfixtures::TempDir tmp;
  fs::create_directory(tmp.path() / "sub");
  fsfixtures::writeFile(tmp / "sub/only", "");
  std::string name = tmp / "sub";
  zvDir* listing = zvOpenDir(name.c_str());
  // Overwrites the caller's characters after opening but before the first read. A listing that had
  // kept only the pointer would now look for a directory named all in x.
  name.assign(name.size(), 'x');
  Names names;
  while (zvDirEntry* entry = zvReadDir(listing)) names.push_back(entry->d_name);
  EXPECT_EQ(zvCloseDir(listing), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{".", "..", "only"}));
}

// zvOpenDir succeeds even for a missing name, a plain file or an empty name. The caller learns of
// it from the first read, which gives null just as an empty or finished listing would, and still
// has to close the listing.
TEST(DirList, WhatCannotBeListedShowsAtTheFirstRead) {
  fsfixtures::TempDir tmp;
  fsfixtures::writeFile(tmp / "file", "");
  for (const std::string& name : {tmp / "missing", tmp / "file", std::string()}) {
    SCOPED_TRACE(name);
    zvDir* listing = zvOpenDir(name.c_str());
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(zvReadDir(listing), nullptr);
    EXPECT_EQ(zvReadDir(listing), nullptr);
    EXPECT_EQ(zvCloseDir(listing), 0);
  }
}

TEST(DirList, NoListingForNull) {
  EXPECT_EQ(zvOpenDir(nullptr), nullptr);
  EXPECT_EQ(zvReadDir(nullptr), nullptr);
  EXPECT_EQ(zvCloseDir(nullptr), -1);
}

TEST(DirList, ClosingBeforeTheFirstReadOrMidwayIsClean) {
  fsfixtures::TempDir tmp;
  // Closes a listing from which nothing was read, then below one with entries still to come; both
  // must report success.
  EXPECT_EQ(zvCloseDir(zvOpenDir(tmp.str().c_str())), 0);
  zvDir* listing = zvOpenDir(tmp.str().c_str());
  EXPECT_NE(zvReadDir(listing), nullptr);
  EXPECT_EQ(zvCloseDir(listing), 0);
}

// A directory named by more than the 253 bytes a search pattern once left
// room for is listed like any other.
TEST(DirList, LongNamesAreListedWhole) {
  fsfixtures::TempDir tmp;
  fs::path deep = tmp.path();
  while (deep.string().size() <= 300) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  // Each step adds 61 bytes, a separator and sixty letters, so a 20-byte temporary path grows to
  // 325. Long names come from depth because file systems commonly limit a single component to 255
  // bytes.
  fsfixtures::writeFile(deep / "entry");
  EXPECT_EQ(listAll(deep.string()), (Names{".", "..", "entry"}));
}

}  // namespace
