// A plugin file, or the directory it lies or is found in, that users besides
// its owner may write is refused before it is opened. The mode bits decide,
// whoever runs the test, root included.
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
  // A parent anyone may write is not the plugin's own directory.
  const fs::path open_parent = temp_ / "open";
  fs::create_directories(open_parent / "plugins");
  fs::permissions(open_parent, fs::perms::all);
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

}  // namespace
