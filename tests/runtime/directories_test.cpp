/*
 * Checks where the runtime finds or makes its directories: the current one, the program's, the
 * user's home and the application's settings folder. Each test starts with HOME and
 * XDG_CONFIG_HOME pointing into its own temporary tree, and changes them where a fallback is
 * wanted. Some getters keep their first answer in a buffer, so the fixture clears the buffers
 * before and after a test; otherwise one test would be given another's paths. Captured traces show
 * which source answered or whether a call got as far as its result.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/platform.h"
#include "tests/support/capturedstream.h"
#include "tests/support/fsfixtures.h"

namespace {

namespace fs = std::filesystem;
using fsfixtures::programDir;
using fsfixtures::taken;

std::string programName() { return fs::read_symlink("/proc/self/exe").stem().string(); }

// The permissions must be exactly 0700: a single bit for group or others, or a missing owner bit,
// makes this false.
bool isPrivateDir(const std::string& path) {
  return fs::is_directory(path) && fs::status(path).permissions() == fs::perms::owner_all;
}

// Every case runs with a private HOME and XDG_CONFIG_HOME, empty directory
// buffers and the error stream recorded.
class DirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(config());
    resetDirectoryBuffers();
    zvSetStdStreams(nullptr, nullptr, err_.file());
  }
  void TearDown() override {
    resetDirectoryBuffers();
    zvSetStdStreams(nullptr, nullptr, nullptr);
    zvSetDebugLevel(-1);
  }
  std::string home() const { return tmp_ / "home"; }
  std::string config() const { return tmp_ / "config"; }

  // The order of these members matters: home() and config() read tmp_ while the two environment
  // members are being initialized, so tmp_ has to be constructed first. Both variables are
  // therefore set before SetUp runs.
  fsfixtures::TempDir tmp_;
  fsfixtures::ScopedEnv home_env_{"HOME", home()};
  fsfixtures::ScopedEnv xdg_env_{"XDG_CONFIG_HOME", config()};
  CapturedStream err_;
};

TEST_F(DirectoriesTest, CurrentDirIsRereadOnEveryCall) {
  fs::create_directories(tmp_.path() / "a");
  fs::create_directories(tmp_.path() / "b");
  fsfixtures::ScopedCurrentDir in_a(tmp_.path() / "a");
  EXPECT_EQ(std::string(zvGetCurrentDir()), tmp_ / "a");
  // Taken in "a" and compared only after two more directories have been asked for, so it must be a
  // copy that later calls leave alone.
  char* kept = xzvGetCurrentDir();
  {
    fsfixtures::ScopedCurrentDir in_b(tmp_.path() / "b");
    EXPECT_EQ(std::string(zvGetCurrentDir()), tmp_ / "b");
    fsfixtures::ScopedCurrentDir at_root("/");
    EXPECT_STREQ(zvGetCurrentDir(), "/");
  }
  EXPECT_EQ(taken(kept), tmp_ / "a");
}

TEST_F(DirectoriesTest, DefaultDirIsTheProgramsDirectoryTracedOnEveryCall) {
  zvSetDebugLevel(80);
  EXPECT_EQ(std::string(zvGetDefaultDir()), programDir());
  EXPECT_EQ(std::string(zvGetDefaultDir()), programDir());
  const std::string line = "zvGetDefaultDir: zv_default_directory = " + programDir() + "\n";
  EXPECT_EQ(err_.text(), line + line);
}

TEST_F(DirectoriesTest, ApplicationLibDirIsTheDefaultDir) {
  zvSetDebugLevel(80);
  EXPECT_EQ(std::string(zvGetApplicationLibDir()), programDir());
  EXPECT_EQ(std::string(zvGetApplicationLibDir()), programDir());
  const std::string lib_line =
      "zvGetApplicationLibDir: zv_application_lib_directory = " + programDir() + "\n";
  // The default directory is asked only while the buffer is empty.
  EXPECT_EQ(err_.text(),
            "zvGetDefaultDir: zv_default_directory = " + programDir() + "\n" + lib_line + lib_line);
}

TEST_F(DirectoriesTest, HomeIsTheUsersEvenWhenTheProgramsDirectoryIsWritable) {
  // Without this precondition the test would prove nothing: a program directory that cannot be
  // written would not be a candidate for the home directory in the first place.
  ASSERT_TRUE(platformCanReadWrite(programDir().c_str()));
  zvSetDebugLevel(50);
  EXPECT_EQ(std::string(zvGetHomeDir()), home());
  EXPECT_EQ(err_.text(), "");  // $HOME answered: no password-database trace
}

// The fallbacks of the home directory, with the program's directory given.
TEST_F(DirectoriesTest, HomeFallsBackToHomeThenToThePasswordDatabase) {
  char passwd_home[256];
  ASSERT_TRUE(platformPasswdHomeDir(passwd_home, sizeof passwd_home));
  const std::string missing = tmp_ / "no-such-program-dir";
  const std::string writable = tmp_ / "program";
  fs::create_directories(writable);
  const struct {
    const char* label;
    std::string program_dir;
    // An empty string sets HOME to nothing, while nullopt unsets it; both must lead to the
    // password database.
    std::optional<std::string> home_env;
    std::string home;
    // Whether the password database was asked, which is the one path that leaves a trace at level
    // 50.
    bool traced;
  } cases[] = {
      {"writable program dir", writable, home(), home(), false},
      {"HOME", missing, home(), home(), false},
      {"HOME with a trailing separator", missing, home() + "/", home(), false},
      {"HOME empty", missing, std::string(), passwd_home, true},
      {"HOME unset", missing, std::nullopt, passwd_home, true},
  };
  zvSetDebugLevel(50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedStream err;
    // A fresh stream for each row, because the trace is compared as a whole and earlier rows would
    // add to it.
    zvSetStdStreams(nullptr, nullptr, err.file());
    home_env_.set(c.home_env);
    char found[256];
    findHomeDir(found, sizeof found, c.program_dir.c_str());
    EXPECT_EQ(std::string(found), c.home);
    const std::string trace = std::string("zvGetHomeDir: drive = , path = ") + passwd_home +
                              ", zv_home_directory = " + c.home + "\n";
    EXPECT_EQ(err.text(), c.traced ? trace : "");
  }
}

struct AppDirCase {
  const char* label;
  // 0 only finds the path, 1 makes the company's directory and the application's, and other values
  // (2 and -3 here) make the application's alone.
  int mode;
  const char* app;
  const char* company;
  const char* blocker;  // a plain file made under config first, or nullptr
  // The find-only rows expect 1 although nothing is made, even where a file holds the company's
  // name. Rows that try to make the directory and cannot expect 0.
  int created;          // 1: the directory exists now
  const char* path;     // the result under config, made or not
  std::vector<const char*> made;      // directories that must now exist
  std::vector<const char*> not_made;  // names that must still be missing
};

const AppDirCase kAppDirs[] = {
    {"find only", 0, "App", "Co", nullptr, 1, "Co/App", {}, {"Co"}},
    {"company and application", 1, "App", "Co", nullptr, 1, "Co/App", {"Co", "Co/App"}, {}},
    {"application only, company missing", 2, "App", "Co", nullptr, 0, "Co/App", {}, {"Co"}},
    {"application only", 2, "App", "", nullptr, 1, "App", {"App"}, {}},
    {"any other mode creates the application", -3, "App", nullptr, nullptr, 1, "App", {"App"}, {}},
    {"application blocked by a file", 1, "App", "", "App", 0, "App", {}, {}},
    {"company blocked in find-only mode", 0, "App", "Co", "Co", 1, "Co/App", {}, {}},
};

TEST_F(DirectoriesTest, CreateApplicationDirMakesWhatTheModeAsks) {
  for (const AppDirCase& c : kAppDirs) {
    SCOPED_TRACE(c.label);
    // Rows reuse the same names, so each needs an empty folder: the second row makes "Co", which
    // the third expects to be missing.
    fs::remove_all(config());
    fs::create_directories(config());
    if (c.blocker != nullptr) fsfixtures::writeFile(config() + "/" + c.blocker, "x");
    // Neither starting value is a valid result, so a call that forgets to write one of its outputs
    // is noticed.
    char dir[256] = "untouched";
    int created = -7;
    // The call returns 1 even where the application's directory could not be made; that failure
    // shows in created alone.
    EXPECT_EQ(zvCreateApplicationDir(dir, sizeof dir, &created, c.app, c.company, c.mode), 1);
    EXPECT_EQ(created, c.created);
    // A directory that cannot be made is still the answer, never the
    // program's directory, which every user shares.
    EXPECT_EQ(std::string(dir), config() + "/" + c.path);
    for (const char* made : c.made) EXPECT_TRUE(isPrivateDir(config() + "/" + made)) << made;
    for (const char* missing : c.not_made) EXPECT_FALSE(fs::exists(config() + "/" + missing)) << missing;
  }
}

TEST_F(DirectoriesTest, CompanyThatCannotBeCreatedFailsWithoutWritingAnything) {
  // A plain file in the company's place stops mode 1 at its first step. Unlike a blocked
  // application directory, this makes the call return 0, leave both outputs as they were and print
  // no trace of a result.
  fsfixtures::writeFile(config() + "/Co", "x");
  zvSetDebugLevel(80);
  char dir[256] = "untouched";
  int created = -7;
  EXPECT_EQ(zvCreateApplicationDir(dir, sizeof dir, &created, "App", "Co", 1), 0);
  EXPECT_STREQ(dir, "untouched");
  EXPECT_EQ(created, -7);
  EXPECT_EQ(err_.text().find("zvCreateApplicationDir: dir = "), std::string::npos);
}

TEST_F(DirectoriesTest, MissingApplicationDataFolderIsCreatedFirst) {
  fs::remove_all(config());
  char dir[256];
  int created = 0;
  EXPECT_EQ(zvCreateApplicationDir(dir, sizeof dir, &created, "App", "Co", 1), 1);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(std::string(dir), config() + "/Co/App");
  EXPECT_TRUE(isPrivateDir(config()));
  EXPECT_TRUE(isPrivateDir(config() + "/Co/App"));
}

TEST_F(DirectoriesTest, ApplicationDataFolderComesFromXdgOrHome) {
  const struct {
    const char* label;
    std::optional<std::string> xdg;
    std::string expected;
  } cases[] = {
      {"XDG_CONFIG_HOME", config(), config() + "/App"},
      {"trailing separator", config() + "/", config() + "/App"},
      {"unset", std::nullopt, home() + "/.config/App"},
      {"relative", std::string("relative/config"), home() + "/.config/App"},
  };
  // The tree is not emptied between rows, so the second row finds the directory of the first, and
  // the fourth that of the third. The call must report 1 for a directory that already exists, too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    xdg_env_.set(c.xdg);
    char dir[256];
    int created = 0;
    EXPECT_EQ(zvCreateApplicationDir(dir, sizeof dir, &created, "App", nullptr, 1), 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(std::string(dir), c.expected);
    EXPECT_TRUE(isPrivateDir(c.expected));
  }
}

TEST_F(DirectoriesTest, WithoutApplicationNameTheProgramsNameIsUsed) {
  zvSetDebugLevel(80);
  for (const char* app : {static_cast<const char*>(nullptr), ""}) {
    char dir[256];
    int created = 0;
    EXPECT_EQ(zvCreateApplicationDir(dir, sizeof dir, &created, app, nullptr, 1), 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(std::string(dir), config() + "/" + programName());
  }
  EXPECT_NE(err_.text().find("zvCreateApplicationDir: dir = " + config() + "/" + programName() + "\n"),
            std::string::npos);
  EXPECT_TRUE(isPrivateDir(config() + "/" + programName()));
}

TEST_F(DirectoriesTest, PathThatWouldBeCutIsNoDirectoryAndCreatesNothing) {
  // Each turn adds 101 bytes until the company alone reaches ZV_PATH_SIZE, so the full path cannot
  // fit whatever the temporary directory is called. The single names stay at 100 bytes, so it is
  // the total length that rules the path out.
  std::string company;
  while (company.size() < static_cast<std::size_t>(ZV_PATH_SIZE)) company += std::string(100, 'c') + "/";
  char dir[256] = "untouched";
  int created = -7;
  EXPECT_EQ(zvCreateApplicationDir(dir, sizeof dir, &created, "App", company.c_str(), 1), 1);
  EXPECT_EQ(created, 0);
  EXPECT_STREQ(dir, "");
  // Not even the first level of the company may exist: the length has to be checked before
  // anything is made.
  EXPECT_TRUE(fs::is_empty(config()));
}

// Without HOME the settings stay the user's: the password entry's home,
// not the program's directory.
TEST_F(DirectoriesTest, WithoutHomeTheApplicationDataFolderIsInThePasswordEntrysHome) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  xdg_env_.set(std::nullopt);
  home_env_.set(std::nullopt);
  char dir[256];
  int created = -7;
  // Mode 0, because this path lies in the real home of the user running the tests, where nothing
  // may be created.
  EXPECT_EQ(zvCreateApplicationDir(dir, sizeof dir, &created, "App", nullptr, 0), 1);
  EXPECT_EQ(std::string(dir), std::string(entry->pw_dir) + "/.config/App");
  EXPECT_EQ(created, 1);
}

TEST_F(DirectoriesTest, ResultIsCopiedByTheBoundedRule) {
  const std::string full = config() + "/App";
  // Room for four characters and the terminator, so the path is cut to its first four. A size of 1
  // leaves just the terminator, and a size of 0 writes nothing at all.
  char small[5] = "xxxx";
  EXPECT_EQ(zvCreateApplicationDir(small, sizeof small, nullptr, "App", nullptr, 0), 1);
  EXPECT_EQ(std::string(small), full.substr(0, 4));
  char one[1] = {'x'};
  EXPECT_EQ(zvCreateApplicationDir(one, 1, nullptr, "App", nullptr, 0), 1);
  EXPECT_EQ(one[0], '\0');
  char zero[1] = {'x'};
  EXPECT_EQ(zvCreateApplicationDir(zero, 0, nullptr, "App", nullptr, 0), 1);
  EXPECT_EQ(zero[0], 'x');
  EXPECT_EQ(zvCreateApplicationDir(nullptr, 256, nullptr, "App", nullptr, 0), 1);
}

TEST_F(DirectoriesTest, ApplicationDirIsCreatedOnFirstUseAndKept) {
  // Starts at 5 to show that the call writes it. The expected value is 0 although this call made
  // the directory, whereas zvCreateApplicationDir reports 1 in that case.
  int created = 5;
  const std::string expected = config() + "/" + programName();
  EXPECT_EQ(std::string(zvGetApplicationDir(&created)), expected);
  EXPECT_EQ(created, 0);
  EXPECT_TRUE(isPrivateDir(expected));

  const std::string other = tmp_ / "other";
  // The new setting must go unnoticed while the buffer holds the first answer; it counts only once
  // the buffers are cleared.
  xdg_env_.set(other);
  EXPECT_EQ(std::string(zvGetApplicationDir(nullptr)), expected);
  resetDirectoryBuffers();
  EXPECT_EQ(std::string(zvGetApplicationDir(nullptr)), other + "/" + programName());
}

}  // namespace
