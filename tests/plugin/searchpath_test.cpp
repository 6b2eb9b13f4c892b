// The plugin search list, the numbered plugin directories and the
// resolution of plugin names to files.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/directories.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "tests/support/capturedstream.h"
#include "tests/support/pluginfixtures.h"

namespace {

// Builds plugin search lists from the default, from ZV_PLUGIN_PATH and from appended directories,
// then checks the joined list, its numbered directories and the files that names resolve to.
// Numbers -1 and 0 give the program directory, 1 its plugins subdirectory, and the list's entries
// follow from 2. The list is state of the host: additions go to the list in force, and a new
// usePluginPath drops them. ResolutionTest builds on the same helpers, lays out files in named
// places and resolves one name per case.
class SearchPathTest : public PluginHostTest {
 protected:
  // Where an installed program finds the plugins installed with it.
  static std::string shippedDir() {
    // weakly_canonical accepts a path whose last parts do not exist, so the plugins need not be
    // installed for the tests to run.
    return fs::weakly_canonical(std::string(zvGetApplicationLibDir()) +
                                "/" ZV_PLUGIN_DIR_FROM_PROGRAM);
  }
  static std::string dir(int i) {
    // Null, the answer past the last directory, becomes "(none)", so that the tests can compare
    // plain strings.
    OwnedText text(xgetPluginDir(i));
    return text ? text.get() : "(none)";
  }
  static std::string resolve(const std::string& name) {
    OwnedText text(xgetExactPluginName(name.c_str()));
    return text ? text.get() : "(none)";
  }
};

TEST_F(SearchPathTest, DefaultListFollowsTheProgramDirectoryAndItsPluginsSubdirectory) {
  const std::string program = zvGetApplicationLibDir();
  // Where an installed program finds the plugins installed with it.
  const std::string beside = fs::weakly_canonical(program + "/" ZV_PLUGIN_DIR_FROM_PROGRAM);
  // The joined list keeps "~" as written; it is expanded to the home directory only when a
  // numbered directory is asked for, as dir(2) and dir(3) show.
  EXPECT_EQ(zvGetPluginSearchPath(), "~/zv_plugins;~/.zv_plugins;" + beside +
                                         ";" ZV_PLUGIN_INSTALL_DIR ";/usr/lib/zv/plugins");
  const std::string home = zvGetHomeDir();
  EXPECT_EQ(dir(-1), program);
  EXPECT_EQ(dir(0), program);
  EXPECT_EQ(dir(1), program + "/plugins");
  EXPECT_EQ(dir(2), home + "/zv_plugins");
  EXPECT_EQ(dir(3), home + "/.zv_plugins");
  EXPECT_EQ(dir(4), beside);
  EXPECT_EQ(dir(5), ZV_PLUGIN_INSTALL_DIR);
  EXPECT_EQ(dir(6), "/usr/lib/zv/plugins");
  EXPECT_EQ(dir(7), "(none)");
}

// The variable's directories take the place of the user's part of the
// default list; the installation's own plugins are still searched after
// them, once.
TEST_F(SearchPathTest, EnvironmentListIsFollowedByTheShippedPlugins) {
  const std::string shipped = shippedDir();
  usePluginPath("/p");
  EXPECT_EQ(zvGetPluginSearchPath(), "/p;" + shipped);
  EXPECT_EQ(dir(2), "/p");
  EXPECT_EQ(dir(3), shipped);
  EXPECT_EQ(dir(4), "(none)");
  // An empty variable is not the same as an unset one: the user's default directories are dropped
  // and only the shipped plugins remain.
  usePluginPath("");
  EXPECT_EQ(zvGetPluginSearchPath(), shipped);
  EXPECT_EQ(dir(3), "(none)");
  // A repeated directory keeps its first place. Here the shipped one stays in front, where the
  // user put it, and is not added again at the end.
  usePluginPath(shipped + ";/p;/p");
  EXPECT_EQ(zvGetPluginSearchPath(), shipped + ";/p");
}

TEST_F(SearchPathTest, AppendedDirectoriesComeLast) {
  const std::string shipped = shippedDir();
  usePluginPath("/p");
  EXPECT_TRUE(zvAppendPluginSearchPath("/q"));
  EXPECT_EQ(zvGetPluginSearchPath(), "/p;" + shipped + ";/q");
  // The leading separator adds no empty entry.
  EXPECT_TRUE(zvAppendPluginSearchPath(";/r;/s"));
  EXPECT_EQ(zvGetPluginSearchPath(), "/p;" + shipped + ";/q;/r;/s");
  // An addition that holds no directory is refused with false and leaves the list as it was.
  EXPECT_FALSE(zvAppendPluginSearchPath(""));
  EXPECT_FALSE(zvAppendPluginSearchPath(nullptr));
  EXPECT_FALSE(zvAppendPluginSearchPath(";;"));
  EXPECT_EQ(zvGetPluginSearchPath(), "/p;" + shipped + ";/q;/r;/s");
  // 0 and 1 are the program's directories, then come /p, the shipped one, /q, /r and, as number 6,
  // /s.
  EXPECT_EQ(dir(6), "/s");

  // Drops the additions, while the variable still counts: /p is back in the list that the next
  // call builds.
  freePluginSearchPath();
  EXPECT_TRUE(zvAppendPluginSearchPath("/e"));
  EXPECT_EQ(zvGetPluginSearchPath(), "/p;" + shipped + ";/e");
}

TEST_F(SearchPathTest, EmptyListEntriesArePassedOver) {
  const std::string shipped = shippedDir();
  usePluginPath("/p;;/q");
  EXPECT_EQ(dir(3), "/q");
  EXPECT_EQ(dir(4), shipped);
  EXPECT_EQ(dir(5), "(none)");
  usePluginPath(";/q;");
  EXPECT_EQ(dir(2), "/q");
  EXPECT_EQ(dir(3), shipped);
  EXPECT_EQ(dir(4), "(none)");
  // S in a joined list stands for the shipped directory, whose path is known only at run time. It
  // comes between the variable's entries and the addition.
  const struct {
    const char* list;
    const char* addition;
    const char* joined;
  } cases[] = {
      {"", "/q", "S;/q"},          {"", ";/q", "S;/q"},        {"/p;", "/q", "/p;S;/q"},
      {"/p;", ";/q", "/p;S;/q"},   {"/p;;", "/q", "/p;S;/q"},  {";/p", "/q", "/p;S;/q"},
      {"/p", "/q;;/r", "/p;S;/q;/r"},
  };
  for (const auto& c : cases) {
    usePluginPath(c.list);
    EXPECT_TRUE(zvAppendPluginSearchPath(c.addition));
    std::string joined = c.joined;
    // Replaces the first S only, so each expected list must hold exactly one, and no other capital
    // S before it.
    joined.replace(joined.find('S'), 1, shipped);
    EXPECT_EQ(zvGetPluginSearchPath(), joined) << c.list << " + " << c.addition;
  }
}

// An entry of the variable that depends on the directory the program
// starts in is passed over, with a warning; -path takes relative names,
// made absolute when given.
TEST_F(SearchPathTest, RelativeEntriesAreWarnedAboutOrMadeAbsoluteWhenGiven) {
  fs::create_directories(temp_ / "cwd");
  fs::create_directories(temp_ / "other");
  fs::current_path(temp_ / "cwd");
  const std::string cwd = (temp_ / "cwd").string();
  CapturedStream err;
  // The warnings go to the captured stream. The standard one must be put back before err goes out
  // of scope, which is why the checks in between are EXPECT and do not leave the test early.
  zvSetStdStreams(stdin, stdout, err.file());
  // An entry that begins with "~/" counts as a full path, since it does not depend on the current
  // directory.
  usePluginPath("rel;/p;.;sub/dir;~/home_dir");
  EXPECT_EQ(zvGetPluginSearchPath(), "/p;~/home_dir;" + shippedDir());
  EXPECT_EQ(err.text(),
            "Plugin directory rel in ZV_PLUGIN_PATH is not a full path and is passed "
            "over\n"
            "Plugin directory . in ZV_PLUGIN_PATH is not a full path and is passed "
            "over\n"
            "Plugin directory sub/dir in ZV_PLUGIN_PATH is not a full path and is "
            "passed over\n");
  EXPECT_TRUE(zvAppendPluginSearchPath("given;.;/abs"));
  // Changing the directory between the addition and the query shows that "given" was made absolute
  // when it was added; resolved later, it would lie under "other".
  fs::current_path(temp_ / "other");
  EXPECT_EQ(zvGetPluginSearchPath(),
            "/p;~/home_dir;" + shippedDir() + ";" + cwd + "/given;" + cwd + ";/abs");
  zvSetStdStreams(stdin, stdout, stderr);
}

TEST_F(SearchPathTest, CurrentDirectoryIsSearchedOnlyWhenTheUserListsIt) {
  fs::create_directories(temp_ / "cwd");
  fs::current_path(temp_ / "cwd");
  const std::string cwd = (temp_ / "cwd").string();
  // Collects the numbered directories up to the first null, the program's own two included.
  const auto searched = [&] {
    std::vector<std::string> dirs;
    for (int i = 0;; ++i) {
      OwnedText text(xgetPluginDir(i));
      if (!text) return dirs;
      dirs.push_back(text.get());
    }
  };
  const auto searchesCwd = [&] {
    const std::vector<std::string> dirs = searched();
    return std::find(dirs.begin(), dirs.end(), cwd) != dirs.end();
  };
  EXPECT_FALSE(searchesCwd());  // the default list
  for (const char* list : {"", "/p;"}) {
    usePluginPath(list);
    // Appending to an empty list, or to one that ends in a separator, must not leave an empty
    // entry that would mean the current directory.
    zvAppendPluginSearchPath("/q");
    EXPECT_FALSE(searchesCwd()) << list;
  }
  for (const char* list : {"/p;;/q", ";/p", "/p;"}) {
    usePluginPath(list);
    EXPECT_FALSE(searchesCwd()) << list;
  }
  usePluginPath("/p");
  zvAppendPluginSearchPath(";;/q;");
  EXPECT_FALSE(searchesCwd());
  zvAppendPluginSearchPath(".");
  // Also shows that searchesCwd can find the directory at all, without which the false results
  // above would prove little.
  EXPECT_TRUE(searchesCwd());
}

// Where files exist and which path a name resolves to. Places: "P0" the
// program directory, "P1" its plugins subdirectory, "L1" and "L2" the
// ZV_PLUGIN_PATH list, "A" a "-path" directory appended to it, "C" the
// current directory (never searched through the empty entry between L1
// and L2).
struct ResolveCase {
  const char* title;
  std::vector<std::string> files;  // "place/relative path"; a trailing '/' makes a directory
  std::string name;                // the name resolved; a leading place is expanded
  std::string expected;            // likewise; "=" followed by text is taken literally
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.title; }

class ResolutionTest : public SearchPathTest, public ::testing::WithParamInterface<ResolveCase> {
 protected:
  // The places must exist and the current directory must be C before a case creates its files. The
  // list is set first and A appended after it, since setting the list drops earlier additions.
  void SetUp() override {
    SearchPathTest::SetUp();
    for (const char* place : {"L1", "L2", "A", "C"}) fs::create_directories(temp_ / place);
    fs::current_path(temp_ / "C");
    usePluginPath((temp_ / "L1").string() + ";;" + (temp_ / "L2").string());
    zvAppendPluginSearchPath((temp_ / "A").string().c_str());
  }
  void TearDown() override {
    // Files go first, because fs::remove deletes a directory only when it is empty. Files placed
    // in P0 and P1 lie in the program's directories and have to be removed one by one.
    created_.clear();
    for (const fs::path& made : made_dirs_) fs::remove(made);
    SearchPathTest::TearDown();
  }

  // Names in the shared program directories carry this process's tag.
  std::string tagged(const std::string& text) const {
    std::string result = text;
    // Replaces each capital N, so "N.so" becomes "zvt", the tag and "n.so". The loop ends only
    // because the replacement holds no capital N itself; uniqueTag must not bring one in.
    for (std::size_t at; (at = result.find("N")) != std::string::npos;) {
      result.replace(at, 1, "zvt" + uniqueTag() + "n");
    }
    return result;
  }
  fs::path placed(const std::string& where) const {
    // Splits at the first slash, so "L2/sub/N.so" is place L2 and path sub/N.so. The text must
    // contain a slash; expand checks for one before it calls here.
    const std::size_t slash = where.find('/');
    const std::string place = where.substr(0, slash);
    const std::string rest = tagged(where.substr(slash + 1));
    if (place == "P0") return programDir() / rest;
    if (place == "P1") return programDir() / "plugins" / rest;
    return temp_ / place / rest;
  }
  void create(const std::string& where) {
    if (where.back() == '/') {
      // The trailing slash is cut off first, so that the path ends in the directory's name:
      // "L1/N.so/" makes a directory called like a plugin.
      const fs::path made = placed(where.substr(0, where.size() - 1));
      fs::create_directories(made);
      made_dirs_.push_back(made);
    } else {
      created_.push_back(std::make_unique<ScopedFile>(placed(where)));
    }
  }
  std::string expand(const std::string& text) const {
    // The "=" keeps a relative name such as "sub/N" from being read as a file N in a place called
    // "sub".
    if (text.starts_with("=")) return tagged(text.substr(1));
    if (text.find('/') == std::string::npos) return tagged(text);
    return placed(text).string();
  }

  std::vector<std::unique_ptr<ScopedFile>> created_;
  std::vector<fs::path> made_dirs_;
};

TEST_P(ResolutionTest, FindsTheFirstCandidateInSearchOrder) {
  for (const std::string& file : GetParam().files) create(file);
  EXPECT_EQ(resolve(expand(GetParam().name)), expand(GetParam().expected));
}

// The suffixed form wins within one directory, but an earlier directory wins over both forms in a
// later one. A full path that does not exist falls back to a search for its base name, so "L2/N"
// can end at L1/N.so. A name found nowhere is not null but the bare name with its suffix.
INSTANTIATE_TEST_SUITE_P(
    Order, ResolutionTest,
    ::testing::Values(
        ResolveCase{"SuffixFirst", {"L1/N.so", "L1/N"}, "N", "L1/N.so"},
        ResolveCase{"ThenUnchanged", {"L1/N", "L2/N.so"}, "N", "L1/N"},
        ResolveCase{"FileNameTriedWithSuffixFirst", {"L1/N.so"}, "N.so", "L1/N.so"},
        ResolveCase{"ProgramDirFirst", {"P0/N.so", "P1/N.so", "L1/N.so"}, "N", "P0/N.so"},
        ResolveCase{"ThenItsPluginsSubdir", {"P1/N.so", "L1/N.so"}, "N", "P1/N.so"},
        ResolveCase{"ThenTheList", {"L2/N.so", "A/N.so"}, "N", "L2/N.so"},
        ResolveCase{"EmptyEntryIsNotTheCurrentDir", {"C/N.so", "L2/N.so"}, "N", "L2/N.so"},
        ResolveCase{"AppendedDirLast", {"A/N.so"}, "N", "A/N.so"},
        ResolveCase{"RelativeNameUnderEachDir", {"L2/sub/N.so"}, "=sub/N", "L2/sub/N.so"},
        ResolveCase{"DirectoryNeverTaken", {"L1/N.so/", "L2/N.so"}, "N", "L2/N.so"},
        ResolveCase{"FullPathUnchangedWhateverItsSuffix", {"L1/N.txt"}, "L1/N.txt", "L1/N.txt"},
        ResolveCase{"MissingFullPathSearchesItsBaseName", {"L1/N.so", "L1/N"}, "L2/N",
                    "L1/N.so"},
        ResolveCase{"FullPathWithSuffixForm", {"L2/N.so"}, "L2/N", "L2/N.so"},
        ResolveCase{"FullPathFoundNowhereFindsItsBaseNameLast", {"A/N.so"}, "=/nowhere/N",
                    "A/N.so"},
        ResolveCase{"FoundNowhereLeftToTheLoader", {}, "N", "=N.so"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(ResolutionTest, PathsPastThe255BytesAreFoundWholeNotCut) {
  // dir/<long>bcd.so is longer than 255 bytes; cut there it would name
  // another file, which exists too.
  const std::string l1 = (temp_ / "L1").string();
  // Fills up to byte 255 exactly: with an l1 of 20 bytes, the slash and 234 letters make 255, and
  // "bcd.so" lies beyond. The subtraction is unsigned, so l1 must be shorter than 255 bytes.
  const std::string name = std::string(255 - l1.size() - 1, 'a') + "bcd";
  const std::string whole = l1 + "/" + name + ".so";
  ScopedFile other(whole.substr(0, 255));
  ScopedFile plugin(whole);
  EXPECT_EQ(resolve(name), whole);
  // The same file by its full path, which takes another way through the resolution than the search
  // for a bare name.
  EXPECT_EQ(resolve(l1 + "/" + name), whole);
  // A search-list entry of its own past 255 bytes.
  fs::path deep = temp_ / "deep";
  while (deep.string().size() <= 300) deep /= std::string(60, 'd');
  ScopedFile in_deep(deep / "deepone.so");
  // Replaces the list from SetUp, so the plugin can be found only through the long entry.
  usePluginPath(deep.string());
  EXPECT_EQ(resolve("deepone"), in_deep.path().string());
}

TEST_F(SearchPathTest, NullOrEmptyNameResolvesToNothing) {
  EXPECT_EQ(resolve(""), "(none)");
  // Called directly, since resolve takes a std::string, which cannot be made from null.
  EXPECT_EQ(xgetExactPluginName(nullptr), nullptr);
  // A path that ends in a slash has no base name left to search for.
  EXPECT_EQ(resolve("/some/dir/"), "(none)");
}

TEST_F(SearchPathTest, CandidatesAreExistingFilesOnly) {
  ScopedFile file(temp_ / "f.so");
  EXPECT_TRUE(isPluginCandidate(file.path().c_str()));
  EXPECT_FALSE(isPluginCandidate(temp_.c_str()));
  EXPECT_FALSE(isPluginCandidate((temp_ / "missing.so").c_str()));
  EXPECT_FALSE(isPluginCandidate(nullptr));
}

// What a scan has just found a candidate is taken as one by the load that
// follows, and only while the scan holds it.
TEST_F(SearchPathTest, KnownCandidateHoldsOnlyWhileItIsKnown) {
  // Neither file is ever created, so a true answer can come only from the known candidate.
  const fs::path gone = temp_ / "gone.so";
  const fs::path other = temp_ / "other.so";
  {
    const KnownPluginCandidate known(gone.c_str());
    EXPECT_TRUE(isPluginCandidate(gone.c_str()));
    EXPECT_FALSE(isPluginCandidate(other.c_str()));
    EXPECT_FALSE(isPluginCandidate(nullptr));
  }
  // The mark ended with the scope above, and the file system decides again.
  EXPECT_FALSE(isPluginCandidate(gone.c_str()));
}

TEST_F(SearchPathTest, PipesAndSocketsAreNoCandidatesEvenBehindALink) {
  ScopedFile file(temp_ / "real.so");
  ASSERT_TRUE(fsfixtures::makeFifo(temp_ / "fifo.so"));
  ASSERT_TRUE(fsfixtures::makeSocketFile(temp_ / "socket.so"));
  fs::create_symlink(temp_ / "fifo.so", temp_ / "to_fifo.so");
  fs::create_symlink(temp_ / "real.so", temp_ / "to_real.so");
  // The target of a link decides, not the link: to_real.so is taken and to_fifo.so is not. Opening
  // a pipe that has no writer can block, so it must be turned down by its type beforehand.
  const struct {
    const char* name;
    bool candidate;
  } cases[] = {{"fifo.so", false}, {"socket.so", false}, {"to_fifo.so", false},
               {"to_real.so", true}};
  for (const auto& c : cases)
    EXPECT_EQ(isPluginCandidate((temp_ / c.name).c_str()), c.candidate) << c.name;
}

}  // namespace
