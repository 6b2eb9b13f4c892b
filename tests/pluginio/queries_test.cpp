// The kind tests and the operations that reach one field or entry of an
// I/O plugin's record: the I/O check and its traces, file types, the data
// format, the read-write slots, and the lazy instance.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/memoryplugin.h"
#include "pluginio/pluginio.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/pluginfixtures.h"

namespace {

using fsfixtures::taken;

// --- Kinds ---

struct KindCase {
  const char* plugin_type;
  bool input;
  bool output;
  // Set together with output in the read-write row, since a read-write type answers both of those
  // checks but not the input one.
  bool rw;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the case in a
// failure message, where it would otherwise dump the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << '"' << c.plugin_type << '"'; }

class KindTest : public ::testing::TestWithParam<KindCase> {};

// The handle is built by hand around a zeroed record, so the type text is all the four checks have
// to go on: no library, host or instance stands behind it.
TEST_P(KindTest, KindFollowsTypeVersionAndRevision) {
  zvPluginRec rec{};
  rec.plugin_type = GetParam().plugin_type;
  zvPlugin plugin{nullptr, &rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  // The read-write flag needs no term of its own here, because a case that sets rw also sets
  // output.
  const bool io = GetParam().input || GetParam().output;
  EXPECT_EQ(zvIsInputPlugin(&plugin), GetParam().input ? ZV_TRUE : ZV_FALSE);
  EXPECT_EQ(zvIsOutputPlugin(&plugin), GetParam().output ? ZV_TRUE : ZV_FALSE);
  EXPECT_EQ(zvIsRwPlugin(&plugin), GetParam().rw ? ZV_TRUE : ZV_FALSE);
  EXPECT_EQ(zvIsIoPlugin(&plugin), io ? ZV_TRUE : ZV_FALSE);
}

// The revision belongs to the kind: 1.3 is accepted for input and output but not for rw, which
// wants 1.1. One revision too low, one too high, no revision at all and an unknown kind each fail
// the four checks.
INSTANTIATE_TEST_SUITE_P(Types, KindTest,
                         ::testing::Values(KindCase{"input 1.3", true, false, false},
                                           KindCase{"output 1.3", false, true, false},
                                           // a reader too, but never taken for one
                                           KindCase{"rw 1.1", false, true, true},
                                           KindCase{"input 1.2", false, false, false},
                                           KindCase{"output 1.4", false, false, false},
                                           KindCase{"rw 1.3", false, false, false},
                                           KindCase{"input", false, false, false},
                                           KindCase{"fixture 1.0", false, false, false}));

// One handle serves the whole test. Its record's type text is swapped between the blocks, and each
// block opens its own capture so that no trace carries over to the next.
TEST(KindTraceTest, IoCheckTracesNullHandlesAndOtherKinds) {
  zvPluginRec rec{};
  rec.plugin_type = "input 1.2";
  zvPlugin other{nullptr, &rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  {
    TraceCapture traces(100);
    EXPECT_FALSE(zvIsIoPlugin(nullptr));
    EXPECT_EQ(traces.text(), "zvIsIoPlugin: plugin == NULL\n");
  }
  {
    // At level 80 the NULL handle leaves no trace while the wrong kind still does, so the single
    // line expected below comes from the second call.
    TraceCapture traces(80);
    EXPECT_FALSE(zvIsIoPlugin(nullptr));  // level 100 only
    EXPECT_FALSE(zvIsIoPlugin(&other));
    EXPECT_EQ(traces.text(), "zvIsIoPlugin: not I/O plugin\n");
  }
  rec.plugin_type = "input 1.3";
  {
    // A kind check that holds is traced at level 80 and one that fails is silent, which is why the
    // output check adds nothing to the text.
    TraceCapture traces(80);
    EXPECT_TRUE(zvIsInputPlugin(&other));
    EXPECT_FALSE(zvIsOutputPlugin(&other));
    EXPECT_EQ(traces.text(), "zvIsInputPlugin: ZV_TRUE\n");
  }
  rec.plugin_type = "rw 1.1";
  {
    TraceCapture traces(100);
    EXPECT_TRUE(zvIsOutputPlugin(&other));
    // Searched for rather than compared whole, because level 100 also lets through the traces of
    // the type comparisons made on the way.
    EXPECT_NE(traces.text().find("zvIsOutputPlugin: ZV_TRUE\n"), std::string::npos);
  }
  EXPECT_FALSE(zvIsInputPlugin(nullptr));
  EXPECT_FALSE(zvIsOutputPlugin(nullptr));
  EXPECT_FALSE(zvIsRwPlugin(nullptr));
}

// At level 100 each kind tried traces the type comparison it stands for,
// in the order of the test, up to the one that holds: the same whether the
// kinds of the text are remembered yet or not.
TEST(KindTraceTest, KindTestsTraceTheComparisonsTheyStandFor) {
  zvPluginRec rec{};
  rec.plugin_type = "output 1.3 traced";  // a text no other test remembers
  zvPlugin plugin{nullptr, &rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  std::string compared;
  {
    TraceCapture capture(100);
    // Plays the comparisons by hand in the order input, rw, output to get the reference text. The
    // results are dropped, as only the traces are wanted.
    for (const char* type : {ZV_PLUGIN_TYPE_INPUT, ZV_PLUGIN_TYPE_RW, ZV_PLUGIN_TYPE_OUTPUT})
      zvEqPluginType(&plugin, type);
    compared = capture.text();
  }
  // An empty reference would let the rounds below pass without any trace being written, so the
  // test stops here in that case.
  ASSERT_NE(compared, "");
  // The first round meets a text whose kinds may not be remembered yet, the second one that has
  // just been asked about. Both must give the same traces.
  for (int round = 0; round < 2; ++round) {
    TraceCapture capture(100);
    EXPECT_TRUE(zvIsIoPlugin(&plugin));
    EXPECT_EQ(capture.text(), compared) << "round " << round;
  }
}

// The kind follows the text, also when a record's text changes in place
// between calls.
TEST(KindTraceTest, KindFollowsTheTextNotThePointer) {
  // The buffer is written over below, so it must hold the longest text used: "output 1.3" takes 11
  // of the 16 bytes with its terminator.
  char type[16] = "input 1.3";
  zvPluginRec rec{};
  rec.plugin_type = type;
  zvPlugin plugin{nullptr, &rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  EXPECT_TRUE(zvIsInputPlugin(&plugin));
  // The record keeps the same pointer while the characters behind it change. An answer remembered
  // by address would still say input here.
  std::strcpy(type, "output 1.3");
  EXPECT_FALSE(zvIsInputPlugin(&plugin));
  EXPECT_TRUE(zvIsOutputPlugin(&plugin));
  std::strcpy(type, "input 1.2");
  EXPECT_FALSE(zvIsIoPlugin(&plugin));
  std::strcpy(type, "rw 1.1");
  EXPECT_TRUE(zvIsRwPlugin(&plugin));
  EXPECT_TRUE(zvIsOutputPlugin(&plugin));
  EXPECT_FALSE(zvIsInputPlugin(&plugin));
}

// --- Record fields and file types ---

TEST(DeviceTypeTest, ReadWithoutInstanceAndTraced) {
  MemoryPlugin plugin("output 1.3");
  plugin.rec.device_type = ZV_PLUGIN_DEVICE_AUDIO;
  {
    TraceCapture traces(20);
    EXPECT_EQ(zvGetPluginDeviceType(plugin.handle()), ZV_PLUGIN_DEVICE_AUDIO);
    // The 1 in the trace is the number behind ZV_PLUGIN_DEVICE_AUDIO, so the text depends on that
    // constant's value.
    EXPECT_EQ(traces.text(), "zvGetPluginDeviceType: device type = 1\n");
  }
  // The device type comes straight from the record, so asking for it must not create an instance.
  EXPECT_EQ(plugin.plugin.instance, nullptr);

  plugin.rec.head.plugin_type = "output 1.2";
  {
    TraceCapture traces(100);
    EXPECT_EQ(zvGetPluginDeviceType(plugin.handle()), -1);
    // The two lines must be adjacent: the I/O check reports first, then the query that called it
    // adds its own line under its own name.
    EXPECT_NE(traces.text().find("zvIsIoPlugin: not I/O plugin\n"
                                 "zvGetPluginDeviceType: not I/O plugin\n"),
              std::string::npos);
    // The capture is still open and already holds text, so silence is shown by the length staying
    // the same and not by an empty string.
    const std::size_t before = traces.text().size();
    EXPECT_EQ(zvGetPluginDeviceType(nullptr), -1);
    EXPECT_EQ(traces.text().size(), before);  // no trace for a NULL handle
  }
}

// Type 0's description is type 1's name; type 2 has no description.
const char* const kTypes[] = {"wav", "aif", "raw", nullptr};
// Runs parallel to kTypes, index by index. The NULL at index 2 is a gap for "raw" and not the end
// of the list; the length is set by kTypes, which ends at its first NULL.
const char* const kDescriptions[] = {"aif", "Audio Interchange", nullptr, nullptr};

struct IndexCase {
  const char* type;
  bool with_descriptions;
  // The index expected from the lookup, or -1 where neither a name nor a description matches.
  int index;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << (c.type != nullptr ? c.type : "NULL") << (c.with_descriptions ? " with" : " without")
      << " descriptions";
}

class FileTypeIndexTest : public ::testing::TestWithParam<IndexCase> {};

// At each index the name is tried first and then the description, before the search moves on. The
// lookup takes a bare record, so neither a handle nor an instance is involved.
TEST_P(FileTypeIndexTest, NameBeforeDescriptionLowestIndexFirst) {
  zvIoPluginRec rec{};
  rec.file_type_list = kTypes;
  rec.file_desc_list = GetParam().with_descriptions ? kDescriptions : nullptr;
  EXPECT_EQ(zvFindPluginRecFileTypeIndex(&rec.head, GetParam().type), GetParam().index);
}

// Matching ignores case, so "WAV" gives 0 and "audio interchange" gives 1, the latter only while
// descriptions are there to search. An empty or NULL type is answered with index 0, an unknown one
// with -1.
INSTANTIATE_TEST_SUITE_P(
    Types, FileTypeIndexTest,
    ::testing::Values(IndexCase{"wav", true, 0}, IndexCase{"WAV", true, 0},
                      IndexCase{"Raw", true, 2},
                      IndexCase{"audio interchange", true, 1},
                      IndexCase{"audio interchange", false, -1},
                      // type 0's description comes before type 1's name
                      IndexCase{"aif", true, 0}, IndexCase{"aif", false, 1},
                      IndexCase{"", true, 0}, IndexCase{nullptr, true, 0},
                      IndexCase{"nosuch", true, -1}));

TEST(FileTypeIndexTraceTest, EmptyTypeIsNotTracedOthersAre) {
  zvIoPluginRec rec{};
  rec.file_type_list = kTypes;
  TraceCapture traces(100);
  EXPECT_EQ(zvFindPluginRecFileTypeIndex(&rec.head, ""), 0);
  EXPECT_EQ(traces.text(), "");
  EXPECT_EQ(zvFindPluginRecFileTypeIndex(&rec.head, "aif"), 1);
  // One line is traced for each name compared, up to the match at index 1, and then the result.
  // The record has no description list, so no description lines stand between them.
  EXPECT_EQ(traces.text(),
            "zvFindPluginRecFileTypeIndex: type = aif, file_type_list[0] = wav\n"
            "zvFindPluginRecFileTypeIndex: type = aif, file_type_list[1] = aif\n"
            "zvFindPluginRecFileTypeIndex: index = 1\n");
  EXPECT_EQ(zvFindPluginRecFileTypeIndex(nullptr, "aif"), -1);
}

// An unknown type is not refused by the host: the plugin's set_file_type is called with -1 and its
// answer is passed back, here ZV_TRUE.
TEST(SetFileTypeTest, PassesTheIndexFoundOrMinusOne) {
  MemoryPlugin plugin("output 1.3");
  plugin.rec.file_type_list = kTypes;
  plugin.rec.file_desc_list = kDescriptions;
  EXPECT_EQ(zvSetPluginFileType(plugin.handle(), "Audio Interchange"), ZV_TRUE);
  EXPECT_EQ(zvSetPluginFileType(plugin.handle(), "nosuch"), ZV_TRUE);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"set_file_type 1", "set_file_type -1"}));

  // Without a type list, or without the set_file_type entry, the call fails before the plugin is
  // reached, so the two earlier calls stay the only ones recorded.
  plugin.rec.file_type_list = nullptr;
  EXPECT_EQ(zvSetPluginFileType(plugin.handle(), "wav"), ZV_FALSE);
  plugin.rec.file_type_list = kTypes;
  plugin.rec.set_file_type = nullptr;
  EXPECT_EQ(zvSetPluginFileType(plugin.handle(), "wav"), ZV_FALSE);
  EXPECT_EQ(plugin.calls.size(), 2u);
}

// The current type's texts, for the lists a plugin may have.
struct CurrentTypeCase {
  const char* name;
  const char* const* descriptions;
  const char* const* filters;
  int index;
  // The three expected texts use nullopt for a NULL answer, which keeps it distinct from an empty
  // string.
  std::optional<std::string> type;
  std::optional<std::string> description;
  std::optional<std::string> filter;
};

void PrintTo(const CurrentTypeCase& c, std::ostream* os) { *os << c.name; }

const char* const kShortFilters[] = {"*.wav", nullptr};
// The entry for "raw" at index 2 lies behind a NULL at index 1. The list counts as ended at that
// first NULL, so index 2 gets "*" and not "*.raw".
const char* const kGappedFilters[] = {"*.wav", nullptr, "*.raw", nullptr};

class CurrentTypeTest : public ::testing::TestWithParam<CurrentTypeCase> {};

TEST_P(CurrentTypeTest, TextsOfTheCurrentType) {
  const CurrentTypeCase& c = GetParam();
  MemoryPlugin plugin("input 1.3");
  plugin.rec.file_type_list = kTypes;
  plugin.rec.file_desc_list = c.descriptions;
  plugin.rec.file_filter_list = c.filters;
  plugin.type_index = c.index;
  EXPECT_EQ(taken(xzvGetPluginFileType(plugin.handle())), c.type);
  EXPECT_EQ(taken(xzvGetPluginFileDescription(plugin.handle())), c.description);
  EXPECT_EQ(taken(xzvGetPluginFileFilter(plugin.handle())), c.filter);
}

// Without a description list the type name stands in, but a NULL entry inside a list gives no
// description. Filters work the other way round: an index the list does not reach gives "*", while
// no list at all gives NULL. Index 3 is the end marker of kTypes and so, like -1, has no type.
INSTANTIATE_TEST_SUITE_P(
    Lists, CurrentTypeTest,
    ::testing::Values(
        CurrentTypeCase{"all lists", kDescriptions, kGappedFilters, 1, "aif", "Audio Interchange",
                        "*"},
        CurrentTypeCase{"no description list", nullptr, kShortFilters, 0, "wav", "wav", "*.wav"},
        CurrentTypeCase{"null description", kDescriptions, kGappedFilters, 2, "raw",
                        std::nullopt, "*"},
        CurrentTypeCase{"filters shorter than index", kDescriptions, kShortFilters, 2, "raw",
                        std::nullopt, "*"},
        CurrentTypeCase{"no filter list", kDescriptions, nullptr, 0, "wav", "aif", std::nullopt},
        CurrentTypeCase{"index past the types", kDescriptions, kShortFilters, 3, std::nullopt,
                        std::nullopt, "*"},
        CurrentTypeCase{"negative index", kDescriptions, kShortFilters, -1, std::nullopt,
                        std::nullopt, "*"}));

TEST(CurrentTypeTraceTest, IndexAndTextAreTraced) {
  MemoryPlugin plugin("input 1.3");
  plugin.rec.file_type_list = kTypes;
  plugin.rec.file_desc_list = kDescriptions;
  plugin.type_index = 2;
  TraceCapture traces(80);
  EXPECT_EQ(taken(xzvGetPluginFileType(plugin.handle())), "raw");
  EXPECT_EQ(taken(xzvGetPluginFileDescription(plugin.handle())), std::nullopt);
  const std::string text = traces.text();
  EXPECT_NE(text.find("zvGetPluginFileType: index = 2\n"
                      "zvGetPluginFileType: file_type = raw\n"),
            std::string::npos);
  // The description query traces under the file type query's name as well, so the same two-line
  // pattern appears twice. Type 2 has a name but no description, hence raw the first time and
  // (null) the second.
  EXPECT_NE(text.find("zvGetPluginFileType: index = 2\n"
                      "zvGetPluginFileType: file_type = (null)\n"),
            std::string::npos);
}

TEST(FileTypeByIndexTest, ListEntriesWithinTheTypeList) {
  MemoryPlugin plugin("input 1.3");
  plugin.rec.file_type_list = kTypes;
  plugin.rec.file_desc_list = kDescriptions;
  // Comparing two const char* compares addresses, so this checks that the list's own entry is
  // handed out and not a copy of its text.
  EXPECT_EQ(zvGetPluginFileTypeByIndex(plugin.handle(), 1), kTypes[1]);
  EXPECT_EQ(zvGetPluginFileTypeByIndex(plugin.handle(), 3), nullptr);
  EXPECT_EQ(zvGetPluginFileTypeByIndex(plugin.handle(), -1), nullptr);
  EXPECT_EQ(zvGetPluginFileDescriptionByIndex(plugin.handle(), 1), kDescriptions[1]);
  EXPECT_EQ(zvGetPluginFileDescriptionByIndex(plugin.handle(), 2), nullptr);
  // Past the types the description list is not read at all.
  EXPECT_EQ(zvGetPluginFileDescriptionByIndex(plugin.handle(), 3), nullptr);
  // Index 7 is beyond the four elements of either array, so the bound must come from walking the
  // type list before any entry is read.
  EXPECT_EQ(zvGetPluginFileDescriptionByIndex(plugin.handle(), 7), nullptr);

  // Unlike the query for the current type, the query by index does not fall back to the type name
  // when there is no description list.
  plugin.rec.file_desc_list = nullptr;
  EXPECT_EQ(zvGetPluginFileDescriptionByIndex(plugin.handle(), 0), nullptr);

  // Without get_file_type_index no index is answered, and nothing is called.
  plugin.rec.file_desc_list = kDescriptions;
  plugin.rec.get_file_type_index = nullptr;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(zvGetPluginFileTypeByIndex(plugin.handle(), i), nullptr);
    EXPECT_EQ(zvGetPluginFileDescriptionByIndex(plugin.handle(), i), nullptr);
  }
  EXPECT_EQ(xzvGetPluginFileType(plugin.handle()), nullptr);
  EXPECT_TRUE(plugin.calls.empty());
  EXPECT_EQ(plugin.plugin.instance, nullptr);
}

// --- Format ---

struct SampleByteCase {
  int samp_bit;
  int result;
  // The container size in bytes, which may be wider than samp_bit asks for.
  int bytes;  // 0: the query fails
};

void PrintTo(const SampleByteCase& c, std::ostream* os) {
  *os << c.samp_bit << " bits, get_samp_bit returning " << c.result;
}

class DataSampleByteTest : public ::testing::TestWithParam<SampleByteCase> {};

// Both results start at -7 so that an untouched output can be told from a stored one. On failure
// the byte count is left alone, while the bit count is set to 16 even though the query returns
// ZV_FALSE.
TEST_P(DataSampleByteTest, BytesAndBitsOfTheDataFormat) {
  const SampleByteCase& c = GetParam();
  MemoryPlugin plugin("input 1.3");
  plugin.samp_bit = c.samp_bit;
  plugin.samp_bit_result = c.result;
  int bytes = -7;
  int bits = -7;
  const int expected = c.bytes != 0 ? ZV_TRUE : ZV_FALSE;
  EXPECT_EQ(zvGetPluginDataSampleByte(plugin.handle(), &bytes), expected);
  EXPECT_EQ(zvGetPluginDataSampleBit(plugin.handle(), &bits), expected);
  EXPECT_EQ(bytes, c.bytes != 0 ? c.bytes : -7);
  EXPECT_EQ(bits, c.bytes != 0 ? 8 * c.bytes : 16);
  int samp_bit = 0;
  // The plain query hands back the plugin's own return value, even a 2, and the width is stored
  // whatever that value is. The strict comparison with ZV_TRUE belongs to the two data format
  // queries.
  EXPECT_EQ(zvGetPluginSampleBit(plugin.handle(), &samp_bit), c.result);
  EXPECT_EQ(samp_bit, c.samp_bit);
}

// Widths round up to a container of 2, 4 or 8 bytes, switching at 17 and 33. For example 17 bits
// need 4 bytes and are reported as 32 data bits, while 33 gives 8 bytes and 64 bits.
INSTANTIATE_TEST_SUITE_P(Widths, DataSampleByteTest,
                         ::testing::Values(SampleByteCase{8, ZV_TRUE, 2},
                                           SampleByteCase{16, ZV_TRUE, 2},
                                           SampleByteCase{17, ZV_TRUE, 4},
                                           SampleByteCase{24, ZV_TRUE, 4},
                                           SampleByteCase{32, ZV_TRUE, 4},
                                           SampleByteCase{33, ZV_TRUE, 8},
                                           SampleByteCase{64, ZV_TRUE, 8},
                                           // only exactly 1 counts as an answer
                                           SampleByteCase{16, 2, 0},
                                           SampleByteCase{16, ZV_FALSE, 0}));

TEST(DataSampleBitTest, WithoutGetSampBitStoresSixteen) {
  MemoryPlugin plugin("input 1.3");
  plugin.rec.get_samp_bit = nullptr;
  int bits = 0;
  EXPECT_EQ(zvGetPluginDataSampleBit(plugin.handle(), &bits), ZV_FALSE);
  EXPECT_EQ(bits, 16);
  int samp_bit = 0;
  EXPECT_EQ(zvGetPluginSampleBit(plugin.handle(), &samp_bit), ZV_FALSE);
  EXPECT_EQ(zvGetPluginSampleBit(plugin.handle(), nullptr), ZV_FALSE);
  EXPECT_EQ(zvGetPluginDataSampleBit(plugin.handle(), nullptr), ZV_FALSE);

  // A NULL handle goes on to the byte query, which traces it.
  TraceCapture traces(100);
  // Cleared first, since the earlier query already left 16 here and the check below would
  // otherwise prove nothing.
  bits = 0;
  EXPECT_EQ(zvGetPluginDataSampleBit(nullptr, &bits), ZV_FALSE);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(traces.text(), "zvIsIoPlugin: plugin == NULL\n");
}

// A reader's width of the sound before it was coded, and its samp_bit
// where it names none.
TEST(SourceSampleBitTest, IsTheReadersOwnWhenItSaysOne) {
  MemoryPlugin plugin("input 1.3");
  plugin.samp_bit = 33;
  int bits = 0;
  EXPECT_EQ(zvGetPluginSourceSampleBit(plugin.handle(), &bits), ZV_TRUE);
  EXPECT_EQ(bits, 33);
  plugin.rec.get_source_samp_bit = [](void*, int* samp_bit) {
    *samp_bit = 16;
    return ZV_TRUE;
  };
  EXPECT_EQ(zvGetPluginSourceSampleBit(plugin.handle(), &bits), ZV_TRUE);
  EXPECT_EQ(bits, 16);
  // This reader writes 8 and then answers ZV_FALSE. The 8 must be dropped in favour of samp_bit,
  // which gives 33 again.
  plugin.rec.get_source_samp_bit = [](void*, int* samp_bit) {
    *samp_bit = 8;
    return ZV_FALSE;
  };
  EXPECT_EQ(zvGetPluginSourceSampleBit(plugin.handle(), &bits), ZV_TRUE);
  EXPECT_EQ(bits, 33);
  EXPECT_EQ(zvGetPluginSourceSampleBit(plugin.handle(), nullptr), ZV_FALSE);
  EXPECT_EQ(zvGetPluginSourceSampleBit(nullptr, &bits), ZV_FALSE);
}

TEST(LengthEstimateTest, OnlyAReaderThatSaysSoEstimates) {
  MemoryPlugin plugin("input 1.3");
  EXPECT_EQ(zvIsPluginLengthEstimate(plugin.handle()), ZV_FALSE);
  plugin.rec.is_length_estimate = [](void*) { return ZV_TRUE; };
  EXPECT_EQ(zvIsPluginLengthEstimate(plugin.handle()), ZV_TRUE);
  // A nonzero answer is not enough: 2 counts as no, as it does for get_samp_bit in the data format
  // queries.
  plugin.rec.is_length_estimate = [](void*) { return 2; };
  EXPECT_EQ(zvIsPluginLengthEstimate(plugin.handle()), ZV_FALSE);
  EXPECT_EQ(zvIsPluginLengthEstimate(nullptr), ZV_FALSE);
}

// --- Position and transfer ---

TEST(ReaderSlotsTest, ReadWriteRecordsUseTheirOwnReaderSlots) {
  MemoryPlugin plugin("rw 1.1");
  plugin.total_length = 4410;
  // An input record's seek would be here; a read-write record keeps it free.
  plugin.rec.rw.reserved384 = nullptr;
  EXPECT_EQ(zvGetPluginTotalLength(plugin.handle()), 4410);
  EXPECT_EQ(zvSeekPlugin(plugin.handle(), 99), ZV_TRUE);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"get_total_length", "seek 99"}));

  MemoryPlugin input("input 1.3");
  input.total_length = 10;
  EXPECT_EQ(zvGetPluginTotalLength(input.handle()), 10);
  EXPECT_EQ(zvSeekPlugin(input.handle(), 3), ZV_TRUE);
  EXPECT_EQ(input.calls, (std::vector<std::string>{"get_total_length", "seek 3"}));
  // An input record with empty slots fails quietly, with -1 for the length and ZV_FALSE for the
  // seek.
  input.rec.input.get_total_length = nullptr;
  input.rec.input.seek = nullptr;
  EXPECT_EQ(zvGetPluginTotalLength(input.handle()), -1);
  EXPECT_EQ(zvSeekPlugin(input.handle(), 3), ZV_FALSE);
}

TEST(ReaderSlotsTest, OutputPluginsHaveNoReaderSlots) {
  MemoryPlugin plugin("output 1.3");
  TraceCapture traces(100);
  EXPECT_EQ(zvGetPluginTotalLength(plugin.handle()), -1);
  EXPECT_EQ(zvSeekPlugin(plugin.handle(), 1), ZV_FALSE);
  EXPECT_TRUE(plugin.calls.empty());
  EXPECT_EQ(zvGetPluginTotalLength(nullptr), -1);
  EXPECT_EQ(zvSeekPlugin(nullptr, 1), ZV_FALSE);
  EXPECT_EQ(zvWritePlugin(nullptr, "x", 1), -1);
  // None of them has an I/O check of its own.
  EXPECT_EQ(traces.text().find("zvIsIoPlugin"), std::string::npos);
}

TEST(CurrentPositionTest, AskedWithTheInstance) {
  MemoryPlugin plugin("output 1.3");
  EXPECT_EQ(zvGetPluginCurrentPosition(plugin.handle()), 12);
  plugin.rec.get_current_position = nullptr;
  EXPECT_EQ(zvGetPluginCurrentPosition(plugin.handle()), -1);
  EXPECT_EQ(zvGetPluginCurrentPosition(nullptr), -1);
}

// A writer asked for zero or fewer samples returns 0 before an instance is made. With a positive
// count, a NULL buffer or an empty write slot gives -1.
TEST(WritePluginTest, NoSamplesTouchNothingAndReadersCannotWrite) {
  MemoryPlugin plugin("output 1.3");
  const int16_t samples[2] = {1, 2};
  EXPECT_EQ(zvWritePlugin(plugin.handle(), samples, 0), 0);
  EXPECT_EQ(zvWritePlugin(plugin.handle(), samples, -4), 0);
  EXPECT_EQ(plugin.plugin.instance, nullptr);
  EXPECT_EQ(zvWritePlugin(plugin.handle(), nullptr, 2), -1);
  EXPECT_EQ(zvWritePlugin(plugin.handle(), samples, 2), 2);
  EXPECT_EQ(plugin.written<int16_t>(), (std::vector<int16_t>{1, 2}));
  plugin.rec.output.write = nullptr;
  EXPECT_EQ(zvWritePlugin(plugin.handle(), samples, 2), -1);

  MemoryPlugin input("input 1.3");
  // The kind is checked before the count: a reader gets -1 even for zero samples, where a writer
  // gets 0.
  EXPECT_EQ(zvWritePlugin(input.handle(), samples, 0), -1);
  EXPECT_EQ(zvWritePlugin(input.handle(), samples, 2), -1);
}

// --- Lazy instances ---

TEST(LazyInstanceTest, FirstQueryMakesTheInstanceOnce) {
  MemoryPlugin plugin("input 1.3");
  int samp_bit = 0;
  EXPECT_EQ(plugin.plugin.instance, nullptr);
  EXPECT_EQ(zvGetPluginSampleBit(plugin.handle(), &samp_bit), ZV_TRUE);
  EXPECT_NE(plugin.plugin.instance, nullptr);
  // A second, different query reuses the instance made by the first, so both the plugin's own
  // count and the host's stay at 1.
  EXPECT_EQ(zvGetPluginTotalLength(plugin.handle()), 0);
  EXPECT_EQ(plugin.instances_made, 1);
  EXPECT_EQ(plugin.host.num_instance, 1);
}

// When no instance can be had, each query gives the same failure value it gives for an empty slot,
// and no plugin entry is called.
TEST(LazyInstanceTest, RefusedInstanceFailsAsAMissingEntry) {
  MemoryPlugin plugin("rw 1.1");
  plugin.rec.file_type_list = kTypes;
  plugin.rec.file_filter_list = kShortFilters;
  plugin.host.num_instance = 1;  // another handle holds the single instance
  TraceCapture traces(10);
  int value = 0;
  const int16_t samples[1] = {0};
  EXPECT_EQ(zvGetPluginSampleBit(plugin.handle(), &value), ZV_FALSE);
  EXPECT_EQ(zvGetPluginDataSampleByte(plugin.handle(), &value), ZV_FALSE);
  EXPECT_EQ(zvSetPluginFileType(plugin.handle(), "wav"), ZV_FALSE);
  EXPECT_EQ(xzvGetPluginFileType(plugin.handle()), nullptr);
  // A refused instance gives NULL and not the "*" that stands in for an index without a filter,
  // because no index could be asked for.
  EXPECT_EQ(xzvGetPluginFileFilter(plugin.handle()), nullptr);
  EXPECT_EQ(zvGetPluginTotalLength(plugin.handle()), -1);
  EXPECT_EQ(zvSeekPlugin(plugin.handle(), 0), ZV_FALSE);
  EXPECT_EQ(zvGetPluginCurrentPosition(plugin.handle()), -1);
  EXPECT_EQ(zvWritePlugin(plugin.handle(), samples, 1), -1);
  EXPECT_EQ(plugin.instances_made, 0);
  EXPECT_TRUE(plugin.calls.empty());
  EXPECT_NE(traces.text().find("zvInitPluginInstance: not instantiatable\n"), std::string::npos);
  // Fields and lists need no instance.
  EXPECT_EQ(zvGetPluginFileTypeByIndex(plugin.handle(), 0), kTypes[0]);
  // The count was raised by hand with no instance behind it, so it is put back before the fixture
  // goes away.
  plugin.host.num_instance = 0;
}

// A plugin of another interface revision is no I/O plugin for any query.
class WrongRevisionTest : public PluginHostTest {};

TEST_F(WrongRevisionTest, EveryQueryFailsAndSaysNotIo) {
  zvPlugin* plugin = zvLoadPlugin(fixturePath("io_input12").c_str());
  ASSERT_NE(plugin, nullptr);
  // Opened after the plugin is loaded, so that the count of traces below covers the queries alone.
  TraceCapture traces(80);
  int value = 0;
  EXPECT_EQ(zvIsIoPlugin(plugin), ZV_FALSE);
  EXPECT_EQ(zvIsInputPlugin(plugin), ZV_FALSE);
  EXPECT_EQ(zvGetPluginDeviceType(plugin), -1);
  EXPECT_EQ(zvGetPluginFileTypeByIndex(plugin, 0), nullptr);
  EXPECT_EQ(zvGetPluginFileDescriptionByIndex(plugin, 0), nullptr);
  EXPECT_EQ(zvGetPluginSampleBit(plugin, &value), ZV_FALSE);
  EXPECT_EQ(zvGetPluginDataSampleByte(plugin, &value), ZV_FALSE);
  EXPECT_EQ(zvSetPluginFileType(plugin, "zvf"), ZV_FALSE);
  EXPECT_EQ(xzvGetPluginFileType(plugin), nullptr);
  EXPECT_EQ(xzvGetPluginFileDescription(plugin), nullptr);
  EXPECT_EQ(xzvGetPluginFileFilter(plugin), nullptr);
  EXPECT_EQ(zvGetPluginCurrentPosition(plugin), -1);
  EXPECT_EQ(zvGetPluginTotalLength(plugin), -1);
  EXPECT_EQ(zvSeekPlugin(plugin, 0), ZV_FALSE);
  const std::string text = traces.text();
  std::size_t checks = 0;
  for (std::size_t at = text.find("zvIsIoPlugin: not I/O plugin\n"); at != std::string::npos;
       at = text.find("zvIsIoPlugin: not I/O plugin\n", at + 1)) {
    ++checks;
  }
  // Fourteen queries are made and eleven of them trace the I/O check. The input check, the total
  // length and the seek test the kind another way and add no such line.
  EXPECT_EQ(checks, 11u);
  // Nothing reached the plugin, not even an instance.
  EXPECT_EQ(plugin->instance, nullptr);
  EXPECT_TRUE(zvFreePlugin(plugin));
}

TEST(WaveInfoTest, DefaultsAndNull) {
  zvWaveInfo info;
  // Fills the struct with a nonzero pattern first, so a field that zvInitWaveInfo left alone would
  // show up as a wrong value and not pass as a zero.
  std::memset(&info, 0x5a, sizeof info);
  EXPECT_EQ(zvInitWaveInfo(&info), ZV_TRUE);
  EXPECT_STREQ(info.file_type, "");
  EXPECT_STREQ(info.file_desc, "");
  EXPECT_STREQ(info.file_filter, "");
  EXPECT_EQ(info.buffer_size, 0);
  EXPECT_EQ(info.samp_bit, 16);
  EXPECT_EQ(info.num_channel, 1);
  EXPECT_EQ(info.samp_freq, 8000.0);
  EXPECT_EQ(info.length, 0);
  EXPECT_EQ(zvInitWaveInfo(nullptr), ZV_FALSE);
}

}  // namespace
