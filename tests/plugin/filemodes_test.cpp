// A plugin file, or the directory it lies or is found in, that users besides
// its owner may write is refused before it is opened. The mode bits decide,
// whoever runs the test, root included.
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/pluginfixtures.h"

namespace {

struct ModeCase {
  const char* name;
  fs::perms dir_mode;
  fs::perms file_mode;
  // Where the plugin is found: the file itself, or a symbolic link to it in
  // a directory "links" of this mode.
  std::optional<fs::perms> link_dir_mode;
  // The path the refusal names, relative to the test's directory; "" when
  // the plugin loads.
  std::string refused;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

constexpr fs::perms kDir = static_cast<fs::perms>(0755);
constexpr fs::perms kFile = static_cast<fs::perms>(0644);

class FileModeTest : public PluginHostTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FileModeTest, WritableByOthersIsRefusedWithThePath) {
  const ModeCase& c = GetParam();
  // A parent anyone may add to, sticky as /tmp is, is not the plugin's
  // own directory: others cannot rename what lies in it.
  const fs::path open_parent = temp_ / "open";
  fs::create_directories(open_parent / "plugins");
  fs::permissions(open_parent, static_cast<fs::perms>(01777));
  const fs::path dir = open_parent / "plugins";
  fs::copy_file(fixturePath("good_single"), dir / "moded.so");
  fs::permissions(dir / "moded.so", c.file_mode);
  fs::permissions(dir, c.dir_mode);
  fs::path found = dir / "moded.so";
  if (c.link_dir_mode) {
    fs::create_directories(temp_ / "links");
    fs::create_symlink(found, temp_ / "links" / "moded.so");
    fs::permissions(temp_ / "links", *c.link_dir_mode);
    found = temp_ / "links" / "moded.so";
  }

  zvPlugin* plugin = zvLoadPlugin(found.c_str());
  if (c.refused.empty()) {
    EXPECT_NE(plugin, nullptr) << zvGetPluginLoadErrorDetail();
    zvFreePlugin(plugin);
    return;
  }
  EXPECT_EQ(plugin, nullptr);
  EXPECT_EQ(zvGetPluginLoadError(), ZV_LOAD_WRITABLE);
  EXPECT_EQ(zvGetPluginLoadErrorDetail(), (temp_ / c.refused).string());
  // Refused before it was opened: its constructor never ran.
  EXPECT_EQ(logLines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FileModeTest,
    ::testing::Values(
        ModeCase{"UsualModes", kDir, kFile, std::nullopt, ""},
        ModeCase{"ExecutableFile", kDir, static_cast<fs::perms>(0755), std::nullopt, ""},
        ModeCase{"PrivateModes", static_cast<fs::perms>(0700), static_cast<fs::perms>(0600),
                 std::nullopt, ""},
        ModeCase{"GroupWritableFile", kDir, static_cast<fs::perms>(0664), std::nullopt,
                 "open/plugins/moded.so"},
        ModeCase{"WorldWritableFile", kDir, static_cast<fs::perms>(0646), std::nullopt,
                 "open/plugins/moded.so"},
        ModeCase{"WorldWritableDirectory", fs::perms::all, kFile, std::nullopt, "open/plugins"},
        ModeCase{"GroupWritableDirectory", static_cast<fs::perms>(0775), kFile, std::nullopt,
                 "open/plugins"},
        // Others cannot replace a file in a sticky directory, but they can
        // add plugins to it.
        ModeCase{"StickyWorldWritableDirectory", static_cast<fs::perms>(01777), kFile, std::nullopt,
                 "open/plugins"},
        ModeCase{"LinkIntoAWritableDirectory", fs::perms::all, kFile, kDir, "open/plugins"},
        ModeCase{"LinkInAWritableDirectory", kDir, kFile, fs::perms::all, "links"},
        ModeCase{"LinkBetweenGuardedDirectories", kDir, kFile, kDir, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole way to a plugin is guarded, as ssh guards its keys: a
// directory above the plugin's where others may rename entries (group or
// other write bit, no sticky bit) lets them put another directory in its
// place; a directory or file of another user is that user's to change.
class TrustedPathTest : public PluginHostTest {
 protected:
  // temp_/parts.../plugin.so, each directory 0755, as a copy of a good plugin.
  fs::path placePlugin(const fs::path& dir) {
    fs::create_directories(dir);
    for (fs::path part = dir; part != temp_; part = part.parent_path()) {
      fs::permissions(part, kDir);
    }
    fs::copy_file(fixturePath("good_single"), dir / "plugin.so");
    fs::permissions(dir / "plugin.so", kFile);
    return dir / "plugin.so";
  }
  void expectRefused(const fs::path& plugin, zvLoadError code, const fs::path& named) {
    EXPECT_EQ(zvLoadPlugin(plugin.c_str()), nullptr) << plugin;
    EXPECT_EQ(zvGetPluginLoadError(), code) << plugin;
    EXPECT_EQ(zvGetPluginLoadErrorDetail(), named.string());
  }
};

TEST_F(TrustedPathTest, DirectoryAboveThatOthersMayChangeRefusesThePlugin) {
  for (const fs::perms mode : {static_cast<fs::perms>(0777), static_cast<fs::perms>(0775),
                               static_cast<fs::perms>(02775)}) {
    const fs::path plugin = placePlugin(temp_ / "up" / "mid" / "plugins");
    fs::permissions(temp_ / "up", mode);
    expectRefused(plugin, ZV_LOAD_WRITABLE, temp_ / "up");
    // The same with the sticky bit: others may add entries, not move ours.
    fs::permissions(temp_ / "up", mode | fs::perms::sticky_bit);
    zvPlugin* loaded = zvLoadPlugin(plugin.c_str());
    EXPECT_NE(loaded, nullptr) << zvGetPluginLoadErrorDetail();
    zvFreePlugin(loaded);
    pluginExitCB(nullptr);
    fs::permissions(temp_ / "up", kDir);
    fs::remove_all(temp_ / "up");
  }
  // Loaded, initialised, freed and unloaded, once per mode.
  EXPECT_EQ(logLines().size(), 4u * 3u);
}

TEST_F(TrustedPathTest, DirectoryOrFileOfAnotherUserRefusesThePlugin) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files away takes root";
  constexpr uid_t kNobody = 65534;
  const fs::path in_dir = placePlugin(temp_ / "theirs");
  ASSERT_EQ(chown((temp_ / "theirs").c_str(), kNobody, static_cast<gid_t>(-1)), 0);
  expectRefused(in_dir, ZV_LOAD_FOREIGN_OWNER, temp_ / "theirs");
  const fs::path file = placePlugin(temp_ / "mine");
  ASSERT_EQ(chown(file.c_str(), kNobody, static_cast<gid_t>(-1)), 0);
  expectRefused(file, ZV_LOAD_FOREIGN_OWNER, file);
  // Root's own files are trusted, as the system's are.
  ASSERT_EQ(chown(file.c_str(), 0, static_cast<gid_t>(-1)), 0);
  zvPlugin* loaded = zvLoadPlugin(file.c_str());
  EXPECT_NE(loaded, nullptr) << zvGetPluginLoadErrorDetail();
  zvFreePlugin(loaded);
}

}  // namespace
