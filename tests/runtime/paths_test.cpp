/*
 * Checks the path functions, from pure text work to names resolved against real directories. The
 * first tests need no files: they run tables of paths through base name, suffix and full-path
 * checks. ExactNameTest then builds a private tree with its own home and current directory,
 * against which names, directory parts and path-list items are resolved and compared as a base
 * plus a tail. ShiftJisPathTest repeats some of this with a two-byte code page selected, where a
 * byte equal to the backslash can be half of a character.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "tests/support/capturedstream.h"
#include "tests/support/fsfixtures.h"

namespace {

using fsfixtures::taken;

struct BaseNameCase {
  const char* path;
  const char* base;  // nullptr: no base name
};

// Slash and backslash count alike, and whichever comes later wins: c:\a/b gives b, and /a/b\c
// gives c. A path that ends in a separator, or is empty, has no base name, and the result is null,
// not an empty text.
const BaseNameCase kBaseNames[] = {
    {"/a/b.txt", "b.txt"},    {"c:\\a\\b.txt", "b.txt"}, {"c:\\a/b", "b"},  {"/a\\b/c", "c"},
    {"/a/b\\c", "c"},         {"c:\\a\\", nullptr},      {"/a/", nullptr},  {"/", nullptr},
    {"name", "name"},         {"", nullptr},             {".hidden", ".hidden"},
};

TEST(PathText, BaseNameIsTheTextAfterTheLaterSeparator) {
  for (const BaseNameCase& c : kBaseNames) {
    SCOPED_TRACE(c.path);
    const char* base = zvGetBaseName(c.path);
    if (c.base == nullptr) {
      EXPECT_EQ(base, nullptr);
      EXPECT_EQ(taken(xzvGetBaseName(c.path)), std::nullopt);
      continue;
    }
    // A pointer into the path itself, at its tail.
    EXPECT_EQ(base, c.path + std::strlen(c.path) - std::strlen(c.base));
    char* copy = xzvGetBaseName(c.path);
    // The x variant must return separate storage, while zvGetBaseName points into its argument and
    // lasts only as long as that does.
    EXPECT_NE(copy, base);
    EXPECT_EQ(taken(copy), c.base);
  }
  EXPECT_EQ(zvGetBaseName(nullptr), nullptr);
  EXPECT_EQ(xzvGetBaseName(nullptr), nullptr);
}

struct SuffixCase {
  const char* path;
  const char* remaining;
  const char* suffix;
};

// A dot in a directory's name does not count, so /a.b/file has no suffix. A base name that starts
// with its only dot is all suffix, which leaves /dir/ of /dir/.hidden.
const SuffixCase kSuffixes[] = {
    {"/a.b/file.tar.gz", "/a.b/file.tar", ".gz"},
    {"/a.b/file", "/a.b/file", ""},
    {"c:\\a.b\\file", "c:\\a.b\\file", ""},
    {"/dir/.hidden", "/dir/", ".hidden"},
    {"/a.b/", "/a.b/", ""},
    {"x.Y", "x", ".Y"},
    {"", "", ""},
};

TEST(PathText, RemoveSuffixCutsAtTheLastDotOfTheBaseName) {
  for (const SuffixCase& c : kSuffixes) {
    SCOPED_TRACE(c.path);
    // The path is shortened in place, so each case works on a writable copy of its text.
    std::string path = c.path;
    // The old content shows that a path without a suffix still has an empty text written to the
    // buffer.
    char suffix[256] = "stale";
    EXPECT_EQ(zvRemoveSuffix(path.data(), suffix), 1);
    EXPECT_STREQ(path.c_str(), c.remaining);
    EXPECT_STREQ(suffix, c.suffix);

    // The suffix buffer is optional; with null the path is cut just the same.
    std::string without_out = c.path;
    EXPECT_EQ(zvRemoveSuffix(without_out.data(), nullptr), 1);
    EXPECT_STREQ(without_out.c_str(), c.remaining);
  }
  char suffix[256] = "stale";
  EXPECT_EQ(zvRemoveSuffix(nullptr, suffix), 0);
}

// The suffix has 301 bytes, the dot and 300 letters. The 256-byte buffer takes the dot, 254
// letters and the terminating zero, while the path still loses the whole suffix.
TEST(PathText, LongSuffixIsCutTo255Bytes) {
  std::string path = "/x." + std::string(300, 's');
  char suffix[256];
  EXPECT_EQ(zvRemoveSuffix(path.data(), suffix), 1);
  EXPECT_STREQ(path.c_str(), "/x");
  EXPECT_EQ(std::string(suffix), "." + std::string(254, 's'));
}

struct EqSuffixCase {
  const char* a;
  const char* b;
  int equal;
};

const EqSuffixCase kEqSuffixes[] = {
    {"plugins/output_wav.SO", ".so", 1}, {"a.wav", "b.WAV", 1},     {"a.tar.gz", "/x/b.gz", 1},
    {"a.wav", "b.wave", 0},             {"dir.so/plugin", ".so", 0}, {"plugin", ".so", 0},
    {"x.so/", ".so", 0},                {nullptr, ".so", 0},         {"a.so", nullptr, 0},
};

// Two missing suffixes do not count as equal, nor does a null path equal anything. Each pair is
// also tried the other way round, as the order of the arguments must not matter.
TEST(PathText, EqSuffixFoldsAsciiCaseAndNeedsBothSuffixes) {
  for (const EqSuffixCase& c : kEqSuffixes) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(zvEqSuffix(c.a, c.b), c.equal);
    EXPECT_EQ(zvEqSuffix(c.b, c.a), c.equal);
  }
}

// Only a leading slash or backslash makes a path full. One with a drive letter, such as c:\x, does
// not count and is later resolved like a relative name.
TEST(PathText, FullPathBeginsWithASeparator) {
  const struct {
    const char* path;
    int full;
  } cases[] = {{"\\x", 1}, {"/x", 1}, {"/", 1}, {"c:x", 0}, {"c:\\x", 0},
               {"x\\y", 0}, {"~\\x", 0}, {"./x", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "(null)");
    EXPECT_EQ(zvIsFullPath(c.path), c.full);
  }
}

// Expansion runs in a private directory tree: current directory
// <tmp>/work/sub, so its parent is <tmp>/work; home is <tmp>/home.
class ExactNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDirectoryBuffers();
    std::filesystem::create_directories(tmp_.path() / "work" / "sub");
    std::filesystem::create_directories(tmp_.path() / "home");
    // The directory has to exist before it can be entered, which is why cwd_ is an optional filled
    // in here and not a plain member set up with the others.
    cwd_.emplace(tmp_.path() / "work" / "sub");
  }
  void TearDown() override {
    // Goes back to the earlier current directory while tmp_ still exists, so the tree is not
    // removed from under the process.
    cwd_.reset();
    resetDirectoryBuffers();
    zvSetStdStreams(nullptr, nullptr, nullptr);
    zvSetDebugLevel(-1);
  }
  std::string current() const { return tmp_ / "work/sub"; }
  std::string parent() const { return tmp_ / "work"; }
  std::string home() const { return tmp_ / "home"; }

  fsfixtures::TempDir tmp_;
  // HOME is set while the fixture is constructed, before SetUp runs, and it relies on tmp_ being
  // declared above it.
  fsfixtures::ScopedEnv home_env_{"HOME", tmp_ / "home"};
  std::optional<fsfixtures::ScopedCurrentDir> cwd_;
};

enum class Base { Current, Parent, Home, None };

struct ExactCase {
  const char* name;
  Base base;
  const char* tail;
};

// A backslash right after dots or a tilde becomes a slash, but full paths come back unchanged.
// Dots count only as a whole first component, so "..x" is an ordinary name and a/../b is not
// simplified. The tilde means home only when a separator follows; otherwise it is dropped and the
// rest lands in the current directory, where ~user/notes.txt keeps just its base name.
const ExactCase kExactNames[] = {
    {nullptr, Base::Current, ""},
    {"", Base::Current, ""},
    {"..", Base::Parent, ""},
    {"../x.txt", Base::Parent, "/x.txt"},
    {"..\\x.txt", Base::Parent, "/x.txt"},
    {".", Base::Current, ""},
    {"./x.txt", Base::Current, "/x.txt"},
    {".\\x.txt", Base::Current, "/x.txt"},
    {"x.txt", Base::Current, "/x.txt"},
    {"...", Base::Current, "/..."},
    {"..x", Base::Current, "/..x"},
    {".x", Base::Current, "/.x"},
    {"a/../b", Base::Current, "/a/../b"},
    {"c:x", Base::Current, "/c:x"},
    {"~/.wavry", Base::Home, "/.wavry"},
    {"~\\.wavry", Base::Home, "/.wavry"},
    {"~/", Base::Home, "/"},
    {"~", Base::Current, "/"},
    {"~x.txt", Base::Current, "/x.txt"},
    {"~user/notes.txt", Base::Current, "/notes.txt"},
    {"~user/", Base::Current, "/user/"},
    {"x/~/y", Base::Current, "/x/~/y"},
    {"/abs/x", Base::None, "/abs/x"},
    {"\\abs\\x", Base::None, "\\abs\\x"},
    {"/", Base::None, "/"},
};

TEST_F(ExactNameTest, ResolvesEachFormAgainstItsDirectory) {
  // The cases with a Home base mean nothing unless HOME has been picked up, so the test stops here
  // if it has not.
  ASSERT_EQ(std::string(zvGetHomeDir()), home());
  for (const ExactCase& c : kExactNames) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    std::string base;
    switch (c.base) {
      case Base::Current: base = current(); break;
      case Base::Parent: base = parent(); break;
      case Base::Home: base = home(); break;
      case Base::None: break;
    }
    EXPECT_EQ(taken(xzvGetExactName(c.name)), base + c.tail);
  }
}

// The root is the one directory whose name already ends in a separator. Joining x must give /x and
// not //x, and both the parent of the root and the directory part of /x must remain "/" and not
// become empty.
TEST_F(ExactNameTest, AtTheRootNoSeparatorIsDoubledOrLost) {
  fsfixtures::ScopedCurrentDir root("/");
  EXPECT_STREQ(zvGetCurrentDir(), "/");
  EXPECT_EQ(taken(xzvGetExactName("..")), "/");
  EXPECT_EQ(taken(xzvGetExactName("../x")), "/x");
  EXPECT_EQ(taken(xzvGetExactName("./x")), "/x");
  EXPECT_EQ(taken(xzvGetExactName("x")), "/x");
  EXPECT_EQ(taken(xzvGetExactName("~")), "/");
  EXPECT_EQ(taken(xzvGetDirName("/x")), "/");
}

// Names past the 255 bytes of a small buffer, and a current directory past
// them, come back whole: a cut name would be some other file.
TEST_F(ExactNameTest, RelativeNamesAndLongCurrentDirectoriesAreNeverCut) {
  const std::string long_name(300, 'n');
  const std::string joined = current() + "/" + long_name;
  EXPECT_EQ(taken(xzvGetExactName(long_name.c_str())), joined);
  EXPECT_EQ(taken(xzvGetExactName(("./" + long_name).c_str())), joined);
  EXPECT_EQ(taken(xzvGetExactName(("../" + long_name).c_str())), parent() + "/" + long_name);

  std::filesystem::path deep = current();
  while (deep.string().size() <= 300) deep /= std::string(60, 'd');
  std::filesystem::create_directories(deep);
  // Entered on top of the fixture's directory and left again at the end of the test, before
  // TearDown leaves the outer one.
  fsfixtures::ScopedCurrentDir inside(deep);
  EXPECT_EQ(std::string(zvGetCurrentDir()), deep.string());
  EXPECT_EQ(taken(xzvGetExactName("in.wav")), deep.string() + "/in.wav");
  // Going up from the deep directory removes exactly one component of sixty letters with its
  // separator.
  EXPECT_EQ(taken(xzvGetExactName("..")), deep.parent_path().string());
}

TEST_F(ExactNameTest, FullPathsAndTildeNamesAreNeverCut) {
  const std::string long_part(400, 'p');
  // At 802 bytes this goes well past a 256-byte buffer, and each of its two parts does so alone.
  const std::string full = "/" + long_part + "/" + long_part;
  EXPECT_EQ(taken(xzvGetExactName(full.c_str())), full);
  EXPECT_EQ(taken(xzvGetExactName(("~/" + long_part).c_str())),
            home() + "/" + long_part);
  EXPECT_EQ(taken(xzvGetExactName(("~" + long_part).c_str())), current() + "/" + long_part);
}

struct DirNameCase {
  const char* name;
  Base base;
  const char* tail;
};

// The name is first made exact and then cut, so x.txt gives the current directory. An empty name
// becomes the current directory itself, and cutting that gives its parent.
const DirNameCase kDirNames[] = {
    {"/a/b.dll", Base::None, "/a"},
    {"/a\\b.dll", Base::None, "/a"},
    {"/a/b\\c.dll", Base::None, "/a/b"},
    // The later separator ends the directory, whichever kind it is.
    {"/a\\b/c.dll", Base::None, "/a\\b"},
    {"/a/", Base::None, "/a"},
    {"/x", Base::None, "/"},
    {"c:\\a/b", Base::Current, "/c:\\a"},
    {"x.txt", Base::Current, ""},
    {"", Base::Parent, ""},
};

TEST_F(ExactNameTest, DirNameIsTheExactNameBeforeItsLastSeparator) {
  for (const DirNameCase& c : kDirNames) {
    SCOPED_TRACE(c.name);
    // The table uses three of the four bases, so Home needs no branch here.
    std::string base = c.base == Base::Current ? current() : c.base == Base::Parent ? parent() : "";
    EXPECT_EQ(taken(xzvGetDirName(c.name)), base + c.tail);
  }
}

TEST_F(ExactNameTest, DirNameTracesTheSeparatorItFound) {
  CapturedStream err;
  zvSetStdStreams(nullptr, nullptr, err.file());
  zvSetDebugLevel(80);
  EXPECT_EQ(taken(xzvGetDirName("/plugins/x.so")), "/plugins");
  // The trace prints the path from the separator onwards, so it shows /x.so and not just the
  // slash.
  EXPECT_EQ(err.text(), "xzvGetDirName: dir separator found: /x.so\n");
}

// A semicolon is put in unless the addition brings its own, and an empty list gets one too, which
// makes ";c". With nothing to add, the result is the list as it was, or null if there was no list.
TEST(PathList, AppendJoinsWithOneSemicolon) {
  const struct {
    const char* list;
    const char* addition;
    std::optional<std::string> result;
  } cases[] = {
      {"a;b", "c", "a;b;c"}, {"a;b", ";c", "a;b;c"}, {"", "c", ";c"},
      {"a;b", "", "a;b"},   {"a;b", nullptr, "a;b"}, {nullptr, nullptr, std::nullopt},
      {nullptr, "", std::nullopt},
      // No list yet is taken as an empty one.
      {nullptr, "c", ";c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list ? c.list : "(null)") + " + " + (c.addition ? c.addition : "(null)"));
    EXPECT_EQ(taken(xzvAppendPathList(c.list, c.addition)), c.result);
  }
}

// Only "." is the current directory; an empty entry is no entry at all.
TEST_F(ExactNameTest, PathListItemsAreExactNames) {
  // Indexes count only entries that hold text: in "a;;b" index 1 is b. The leading semicolon that
  // appending to an empty list leaves behind therefore shifts nothing, as ";a" still has a at
  // index 0. An index below zero or past the last entry gives null.
  const struct {
    const char* list;
    int index;
    std::optional<std::string> item;
  } cases[] = {
      {"a;;b", 0, current() + "/a"},
      {"a;;b", 1, current() + "/b"},
      {"a;;b", 2, std::nullopt},
      {";a", 0, current() + "/a"},
      {"a;", 0, current() + "/a"},
      {"a;", 1, std::nullopt},
      {";", 0, std::nullopt},
      {";;", 0, std::nullopt},
      {".;a", 0, current()},
      {"/x;~/y", 1, home() + "/y"},
      {"../p", 0, parent() + "/p"},
      {"a;b", -1, std::nullopt},
      {"", 0, std::nullopt},
      {nullptr, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list ? c.list : "(null)") + " #" + std::to_string(c.index));
    EXPECT_EQ(taken(xzvGetPathListItem(c.list, c.index)), c.item);
  }
}

// 0x95 0x5C is one Shift-JIS character whose trail byte has the value of
// the backslash.
class ShiftJisPathTest : public ExactNameTest {
 protected:
  void SetUp() override {
    ExactNameTest::SetUp();
    selectMbCodePage(MbCodePage::ShiftJis);
  }
  void TearDown() override {
    // The code page is not tied to the fixture object, so it is put back here to keep later tests
    // on single bytes.
    selectMbCodePage(MbCodePage::SingleByte);
    ExactNameTest::TearDown();
  }
};

TEST_F(ShiftJisPathTest, TrailByteIsNeverASeparator) {
  // The character fills offsets 4 and 5. A search byte by byte would take offset 5 for a separator
  // and find no base name after it.
  const char* path = "dir/\x95\x5C";
  EXPECT_EQ(zvGetBaseName(path), path + 4);
  // The backslash at offset 3 stands alone and still separates; only the one inside the character
  // is passed over.
  const char* backslashed = "dir\\\x95\x5C";
  EXPECT_EQ(zvGetBaseName(backslashed), backslashed + 4);
  EXPECT_EQ(taken(xzvGetDirName("/d/\x95\x5Cx.so")), "/d");
  std::string with_suffix = "/d/\x95\x5C.so";
  char suffix[256];
  zvRemoveSuffix(with_suffix.data(), suffix);
  EXPECT_STREQ(with_suffix.c_str(), "/d/\x95\x5C");
  EXPECT_STREQ(suffix, ".so");
}

TEST_F(ShiftJisPathTest, CurrentDirEndingInATrailByteKeepsIt) {
  // The directory's last byte equals a backslash. Taken for a trailing separator, it would make
  // the join leave out the slash before x, and ".." would cut the character in half instead of
  // going up to the temporary directory.
  const std::string dir = tmp_ / "\x95\x5C";
  std::filesystem::create_directory(dir);
  fsfixtures::ScopedCurrentDir inside(dir);
  EXPECT_EQ(std::string(zvGetCurrentDir()), dir);
  EXPECT_EQ(taken(xzvGetExactName("x")), dir + "/x");
  EXPECT_EQ(taken(xzvGetExactName("..")), tmp_.str());
}

}  // namespace
