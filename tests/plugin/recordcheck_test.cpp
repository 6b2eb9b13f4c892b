// What a record must hold before the host takes it into use: host_data the
// host's own, texts and lists that end, and the entries of its kind.
#include <ostream>
#include <string>
#include <vector>

#include "plugin/load.h"
#include "plugin/loaderror.h"
#include "tests/support/pluginfixtures.h"
#include "zv/pluginio.h"

namespace {

// Checks which plugin records the host accepts. Each case starts from a complete record of its
// type, damages one thing through its spoil function and hands the record to checkPluginRecord,
// then compares the verdict and the stored error. The stub functions exist to fill the entries
// with something other than null. The last test takes a real library through zvLoadPlugin to see
// that a refusal also leaves no entry in the registry and closes the library.
int sampBit(void*, int*) { return ZV_TRUE; }
int open(void*, const char*, const char*) { return 1; }
int transfer(void*, void*, int) { return 0; }
int write(void*, const void*, int) { return 0; }
void* initInstance(const char*) { return nullptr; }
int freeInstance(void*) { return ZV_TRUE; }

// A record of type with every entry a kind can need.
zvIoPluginRec completeRecord(const char* type) {
  // Value-initialized, so texts and lists not set below are null; the Complete cases show that a
  // record may leave them out.
  zvIoPluginRec io{};
  io.head.plugin_type = type;
  io.head.init_instance = initInstance;
  io.head.free_instance = freeInstance;
  io.open = open;
  io.get_samp_bit = sampBit;
  // Made into a std::string so that the characters are compared; two char pointers would be
  // compared by address.
  if (std::string(type) == ZV_PLUGIN_TYPE_RW) {
    io.rw.read = transfer;
    io.rw.write = write;
  } else if (std::string(type) == ZV_PLUGIN_TYPE_OUTPUT) {
    io.output.write = write;
  } else {
    // Types other than rw and output end up here, so a "fixture 1.0" record gets a read entry too.
    io.input.read = transfer;
  }
  return io;
}

struct RecordCase {
  const char* name;
  const char* type;
  // A plain function pointer, so the lambdas below cannot capture anything. What they point the
  // record to must be static or at namespace scope.
  void (*spoil)(zvIoPluginRec&);
  // Must appear in the refusal's detail; empty when the record is taken.
  std::string detail;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordCheckTest : public PluginHostTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordCheckTest, RecordIsTakenOrRefusedWithTheFieldNamed) {
  const RecordCase& c = GetParam();
  // Built afresh for each case, so damage done by one spoil function cannot reach the next.
  zvIoPluginRec io = completeRecord(c.type);
  c.spoil(io);
  // The check is called directly and not through zvLoadPlugin, so an error left by an earlier call
  // is cleared by hand. Otherwise the ZV_LOAD_OK expected for a taken record could fail for a
  // reason from elsewhere.
  clearPluginLoadError();
  // The check is handed just the head; the type found there decides which io entries are required.
  const bool taken = checkPluginRecord(&io.head);
  EXPECT_EQ(taken, c.detail.empty());
  if (taken) {
    EXPECT_EQ(zvGetPluginLoadError(), ZV_LOAD_OK);
    return;
  }
  // The refusals here share one code, so the detail is what tells which field was at fault.
  EXPECT_EQ(zvGetPluginLoadError(), ZV_LOAD_BAD_RECORD);
  EXPECT_NE(std::string(zvGetPluginLoadErrorDetail()).find(c.detail), std::string::npos)
      << zvGetPluginLoadErrorDetail();
}

const char* const kEndless[] = {"never", "ends"};  // read past its end only by a faulty host
// The result holds one element more than entries, because the closing NULL comes on top.
std::vector<const char*> longList(std::size_t entries) {
  std::vector<const char*> list(entries, "t");
  list.push_back(nullptr);
  return list;
}
// The NULL sits at index 1024, just outside the 1024 entries the check reads, so this list is
// refused.
const std::vector<const char*> kLongList = longList(1024);
// The NULL sits at index 1023, the last of the 1024 entries read, so this is the longest list
// accepted.
const std::vector<const char*> kLongestList = longList(1023);
// The terminator is the 4097th byte, so none of the first 4096 ends the text. The string does end,
// which keeps the test itself within its memory.
const std::string kLongText(4096, 't');
// The list ends properly, so a refusal can come only from the text of its first entry.
const char* const kLongTextList[] = {kLongText.c_str(), nullptr};

INSTANTIATE_TEST_SUITE_P(
    Fields, RecordCheckTest,
    ::testing::Values(
        RecordCase{"CompleteInput", ZV_PLUGIN_TYPE_INPUT, [](zvIoPluginRec&) {}, ""},
        RecordCase{"CompleteOutput", ZV_PLUGIN_TYPE_OUTPUT, [](zvIoPluginRec&) {}, ""},
        RecordCase{"CompleteRw", ZV_PLUGIN_TYPE_RW, [](zvIoPluginRec&) {}, ""},
        // What no kind reads may be missing from a record of another kind.
        RecordCase{"OtherKindNeedsNoIoEntries", "fixture 1.0",
                   [](zvIoPluginRec& io) { io.open = nullptr; }, ""},
        RecordCase{"NoInstancesNoFreeInstance", "fixture 1.0",
                   [](zvIoPluginRec& io) {
                     // With both entries gone, a plugin of a kind the host does not know is taken
                     // as one without instances. Losing free_instance alone is refused, as what
                     // was made could not be freed.
                     io.head.init_instance = nullptr;
                     io.head.free_instance = nullptr;
                   },
                   ""},
        RecordCase{"NoType", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) { io.head.plugin_type = nullptr; }, "plugin_type is NULL"},
        RecordCase{"EndlessDescription", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) { io.head.description = kLongText.c_str(); },
                   "description does not end within 4096 bytes"},
        RecordCase{"FreeInstanceMissing", "fixture 1.0",
                   [](zvIoPluginRec& io) { io.head.free_instance = nullptr; },
                   "without free_instance"},
        RecordCase{"InitInstanceMissing", ZV_PLUGIN_TYPE_OUTPUT,
                   [](zvIoPluginRec& io) { io.head.init_instance = nullptr; },
                   "\"output 1.3\" without init_instance"},
        RecordCase{"OpenMissing", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) { io.open = nullptr; }, "without open"},
        RecordCase{"GetSampBitMissing", ZV_PLUGIN_TYPE_OUTPUT,
                   [](zvIoPluginRec& io) { io.get_samp_bit = nullptr; }, "without get_samp_bit"},
        RecordCase{"ReadMissing", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) { io.input.read = nullptr; }, "without read"},
        RecordCase{"WriteMissing", ZV_PLUGIN_TYPE_OUTPUT,
                   [](zvIoPluginRec& io) { io.output.write = nullptr; }, "without write"},
        RecordCase{"RwReadMissing", ZV_PLUGIN_TYPE_RW,
                   [](zvIoPluginRec& io) { io.rw.read = nullptr; }, "\"rw 1.1\" without read"},
        RecordCase{"RwWriteMissing", ZV_PLUGIN_TYPE_RW,
                   [](zvIoPluginRec& io) { io.rw.write = nullptr; }, "\"rw 1.1\" without write"},
        RecordCase{"TypeListAtItsBound", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) { io.file_type_list = kLongestList.data(); }, ""},
        RecordCase{"TypeListPastItsBound", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) { io.file_type_list = kLongList.data(); },
                   "file_type_list has no NULL within 1024 entries"},
        RecordCase{"FilterListPastItsBound", ZV_PLUGIN_TYPE_OUTPUT,
                   [](zvIoPluginRec& io) { io.file_filter_list = kLongList.data(); },
                   "file_filter_list has no NULL within 1024 entries"},
        RecordCase{"EndlessTypeName", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) { io.file_type_list = kLongTextList; },
                   "an entry of file_type_list does not end"},
        // Descriptions are read only at the indexes of the types.
        RecordCase{"DescriptionsReadPerType", ZV_PLUGIN_TYPE_INPUT,
                   [](zvIoPluginRec& io) {
                     // Static because the check reads the array after this function has returned.
                     static const char* const types[] = {"a", "b", nullptr};
                     io.file_type_list = types;
                     // Two types mean that descriptions 0 and 1 are read. A check that looked for
                     // a NULL of its own would run past the array at index 2.
                     io.file_desc_list = kEndless;
                   },
                   ""},
        RecordCase{"EndlessDescriptionOfAType", ZV_PLUGIN_TYPE_OUTPUT,
                   [](zvIoPluginRec& io) {
                     // A single type makes the check read description 0, which is the text without
                     // an end in its first 4096 bytes.
                     static const char* const types[] = {"a", nullptr};
                     io.file_type_list = types;
                     io.file_desc_list = kLongTextList;
                   },
                   "an entry of file_desc_list does not end"}),
    [](const auto& info) { return std::string(info.param.name); });

// host_data set by anyone but the host is refused before init runs, and the
// library is closed again.
TEST_F(PluginHostTest, HostDataSetOnArrivalIsRefusedBeforeInit) {
  EXPECT_EQ(zvLoadPlugin(fixturePath("hostdata").c_str()), nullptr);
  EXPECT_EQ(zvGetPluginLoadError(), ZV_LOAD_HOST_DATA_SET);
  // The registry may be absent or present with an empty list; either way the refused plugin has
  // left no record behind.
  EXPECT_EQ(currentPluginRegistry() != nullptr ? currentPluginRegistry()->rec_list : nullptr,
            nullptr);
  std::vector<std::string> lines = logLines();
  // With the load lines dropped, the unload must be all that remains. A line logged by any later
  // step, or a second unload, would break the comparison.
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("load "); });
  EXPECT_EQ(lines, std::vector<std::string>{"unload hostdata"});
}

}  // namespace
