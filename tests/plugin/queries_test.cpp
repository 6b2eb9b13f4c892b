// What a handle tells about its plugin, the type comparison, the work
// buffer, and NULL handles everywhere.
#include <ostream>
#include <string>

#include "plugin/library.h"
#include "plugin/load.h"
#include "tests/support/pluginfixtures.h"

namespace {

// Compares plugin type texts, reads loaded fixtures through their handles, grows the work buffer
// and passes null to the API. The type tests build a handle on the stack around a record that
// holds just a type, so they load no library. QueryTest instead loads a real fixture, keeps its
// handle in plugin_ and frees it after the test.
struct TypeCase {
  const char* plugin_type;
  const char* wanted;
  bool equal;
};

// Either text may be null, and a null char pointer must not be streamed, so the word NULL is
// printed for it.
void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << '"' << (c.plugin_type ? c.plugin_type : "NULL") << "\" vs \""
      << (c.wanted ? c.wanted : "NULL") << '"';
}

class PluginTypeTest : public ::testing::TestWithParam<TypeCase> {};

// Words at and beyond the 191 bytes a kind holds.
const std::string kFullKind(191, 'k');
// TypeCase keeps bare pointers, so the texts behind c_str() stand at namespace scope, where they
// outlast the tests that read them.
const std::string kFullKindTyped = kFullKind + " 1.3";
const std::string kLongerKind = kFullKind + "k";
// 193 bytes: the 191 that fit, then a digit and an x, so the digit stands just past the limit.
const std::string kLongWordEndingInDigit = kFullKind + "1x";

TEST_P(PluginTypeTest, ComparesKindVersionAndRevision) {
  zvPluginRec rec{};
  rec.plugin_type = GetParam().plugin_type;
  // The comparison needs only the record, the second member; the others stay null or zero.
  zvPlugin plugin{nullptr, &rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  EXPECT_EQ(zvEqPluginType(&plugin, GetParam().wanted), GetParam().equal ? ZV_TRUE : ZV_FALSE);
}

// The untraced comparison the I/O layer's kind tests keep answers alike,
// and the traces given alone are those of the traced one.
TEST_P(PluginTypeTest, QuietComparisonAndItsTracesAreTheTracedOnes) {
  zvPluginRec rec{};
  rec.plugin_type = GetParam().plugin_type;
  zvPlugin plugin{nullptr, &rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  std::string traced;
  {
    // The inner scope ends this capture before the second one begins, so the two texts cannot mix.
    TraceCapture capture(100);
    EXPECT_EQ(typeTextsEqual(GetParam().plugin_type, GetParam().wanted),
              GetParam().equal ? ZV_TRUE : ZV_FALSE);
    // Must be read before the traced call below, which writes to the same capture.
    EXPECT_EQ(capture.text(), "");
    zvEqPluginType(&plugin, GetParam().wanted);
    traced = capture.text();
  }
  TraceCapture capture(100);
  traceTypeComparison(GetParam().plugin_type, GetParam().wanted);
  EXPECT_EQ(capture.text(), traced);
}

// The comparison is not symmetric: a wanted "input" accepts "input 1.3", but a plugin that says
// just "input" does not satisfy a wanted "input 1.3". Versions compare as numbers, so "01.3"
// equals "1.03". A version without a revision matches nothing, which is why "input 1" differs even
// from itself.
INSTANTIATE_TEST_SUITE_P(
    Types, PluginTypeTest,
    ::testing::Values(TypeCase{"input 1.3", "input 1.3", true},
                      TypeCase{"input 1.3", "input", true},  // a bare kind skips the versions
                      TypeCase{"input 1.3", "input 1.2", false},
                      TypeCase{"input 1.3", "input 2.3", false},
                      TypeCase{"input 1.3", "rw 1.1", false},
                      TypeCase{"input 1.3", "output 1.3", false},
                      TypeCase{"input 1.3", "input 1", false},
                      TypeCase{"input 1.3", "", false},
                      TypeCase{"input", "input", true},
                      TypeCase{"input", "input 1.3", false},
                      TypeCase{"input", "inputx", false},
                      TypeCase{"input 1", "input 1", false},
                      TypeCase{"", "", false},
                      // spellings around the plain form read as the general reading does
                      TypeCase{"input  1.3", "input 1.3", true},
                      TypeCase{"\tinput 1.3", "input 1.3", true},
                      TypeCase{"input 1.3 extra", "input 1.3", true},
                      TypeCase{"input 1.3", "input 1.3x", true},
                      TypeCase{"input 01.3", "input 1.03", true},
                      TypeCase{"input +1.3", "input 1.3", true},
                      TypeCase{"input 12345.3", "input 12345.3", true},
                      TypeCase{"input 12345.3", "input 2345.3", false},
                      TypeCase{"input 1.", "input 1.3", false},
                      TypeCase{"input 1.3", nullptr, false},
                      TypeCase{nullptr, "input", false},
                      TypeCase{kFullKindTyped.c_str(), kFullKind.c_str(), true},
                      // a longer word is not the kind it would be cut to
                      TypeCase{kFullKindTyped.c_str(), kLongerKind.c_str(), false},
                      TypeCase{kLongerKind.c_str(), kLongerKind.c_str(), true},
                      TypeCase{kLongWordEndingInDigit.c_str(), kLongWordEndingInDigit.c_str(), true},
                      TypeCase{kLongWordEndingInDigit.c_str(), kFullKind.c_str(), false}));

class QueryTest : public PluginHostTest {
 protected:
  void TearDown() override {
    // Still null when a test loaded nothing, which zvFreePlugin answers with false. The plugin
    // goes before the base class tears down what it was loaded under.
    zvFreePlugin(plugin_);
    PluginHostTest::TearDown();
  }
  // Keeps one handle only: a second call in the same test would overwrite the first, which would
  // then never be freed.
  zvPlugin* load(const std::string& fixture) {
    plugin_ = zvLoadPlugin(fixturePath(fixture).c_str());
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_NE(plugin_, nullptr);
    return plugin_;
  }
  zvPlugin* plugin_ = nullptr;
};

TEST_F(QueryTest, VersionSplitsIntoVersionAndRevision) {
  zvPlugin* plugin = load("version1010");
  int version = 0;
  int revision = 0;
  // The id 1010 splits by thousands: 1010 / 1000 is version 1, and the remainder 10 is the
  // revision.
  EXPECT_TRUE(zvGetPluginVersion(plugin, &version, &revision));
  EXPECT_EQ(version, 1);
  EXPECT_EQ(revision, 10);
  // Either output may be null when the caller wants just the other.
  EXPECT_TRUE(zvGetPluginVersion(plugin, nullptr, &revision));
  EXPECT_TRUE(zvGetPluginVersion(plugin, &version, nullptr));
  EXPECT_EQ(zvGetPluginVersionId(plugin), 1010);
}

TEST_F(QueryTest, RecordFieldsComeThroughUncopied) {
  zvPlugin* plugin = load("barekind");
  // EXPECT_EQ on char pointers compares addresses, so this shows that the record's own text is
  // handed out; EXPECT_STREQ below compares the contents.
  EXPECT_EQ(zvGetPluginDescription(plugin), plugin->rec->description);
  EXPECT_STREQ(zvGetPluginDescription(plugin), "Fixture plugin barekind");
  EXPECT_STREQ(zvGetPluginInformation(plugin),
               "Fixture plugin barekind\nbuilt for the plugin host tests.\n");
  EXPECT_EQ(zvGetPluginName(plugin), plugin->host->name);
  EXPECT_EQ(zvGetPluginPriority(plugin), 3);
  EXPECT_TRUE(zvEqPluginType(plugin, "input"));
  EXPECT_FALSE(zvEqPluginType(plugin, "input 1.3"));
}

TEST_F(QueryTest, MissingTextsStayNull) {
  zvPlugin* plugin = load("nulltexts");
  // A text the record lacks is passed on as null, not as an empty string, so callers must check
  // before printing.
  EXPECT_EQ(zvGetPluginDescription(plugin), nullptr);
  EXPECT_EQ(zvGetPluginInformation(plugin), nullptr);
}

TEST_F(QueryTest, FlagTestSharesBits) {
  zvPlugin* plugin = load("good_tbt");
  EXPECT_TRUE(zvIsPluginFlagSet(plugin, ZV_PLUGIN_THREAD_BY_THREAD));
  // One shared bit is enough: the fixture has the first flag but not the second, and the mask of
  // both still matches. A mask of 0 shares no bit and is never set.
  EXPECT_TRUE(zvIsPluginFlagSet(plugin, ZV_PLUGIN_THREAD_BY_THREAD | ZV_PLUGIN_THREAD_SAFE));
  EXPECT_FALSE(zvIsPluginFlagSet(plugin, ZV_PLUGIN_THREAD_SAFE));
  EXPECT_FALSE(zvIsPluginFlagSet(plugin, 0));
}

TEST_F(QueryTest, WorkBufferStartsAt8192AndOnlyGrows) {
  zvPlugin* plugin = load("good_single");
  EXPECT_EQ(plugin->host->buffer, nullptr);
  EXPECT_EQ(plugin->host->buffer_size, 0);
  ASSERT_TRUE(zvAllocPluginBuffer(plugin, 0));
  EXPECT_EQ(plugin->host->buffer_size, 8192);
  // Marks the last byte of the first buffer, so that the growth to 16384 below can be seen to keep
  // the contents up to their end.
  static_cast<char*>(plugin->host->buffer)[8191] = 'k';
  // A request below the present size succeeds and changes nothing.
  ASSERT_TRUE(zvAllocPluginBuffer(plugin, 4096));
  EXPECT_EQ(plugin->host->buffer_size, 8192);
  ASSERT_TRUE(zvAllocPluginBuffer(plugin, 16384));
  EXPECT_EQ(plugin->host->buffer_size, 16384);
  EXPECT_EQ(static_cast<char*>(plugin->host->buffer)[8191], 'k');  // contents kept
  // Writes to the last byte of the grown buffer, which must be usable over its whole size.
  static_cast<char*>(plugin->host->buffer)[16383] = 'e';
}

TEST_F(QueryTest, NegativeSizeMakesTheDefaultBuffer) {
  zvPlugin* plugin = load("good_single");
  ASSERT_TRUE(zvAllocPluginBuffer(plugin, -5));
  EXPECT_EQ(plugin->host->buffer_size, 8192);
}

TEST(NullHandleTest, EveryOperationReturnsItsFailureValue) {
  // Starts at a value no call here would write, so that the check for 7 shows the outputs were
  // left alone.
  int version = 7;
  zvOptions options{};
  EXPECT_EQ(zvLoadPlugin(nullptr), nullptr);
  EXPECT_FALSE(zvFreePlugin(nullptr));
  EXPECT_FALSE(freePlugin(nullptr, ZV_TRUE));
  EXPECT_EQ(zvGetPluginName(nullptr), nullptr);
  EXPECT_EQ(zvGetPluginDescription(nullptr), nullptr);
  EXPECT_EQ(zvGetPluginInformation(nullptr), nullptr);
  EXPECT_FALSE(zvGetPluginVersion(nullptr, &version, &version));
  EXPECT_EQ(version, 7);
  EXPECT_EQ(zvGetPluginVersionId(nullptr), -1);
  // Without a plugin the priority is 5, not a negative failure value as for the version id.
  EXPECT_EQ(zvGetPluginPriority(nullptr), 5);
  EXPECT_FALSE(zvEqPluginType(nullptr, "input"));
  // The mask -1 has all bits set, so the false can come only from the null handle.
  EXPECT_FALSE(zvIsPluginFlagSet(nullptr, -1));
  EXPECT_FALSE(zvAllocPluginBuffer(nullptr, 16));
  EXPECT_FALSE(zvIsPluginInstantiatable(nullptr));
  EXPECT_FALSE(zvInitPluginInstance(nullptr));
  EXPECT_FALSE(zvFreePluginInstance(nullptr));
  EXPECT_EQ(zvGetPluginOptions(nullptr), nullptr);
  EXPECT_FALSE(zvSetPluginOptions(nullptr, &options));
  zvPrintPluginUsage(nullptr);
  EXPECT_FALSE(zvPrintPluginUsageByName(nullptr));
  EXPECT_EQ(zvSearchPluginFile(nullptr, 0), nullptr);
  EXPECT_EQ(zvOpenLibrary(nullptr), nullptr);
  EXPECT_EQ(zvOpenLibrary(""), nullptr);
  EXPECT_EQ(zvGetSymbolAddress(nullptr, "zvGetPluginRec"), nullptr);
  // These closing calls return nothing; the test asks only that they survive null.
  zvCloseLibrary(nullptr);
  zvCloseMutex(nullptr);
  EXPECT_FALSE(freePluginRecHost(nullptr, true));
}

}  // namespace
