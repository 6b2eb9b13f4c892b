// Why a load was refused: the code each refusal point sets, the detail it
// carries, and the table of texts behind both.
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "tests/support/pluginfixtures.h"
#include "tests/support/refusedrecords.h"

namespace {

// Checks the table of refusal texts, then makes one refused load per case and compares the code,
// the detail and the one-line description that the host reports. The cases come from two sources,
// an inline list and the shared kRefusedRecords table, and both feed LoadErrorTest. The load error
// is host state that the next load replaces, so it is read directly after the load it belongs to.
TEST(LoadErrorTextTest, EveryCodeHasItsOwnText) {
  std::set<std::string> texts;
  for (int code = ZV_LOAD_OK; code < ZV_LOAD_NUM_ERROR; ++code) {
    const std::string text = zvPluginLoadErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    // The text for -1 is the answer for an unknown code, so a code that falls through to it fails
    // here.
    EXPECT_NE(text, zvPluginLoadErrorText(-1)) << code;
    EXPECT_TRUE(texts.insert(text).second) << "text shared: " << text;
  }
  EXPECT_STREQ(zvPluginLoadErrorText(ZV_LOAD_NUM_ERROR), zvPluginLoadErrorText(-1));
}

struct LoadErrorCase {
  const char* name;
  std::string plugin;
  zvLoadError code;
  // Must appear in the detail.
  std::string detail;
};

void PrintTo(const LoadErrorCase& c, std::ostream* os) { *os << c.name; }

class LoadErrorTest : public PluginHostTest,
                      public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(LoadErrorTest, RefusalSetsItsCodeAndDetail) {
  const LoadErrorCase& refused = GetParam();
  // The case "missing" expects this directory in its detail, after the program's plugins
  // subdirectory.
  usePluginPath(fixtureDir("good_single"));
  EXPECT_EQ(zvLoadPlugin(refused.plugin.c_str()), nullptr);
  EXPECT_EQ(zvGetPluginLoadError(), refused.code) << zvGetPluginLoadErrorDetail();
  const std::string detail = zvGetPluginLoadErrorDetail();
  // An empty expected detail is found at position 0, so the cases that give "" check the code
  // alone.
  EXPECT_NE(detail.find(refused.detail), std::string::npos) << detail;

  OwnedText line(xzvDescribePluginLoadError());
  const std::string text = zvPluginLoadErrorText(refused.code);
  // Without a detail the line is the bare text, with no colon left hanging; otherwise it is text,
  // ": " and detail.
  EXPECT_EQ(line.get(), detail.empty() ? text : text + ": " + detail);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LoadErrorTest,
    ::testing::Values(
        LoadErrorCase{"empty", "", ZV_LOAD_NO_NAME, ""},
        // Every place searched, in order, then the loader's own word.
        LoadErrorCase{"missing", "zv_no_such_plugin", ZV_LOAD_NOT_FOUND,
                      "/plugins, " + fixtureDir("good_single") + ", "},
        LoadErrorCase{"notlib", fixturePath("notlib", "x.so"), ZV_LOAD_NOT_LIBRARY,
                      fixturePath("notlib", "x.so") + ": "},
        LoadErrorCase{"unresolved", fixturePath("unresolved"), ZV_LOAD_NOT_LIBRARY,
                      "undefined symbol: zvFixtureMissingSymbol"},
        LoadErrorCase{"norec", fixturePath("norec"), ZV_LOAD_MISSING_EXPORT, "zvGetPluginRec"},
        LoadErrorCase{"noversion", fixturePath("noversion"), ZV_LOAD_MISSING_EXPORT,
                      "zvPluginSystemVersion"},
        LoadErrorCase{"sysver1002", fixturePath("sysver1002"), ZV_LOAD_SYSTEM_TOO_OLD,
                      "the plugin's is 1002, this host needs 1003 or later"},
        LoadErrorCase{"supver1008", fixturePath("supver1008"), ZV_LOAD_HOST_VERSION,
                      "the plugin needs 1008, this host is 1007"},
        LoadErrorCase{"nullrec", fixturePath("nullrec"), ZV_LOAD_NO_RECORD, "zvGetPluginRec"},
        LoadErrorCase{"initrefuse", fixturePath("initrefuse"), ZV_LOAD_INIT_FAILED, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Called while the parameterized tests are registered, before a test body runs. The fixture name
// serves both as the file to load and as the test's name, so it must be unique here and hold only
// letters, digits and underscores.
std::vector<LoadErrorCase> refusedRecordCases() {
  std::vector<LoadErrorCase> cases;
  for (const RefusedRecord& refused : kRefusedRecords) {
    cases.push_back({refused.fixture, fixturePath(refused.fixture), refused.code, refused.detail});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Records, LoadErrorTest, ::testing::ValuesIn(refusedRecordCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginHostTest, LoadErrorIsForgottenByTheNextLoad) {
  usePluginPath(fixtureDir("good_single"));
  EXPECT_EQ(zvLoadPlugin(nullptr), nullptr);
  EXPECT_EQ(zvGetPluginLoadError(), ZV_LOAD_NO_NAME);
  EXPECT_EQ(zvLoadPlugin("zv_no_such_plugin"), nullptr);
  // The second refusal replaces the code of the first.
  EXPECT_EQ(zvGetPluginLoadError(), ZV_LOAD_NOT_FOUND);

  zvPlugin* plugin = zvLoadPlugin("good_single");
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(zvGetPluginLoadError(), ZV_LOAD_OK);
  // A load that succeeds clears the detail to an empty string, not to null.
  EXPECT_STREQ(zvGetPluginLoadErrorDetail(), "");
  zvFreePlugin(plugin);
}

}  // namespace
