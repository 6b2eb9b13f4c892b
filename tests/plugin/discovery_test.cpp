// The scan of the plugin directories and the plugin file list.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "tests/support/pluginfixtures.h"

namespace {

class DiscoveryTest : public PluginHostTest {
 protected:
  void SetUp() override {
    PluginHostTest::SetUp();
    s1_ = temp_ / "s1";
    s2_ = temp_ / "s2";
    fs::create_directories(s1_);
    fs::create_directories(s2_);
    usePluginPath(s1_.string() + ";" + s2_.string());
  }
  static void copy(const std::string& fixture, const fs::path& to) {
    fs::copy_file(fixture, to, fs::copy_options::overwrite_existing);
  }
  // The listed paths that lie in this test's directories, in list order.
  std::vector<std::string> listed() const {
    std::vector<std::string> paths;
    zvPluginRegistry* registry = getPluginRegistry();
    for (int i = 0; const char* path = zvSearchPluginFile(registry, i); ++i) {
      if (std::string(path).starts_with(temp_.string())) paths.push_back(path);
    }
    return paths;
  }
  bool logged(const std::string& prefix) const {
    const std::vector<std::string> lines = logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
  }

  fs::path s1_;
  fs::path s2_;
};

TEST_F(DiscoveryTest, ListsLoadablePluginFilesDirectoryByDirectory) {
  copy(fixturePath("good_single"), s1_ / "alpha.so");
  copy(fixturePath("upper", "X.SO"), s1_ / "X.SO");
  copy(fixturePath("twin_a", "twin.so"), s1_ / "twin.so");
  copy(fixturePath("twin_b", "twin.so"), s2_ / "twin.so");
  copy(fixturePath("norec"), s1_ / "norec.so");
  copy(fixturePath("sysver1002"), s1_ / "old.so");
  copy(fixturePath("good_safe"), s1_ / "gamma.txt");
  copy(fixturePath("good_tbt"), s1_ / "delta.so.bak");
  writeFile(s1_ / "junk.so", "not a library\n");
  fs::create_directories(s1_ / "dir.so");

  TraceCapture traces(80);
  const std::vector<std::string> paths = listed();
  const std::string text = traces.text();

  // Within a directory the order is the listing's own.
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 3),
            (std::set<std::string>{(s1_ / "alpha.so").string(), (s1_ / "X.SO").string(),
                                   (s1_ / "twin.so").string()}));
  EXPECT_EQ(paths[3], (s2_ / "twin.so").string());

  EXPECT_NE(text.find("zvIsPluginFile: zvLoadPlugin failed: " + (s1_ / "norec.so").string()),
            std::string::npos);
  EXPECT_NE(text.find("zvIsPluginFile: zvLoadPlugin failed: " + (s1_ / "junk.so").string()),
            std::string::npos);
  EXPECT_NE(text.find("isPluginCandidate: not plugin candidate: " + (s1_ / "dir.so").string()),
            std::string::npos);
  // Other suffixes are passed over without a load or a trace.
  EXPECT_FALSE(logged("load good_safe"));
  EXPECT_FALSE(logged("load good_tbt"));
  EXPECT_NE(text.find("found file = " + (s1_ / "gamma.txt").string()), std::string::npos);
  EXPECT_EQ(text.find("failed: " + (s1_ / "gamma.txt").string()), std::string::npos);

  // Nothing listed is loaded here, only in the scanning process, where
  // the second twin's load gave the first one's record; so does the
  // choice's, through the first twin's file.
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("load twin"); }),
            1);
  zvPluginRegistry* registry = getPluginRegistry();
  ASSERT_EQ(std::string(registry->plugin_files[3]), paths[3]);
  zvPluginFileInfo info{};
  ASSERT_TRUE(zvGetPluginFileInfo(3, &info));
  EXPECT_EQ(std::string(registry->plugin_files[info.first_index]), (s1_ / "twin.so").string());
}

TEST_F(DiscoveryTest, KeepsTheListUntilANegativeIndexDropsIt) {
  copy(fixturePath("good_single"), s1_ / "alpha.so");
  ASSERT_EQ(listed(), std::vector<std::string>{(s1_ / "alpha.so").string()});
  zvPluginRegistry* registry = getPluginRegistry();
  const int count = registry->num_plugin_file;
  EXPECT_EQ(zvSearchPluginFile(registry, count), nullptr);
  EXPECT_EQ(xzvSearchPluginFile(count), nullptr);
  OwnedText copy_of_first(xzvSearchPluginFile(0));
  ASSERT_NE(copy_of_first, nullptr);
  EXPECT_STREQ(copy_of_first.get(), registry->plugin_files[0]);
  EXPECT_NE(copy_of_first.get(), registry->plugin_files[0]);

  // A file added later is not seen while the list is kept...
  copy(fixturePath("good_safe"), s2_ / "late.so");
  EXPECT_EQ(listed().size(), 1u);
  // ...and is after a negative index.
  EXPECT_EQ(zvSearchPluginFile(registry, -1), nullptr);
  EXPECT_EQ(registry->plugin_files, nullptr);
  EXPECT_EQ(registry->num_plugin_file, 0);
  EXPECT_EQ(listed(), (std::vector<std::string>{(s1_ / "alpha.so").string(),
                                                (s2_ / "late.so").string()}));
}

// The scan guards each file as a load alone does, wherever links lead:
// a plugin that is a link, a plugin directory that is one, and both.
TEST_F(DiscoveryTest, LinksAreFollowedToTheDirectoriesTheyReach) {
  const fs::path guarded = temp_ / "guarded";
  const fs::path open = temp_ / "open";
  fs::create_directories(guarded);
  fs::create_directories(open);
  fs::permissions(guarded, static_cast<fs::perms>(0755));
  fs::permissions(open, fs::perms::all);
  copy(fixturePath("good_single"), s1_ / "plain.so");
  copy(fixturePath("good_single"), guarded / "target_in.so");
  copy(fixturePath("good_single"), open / "target_out.so");
  copy(fixturePath("good_single"), open / "behind_open.so");
  copy(fixturePath("good_single"), guarded / "behind_guarded.so");
  fs::create_symlink(guarded / "target_in.so", s1_ / "linked_in.so");
  fs::create_symlink(open / "target_out.so", s1_ / "linked_out.so");
  fs::create_symlink(guarded / "target_out_again.so", s1_ / "dangling.so");
  fs::remove(s2_);
  fs::create_directory_symlink(open, s2_);
  const fs::path s3 = temp_ / "s3";
  fs::create_directory_symlink(guarded, s3);
  fs::create_symlink(open / "target_out.so", guarded / "out_from_guarded.so");
  usePluginPath(s1_.string() + ";" + s2_.string() + ";" + s3.string());

  const std::vector<std::string> paths = listed();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
            (std::set<std::string>{(s1_ / "plain.so").string(), (s1_ / "linked_in.so").string(),
                                   (s3 / "target_in.so").string(),
                                   (s3 / "behind_guarded.so").string()}));
  EXPECT_EQ(paths.size(), 4u);
}

TEST_F(DiscoveryTest, GrowsPastEightPaths) {
  std::set<std::string> expected;
  for (int i = 0; i < 11; ++i) {
    const fs::path path = s1_ / std::string("p").append(std::to_string(i)).append(".so");
    copy(fixturePath("good_single"), path);
    expected.insert(path.string());
  }
  const std::vector<std::string> paths = listed();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
  EXPECT_EQ(paths.size(), expected.size());
}

TEST_F(DiscoveryTest, EntryPastTheOld255BytesIsListedWholeBesideTheOneItWasCutTo) {
  // s1/<name> is longer than 255 bytes; cut there it would name the other
  // plugin, which is listed once, for its own entry.
  const std::string stem = std::string(255 - s1_.string().size() - 1 - 3, 'q') + ".so";
  const std::string name = stem + "x.so";
  const std::string cut = (s1_.string() + "/" + name).substr(0, 255);
  ASSERT_EQ(cut, (s1_ / stem).string());
  copy(fixturePath("good_tbt"), s1_ / name);
  copy(fixturePath("good_single"), cut);
  const std::vector<std::string> paths = listed();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
            (std::set<std::string>{cut, (s1_ / name).string()}));
  EXPECT_EQ(paths.size(), 2u);
}

// A pipe opened as a library would wait for a writer forever; the alarm
// turns such a hang into a failure.
TEST_F(DiscoveryTest, PipesAndSocketsNamedLikePluginsHoldNeitherTheLoaderNorTheScan) {
  ASSERT_TRUE(fsfixtures::makeFifo(s1_ / "held.so"));
  ASSERT_TRUE(fsfixtures::makeSocketFile(s1_ / "socket.so"));
  fs::create_directories(temp_ / "cwd");
  ASSERT_TRUE(fsfixtures::makeFifo(temp_ / "cwd" / "here.so"));
  fs::current_path(temp_ / "cwd");
  usePluginPath(s1_.string() + ";");  // the empty entry is the current directory
  std::fflush(nullptr);
  EXPECT_EXIT(
      {
        alarm(20);
        const bool refused = zvLoadPlugin("held") == nullptr && zvLoadPlugin("socket") == nullptr &&
                             zvLoadPlugin("here") == nullptr &&
                             zvLoadPlugin((s1_ / "held.so").c_str()) == nullptr;
        std::exit(refused && listed().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DiscoveryTest, MissingDirectoriesAndEmptyScansGiveNothing) {
  usePluginPath((temp_ / "missing").string());
  EXPECT_TRUE(listed().empty());
  zvPluginRegistry* registry = getPluginRegistry();
  EXPECT_NE(registry->plugin_files, nullptr);  // scanned, and empty
  EXPECT_EQ(zvSearchPluginFile(nullptr, 0), nullptr);
}

// The scan reads each plugin's options on an instance of its own and
// records the flags that take a value; switches, plugins without options
// and objects it cannot read add nothing.
TEST_F(DiscoveryTest, RecordsTheFlagsPluginsDeclareWithAValue) {
  copy(fixturePath("io_option_switch"), s1_ / "io_option_switch.so");
  copy(fixturePath("io_negative_counts"), s1_ / "io_negative_counts.so");
  copy(fixturePath("instance_fails"), s1_ / "instance_fails.so");
  copy(fixturePath("good_single"), s2_ / "good_single.so");
  EXPECT_TRUE(zvIsPluginValueFlag("-iofixture-fail-block"));
  EXPECT_TRUE(zvIsPluginValueFlag("-fixture-gain"));
  EXPECT_FALSE(zvIsPluginValueFlag("-shared-option"));  // a switch only
  EXPECT_FALSE(zvIsPluginValueFlag("-unknown"));
  EXPECT_FALSE(zvIsPluginValueFlag(nullptr));
  // The instances made for this are gone again.
  zvPlugin* single = zvLoadPlugin((s2_ / "good_single.so").c_str());
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(zvIsPluginInstantiatable(single));
  zvFreePlugin(single);

  // Once one plugin takes a value with the flag, the flag takes one,
  // whatever the others say; the next scan records anew.
  copy(fixturePath("io_option_value"), s2_ / "io_option_value.so");
  EXPECT_FALSE(zvIsPluginValueFlag("-shared-option"));  // the list stands until a rescan
  zvSearchPluginFile(getPluginRegistry(), -1);
  EXPECT_TRUE(zvIsPluginValueFlag("-shared-option"));
}

}  // namespace
