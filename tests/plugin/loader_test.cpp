// Loading plugins: the registry and reference counts, the version gate,
// refused libraries, init, the current directory and the end through zvExit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "plugin/library.h"
#include "runtime/exit.h"
#include "tests/support/pluginfixtures.h"

namespace {

class LoaderTest : public PluginHostTest {
 protected:
  // The fixtures' log without the "load ... from" lines.
  std::vector<std::string> calls() const {
    // Those lines hold directories that depend on where the fixtures lie, so they are dropped to
    // let tests compare the remaining calls and their order exactly.
    std::vector<std::string> lines = logLines();
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("load "); });
    return lines;
  }
  // The whole line must match: "load x" does not find "load x from /some/dir".
  bool logged(const std::string& line) const {
    const std::vector<std::string> lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static int registeredCount() {
    const zvPluginRegistry* registry = currentPluginRegistry();
    int count = 0;
    // No registry at all counts as zero plugins, the same as an empty list.
    for (auto* entry = registry ? registry->rec_list : nullptr; entry; entry = entry->next) ++count;
    return count;
  }
};

TEST_F(LoaderTest, BareNameFileNameAndFullPathShareOneRecordAndOneLibrary) {
  // The bare name and the file name carry no directory, so they need the search path; the full
  // path does not.
  usePluginPath(fixtureDir("good_single"));
  zvPlugin* bare = zvLoadPlugin("good_single");
  zvPlugin* file = zvLoadPlugin("good_single.so");
  zvPlugin* full = zvLoadPlugin(fixturePath("good_single").c_str());
  ASSERT_NE(bare, nullptr);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(full, nullptr);

  EXPECT_EQ(file->rec, bare->rec);
  EXPECT_EQ(full->rec, bare->rec);
  EXPECT_EQ(file->host, bare->host);
  EXPECT_EQ(full->host, bare->host);
  EXPECT_EQ(bare->rec->host_data, bare->host);
  // Registration and the first load count as one between them. Three loads give 3, three frees
  // bring the count to 1 and not 0, and the next load makes it 2.
  EXPECT_EQ(bare->host->ref_count, 3);
  EXPECT_STREQ(zvGetPluginName(full), fixturePath("good_single").c_str());
  // Only the first load opened the library; the registry holds it.
  EXPECT_NE(bare->library, nullptr);
  EXPECT_EQ(file->library, nullptr);
  EXPECT_EQ(full->library, nullptr);
  ASSERT_EQ(registeredCount(), 1);
  // The library pointer is shared with the registry entry, so freeing the handle that opened it
  // must not close it.
  EXPECT_EQ(currentPluginRegistry()->rec_list->library, bare->library);
  EXPECT_EQ(calls(), std::vector<std::string>{"init good_single"});

  // The handles are gone after the frees below, so the record and host are kept to look at
  // afterwards. They stay readable because the library remains loaded.
  zvPluginRec* rec = bare->rec;
  zvPluginHost* host = bare->host;
  EXPECT_TRUE(zvFreePlugin(bare));
  EXPECT_TRUE(zvFreePlugin(file));
  EXPECT_TRUE(zvFreePlugin(full));
  EXPECT_EQ(host->ref_count, 1);
  EXPECT_EQ(rec->host_data, host);
  EXPECT_EQ(calls(), std::vector<std::string>{"init good_single"});

  zvPlugin* again = zvLoadPlugin("good_single");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->rec, rec);
  // Null again, although no handle was left: the registered library was reused and not reopened,
  // and init did not run a second time.
  EXPECT_EQ(again->library, nullptr);
  EXPECT_EQ(host->ref_count, 2);
  zvFreePlugin(again);
}

TEST_F(LoaderTest, PluginsAreIdentifiedByBaseNameAcrossDirectories) {
  // Two different files share the base name "twin". The first one loaded answers for both, so the
  // second handle reports the description and the path from twin_a.
  zvPlugin* first = zvLoadPlugin(fixturePath("twin_a", "twin.so").c_str());
  zvPlugin* second = zvLoadPlugin(fixturePath("twin_b", "twin.so").c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->rec, first->rec);
  EXPECT_EQ(second->library, nullptr);
  EXPECT_STREQ(zvGetPluginDescription(second), "twin in twin_a");
  EXPECT_STREQ(zvGetPluginName(second), fixturePath("twin_a", "twin.so").c_str());
  EXPECT_EQ(first->host->ref_count, 2);
  // The second file was never opened.
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("load twin"); }),
            1);
  zvFreePlugin(second);
  zvFreePlugin(first);
}

struct NameCase {
  const char* a;
  const char* b;
  bool equal;
};

// A null name is printed as NULL, since streaming a null character pointer is undefined behaviour.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << (c.a ? c.a : "NULL") << " vs " << (c.b ? c.b : "NULL");
}

class PluginNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PluginNameTest, ComparesBaseNamesWithoutSuffix) {
  EXPECT_EQ(eqPluginName(GetParam().a, GetParam().b), GetParam().equal)
      << GetParam().a << " vs " << GetParam().b;
}

// Both slash and backslash separate directories, case matters, and only the last suffix is
// dropped: "x.tar.gz" and "x.tar.so" both become "x.tar" and are equal, while "x.tar" and "x" are
// not.
INSTANTIATE_TEST_SUITE_P(
    Names, PluginNameTest,
    ::testing::Values(NameCase{"/x/output_wav.so", "output_wav.so", true},
                      NameCase{"output_wav.so", "output_wav", true},
                      NameCase{"\\x\\output_wav.so", "output_wav", true},
                      NameCase{"/a/output_wav.so", "/b/output_wav.dll", true},
                      NameCase{"Output_wav", "output_wav", false},
                      NameCase{"output_wav", "output_wave", false},
                      NameCase{"x.tar.gz", "x.tar.so", true},
                      NameCase{"x.tar.gz", "x", false},
                      NameCase{nullptr, "x", false}));

// The name has 220 equal characters and differs only in the 221st, so a comparison that cut names
// off earlier would take two such names for the same plugin.
std::string longName(char last) { return std::string(220, 'n') + last + ".so"; }

TEST(PluginNameLongTest, NamesLongerThanTheOptionBufferStayDistinct) {
  EXPECT_FALSE(eqPluginName(longName('a').c_str(), longName('b').c_str()));
  EXPECT_TRUE(eqPluginName(longName('a').c_str(), ("/d/" + longName('a')).c_str()));
}

// Each case gives the trace lines that must appear as well as those that must not, so a plugin
// refused for the wrong reason fails too.
struct GateCase {
  const char* fixture;
  bool accepted;
  bool old_trace;
  bool unsupported_trace;
  // Matched as one continuous piece of text, so the lines in it must follow each other directly.
  const char* versions;  // the two level-80 lines
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.fixture; }

class VersionGateTest : public LoaderTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(VersionGateTest, AcceptsExactlyTheSupportedVersions) {
  const GateCase& gate = GetParam();
  TraceCapture traces(80);
  zvPlugin* plugin = zvLoadPlugin(fixturePath(gate.fixture).c_str());
  const std::string text = traces.text();
  EXPECT_EQ(plugin != nullptr, gate.accepted);
  // Comparing the search result with the flag checks absence as well as presence of the line.
  EXPECT_EQ(text.find("checkPluginVersion: old plugin file\n") != std::string::npos,
            gate.old_trace)
      << text;
  EXPECT_EQ(text.find("checkPluginVersion: unsupported plugin file\n") != std::string::npos,
            gate.unsupported_trace)
      << text;
  EXPECT_NE(text.find(gate.versions), std::string::npos) << text;
  const std::string name = gate.fixture;
  if (gate.accepted) {
    // init has to be the last thing logged: nothing else of the plugin that logs may run after it
    // during the load.
    EXPECT_EQ(logLines().back(), "init " + name);
  } else {
    // Refused before any other code of the plugin ran, and unloaded.
    EXPECT_EQ(registeredCount(), 0);
    // The two log checks together show a library that was opened and closed again without its init
    // being called.
    EXPECT_FALSE(logged("init " + name));
    EXPECT_TRUE(logged("unload " + name));
    EXPECT_NE(text.find("checkPluginVersion: plugin system version "), std::string::npos);
  }
  zvFreePlugin(plugin);
}

// The cases sit on both sides of each limit: system version 1002 is too old and 1003 is enough,
// supported version 1007 is accepted and 1008 is not. Without the version functions the system
// version reads as -1 and the other symbol is not found, so both refusal lines appear.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionGateTest,
    ::testing::Values(
        GateCase{"sysver1002", false, true, false,
                 "system version = 1002\ncheckPluginVersion: supported version = 1007\n"},
        GateCase{"sysver1003", true, false, false,
                 "system version = 1003\ncheckPluginVersion: supported version = 1007\n"},
        GateCase{"supver1007", true, false, false,
                 "system version = 1007\ncheckPluginVersion: supported version = 1007\n"},
        GateCase{"supver1008", false, false, true,
                 "system version = 1007\ncheckPluginVersion: unsupported plugin file\n"
                 "checkPluginVersion: supported version = 1008\n"},
        GateCase{"noversion", false, true, true,
                 "system version = -1\n"
                 "zvGetSymbolAddress: GetProcAddress of zvPluginSupportedVersion failed\n"}),
    [](const auto& info) { return std::string(info.param.fixture); });

struct RefusedCase {
  // Also the name the fixture writes in its log, used below to build the "init", "unload" and
  // "free" lines.
  const char* name;
  std::string path;
  // Lines that must appear at level 10, in this order.
  std::vector<std::string> traces;
  // Whether the library was opened (and must have been closed again).
  bool opened;
  // Whether the record was reached and its init ran.
  bool init_runs = false;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.path; }

class RefusedPluginTest : public LoaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPluginTest, ReturnsNullClosesTheLibraryAndLeavesTheDirectory) {
  const RefusedCase& refused = GetParam();
  // The test moves to a directory that holds no plugin, so a load that failed halfway and left the
  // process in the library's directory shows in the later comparison.
  const fs::path cwd = temp_ / "cwd";
  fs::create_directories(cwd);
  fs::current_path(cwd);
  TraceCapture traces(10);
  EXPECT_EQ(zvLoadPlugin(refused.path.c_str()), nullptr);
  const std::string text = traces.text();
  std::size_t at = 0;
  for (const std::string& line : refused.traces) {
    // Each search starts where the previous line was found, so the lines must come in order, but
    // others may stand between them. A miss has to end the test, because its position is no valid
    // start for the next search.
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing \"" << line << "\" in:\n" << text;
  }
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_EQ(registeredCount(), 0);
  if (refused.opened) {
    // The unload line comes from the library itself as it is closed, so it proves that a refused
    // load left no reference open.
    EXPECT_TRUE(logged("unload " + std::string(refused.name)));
  }
  // Checked in both directions: init must have run when init_runs is set and must not have run
  // otherwise.
  EXPECT_EQ(logged("init " + std::string(refused.name)), refused.init_runs);
  // A plugin whose init refused, or was never reached, has nothing to free.
  EXPECT_FALSE(logged("free " + std::string(refused.name)));
}

// The cases follow the steps of a load. The last four fail while opening, so nothing is unloaded;
// norec and nullrec open but yield no record; initrefuse gets as far as init. In the directory
// case the suffix is added to the base name as it stands, which is why "x.so" is looked for as
// "x.so.so".
INSTANTIATE_TEST_SUITE_P(
    Libraries, RefusedPluginTest,
    ::testing::Values(
        RefusedCase{"norec", fixturePath("norec"),
                    {"zvGetSymbolAddress: GetProcAddress of zvGetPluginRec failed\n",
                     "zvGetSymbolAddress: ", "undefined symbol: zvGetPluginRec"},
                    true},
        RefusedCase{"nullrec", fixturePath("nullrec"),
                    {"zvLoadPlugin: zvGetPluginRec returned no record\n"},
                    true},
        RefusedCase{"initrefuse", fixturePath("initrefuse"),
                    {"allocPlugin: init failed\n", "zvLoadPlugin: allocPlugin error\n"},
                    true,
                    true},
        // The loader's own text names the missing symbol.
        RefusedCase{"unresolved", fixturePath("unresolved"),
                    {"zvOpenLibrary: load library error: ",
                     "zvOpenLibrary: " + fixturePath("unresolved") +
                         ": undefined symbol: zvFixtureMissingSymbol"},
                    false},
        RefusedCase{"notlib", fixturePath("notlib", "x.so"),
                    {"zvOpenLibrary: load library error: ",
                     "zvOpenLibrary: " + fixturePath("notlib", "x.so") + ": "},
                    false},
        // A directory is never taken for a plugin file; the name falls
        // through to the loader's own search, which fails.
        RefusedCase{"dirlib", fixturePath("dirlib", "x.so"),
                    {"zvOpenLibrary: load library error: ", "zvOpenLibrary: x.so.so: "},
                    false},
        RefusedCase{"missing", "zv_no_such_plugin",
                    {"zvOpenLibrary: load library error: ",
                     "zvOpenLibrary: zv_no_such_plugin.so: "},
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, RefusingInitLeavesTheRecordUnusedAndFreeUncalled) {
  // A reference of our own keeps the library, and so the record, readable
  // after the refused load.
  void* library = zvOpenLibrary(fixturePath("initrefuse").c_str());
  ASSERT_NE(library, nullptr);
  auto get_rec =
      reinterpret_cast<zvGetPluginRecFunc>(zvGetSymbolAddress(library, "zvGetPluginRec"));
  ASSERT_NE(get_rec, nullptr);
  // The system loader maps a library once however often it is opened, so this is the same record
  // that zvLoadPlugin gets below.
  zvPluginRec* rec = get_rec();

  EXPECT_EQ(zvLoadPlugin(fixturePath("initrefuse").c_str()), nullptr);
  EXPECT_EQ(rec->host_data, nullptr);
  EXPECT_EQ(registeredCount(), 0);
  // There is no unload line yet, because the reference taken above still holds the library.
  EXPECT_EQ(calls(), std::vector<std::string>{"init initrefuse"});

  // The loader dropped its own reference: ours was the last.
  zvCloseLibrary(library);
  EXPECT_EQ(calls(), (std::vector<std::string>{"init initrefuse", "unload initrefuse"}));
}

TEST_F(LoaderTest, ZvExitFreesEveryRegisteredPluginOnceNewestFirst) {
  zvPlugin* single = zvLoadPlugin(fixturePath("good_single").c_str());
  zvPlugin* safe = zvLoadPlugin(fixturePath("good_safe").c_str());
  zvPlugin* tbt = zvLoadPlugin(fixturePath("good_tbt").c_str());
  zvPlugin* single_again = zvLoadPlugin("good_single");
  ASSERT_TRUE(single && safe && tbt && single_again);
  // A freed handle leaves its plugin registered; its free waits for the end.
  zvFreePlugin(safe);
  // The exit runs in a child process, so the handles here stay valid and are freed below. What the
  // child's plugins log is still seen by the next check, which reads the log from this process.
  EXPECT_EXIT(zvExit(3), ::testing::ExitedWithCode(3), "");
  // Each plugin is freed and then unloaded before the next one's turn, since its free function
  // lies in the library. good_single was loaded twice but is freed once, and good_safe is freed
  // only here although its handle went earlier.
  EXPECT_EQ(calls(), (std::vector<std::string>{"init good_single", "init good_safe",
                                               "init good_tbt", "free good_tbt",
                                               "unload good_tbt", "free good_safe",
                                               "unload good_safe", "free good_single",
                                               "unload good_single"}));
  zvFreePlugin(single_again);
  zvFreePlugin(tbt);
  zvFreePlugin(single);
}

class CurrentDirTest : public LoaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CurrentDirTest, LibraryLoadsInItsOwnDirectoryAndTheProcessStaysPut) {
  const std::string name = GetParam();
  const fs::path cwd = temp_ / "cwd";
  fs::create_directories(cwd);
  fs::current_path(cwd);
  zvPlugin* plugin = zvLoadPlugin(fixturePath(name).c_str());
  EXPECT_EQ(fs::current_path(), cwd);
  // The path is made canonical because the system reports the current directory with symbolic
  // links resolved.
  EXPECT_TRUE(logged("load " + name + " from " + fs::canonical(fixtureDir(name)).string()))
      << testing::PrintToString(logLines());
  // For the fixtures that are refused the handle is null here; what counts is that the directory
  // was restored on those paths too.
  zvFreePlugin(plugin);
  EXPECT_EQ(fs::current_path(), cwd);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CurrentDirTest,
                         ::testing::Values("good_single", "norec", "nullrec", "sysver1002",
                                           "supver1008", "noversion", "initrefuse"));

TEST_F(LoaderTest, BareNameLoadedByTheLoaderSearchKeepsTheDirectory) {
  const fs::path cwd = temp_ / "cwd";
  fs::create_directories(cwd);
  fs::current_path(cwd);
  EXPECT_EQ(zvLoadPlugin("zv_no_such_plugin"), nullptr);
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(LoaderTest, CurrentDirectoryPastThe255BytesIsLeftForThePluginsAndReturnedTo) {
  // Each step adds 41 bytes, a separator and 40 letters. From a base of 20 bytes, seven steps give
  // 307: past the 255 but still short enough for the calls below to take the path whole.
  fs::path deep = temp_;
  while (deep.string().size() <= 300) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  fs::current_path(deep);
  zvPlugin* plugin = zvLoadPlugin(fixturePath("good_single").c_str());
  ASSERT_NE(plugin, nullptr);
  EXPECT_TRUE(logged("load good_single from " + fs::canonical(fixtureDir("good_single")).string()));
  EXPECT_EQ(fs::current_path(), deep);
  zvFreePlugin(plugin);
}

// A chain of directories below base whose path is longer than the system
// takes: made, entered and removed by relative steps, since no call can
// name its deepest directory whole.
class PastPathLimitDir {
 public:
  // Leaves the process in the deepest directory. Each step adds 201 bytes, so with a limit of 4096
  // and a base of 30 bytes it takes 21 steps to reach 4251.
  explicit PastPathLimitDir(fs::path base) : base_(std::move(base)) {
    fs::current_path(base_);
    for (std::size_t length = base_.string().size(); length <= PATH_MAX; length += kPart.size() + 1) {
      EXPECT_EQ(mkdir(kPart.c_str(), 0700), 0);
      EXPECT_EQ(chdir(kPart.c_str()), 0);
      ++depth_;
    }
  }
  // Removes the deepest directory first, as rmdir takes only empty ones, each time from its
  // parent. The last round enters base itself, so the process is out of the chain when its first
  // directory goes.
  ~PastPathLimitDir() {
    for (int level = depth_; level > 0; --level) {
      enter(level - 1);
      rmdir(kPart.c_str());
    }
  }
  PastPathLimitDir(const PastPathLimitDir&) = delete;
  PastPathLimitDir& operator=(const PastPathLimitDir&) = delete;

  // Makes the directory level steps below base current.
  void enter(int level) const {
    // Starting again from base keeps the result independent of the current directory; the steps
    // after it are relative because the full path would be refused.
    fs::current_path(base_);
    for (int i = 0; i < level; ++i) EXPECT_EQ(chdir(kPart.c_str()), 0);
  }
  int depth() const { return depth_; }

 private:
  // A single name has its own limit, commonly 255 bytes, so the length has to come from many parts
  // and not from one long name.
  inline static const std::string kPart = std::string(200, 'p');
  fs::path base_;
  int depth_ = 0;
};

// The inode of "." identifies the directory without its path, which cannot be asked for once it is
// longer than the limit.
ino_t currentDirInode() {
  struct stat here {};
  EXPECT_EQ(stat(".", &here), 0);
  return here.st_ino;
}

TEST_F(LoaderTest, CurrentDirectoryPastThePathLimitIsNeverLeft) {
  // As a local it is destroyed when the test body ends, also after a failed ASSERT, so the chain
  // is gone before the fixture's own teardown.
  PastPathLimitDir deep(temp_);
  deep.enter(deep.depth());
  const ino_t here = currentDirInode();
  zvPlugin* plugin = zvLoadPlugin(fixturePath("good_single").c_str());
  ASSERT_NE(plugin, nullptr);
  // The fixture cannot name such a directory either.
  EXPECT_TRUE(logged("load good_single"));
  EXPECT_EQ(currentDirInode(), here);
  zvFreePlugin(plugin);
  // The same must hold when the library is opened and then refused, where the load leaves by
  // another path.
  EXPECT_EQ(zvLoadPlugin(fixturePath("norec").c_str()), nullptr);
  EXPECT_EQ(currentDirInode(), here);
}

}  // namespace
