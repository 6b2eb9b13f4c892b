// Each shipped plugin's record, field by field: the numbers and texts of its
// head, its type lists and exactly which entries it fills. The host decides
// from a NULL entry what a plugin cannot do, so a record that gained or lost
// one would change the programs without any call failing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plugin/plugin.h"
#include "pluginio/iorec.h"
#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

// A pointer-sized slot of the record, by its name in zvIoPluginRec.
struct Slot {
  // The field exactly as the macro was given it, such as "head.init"; the cases' entries are
  // compared with this text.
  const char* name;
  // Counted in bytes from the start of the whole record, also for a field nested in head or in the
  // kind's part.
  std::size_t offset;
};

// One spelling yields both the text and the offset, so a slot's name cannot drift from the place
// it is read from.
#define ZV_SLOT(field) Slot{#field, offsetof(zvIoPluginRec, field)}

// Every entry and reserved slot before the kind's own; host_data is the
// host's, and the texts and lists are compared on their own.
constexpr Slot kCommonSlots[] = {
    ZV_SLOT(head.reserved0),       ZV_SLOT(head.reserved1),      ZV_SLOT(head.init),
    ZV_SLOT(head.free),            ZV_SLOT(head.init_instance),  ZV_SLOT(head.free_instance),
    ZV_SLOT(head.get_options),     ZV_SLOT(head.set_options),    ZV_SLOT(is_supported),
    ZV_SLOT(set_file_type),        ZV_SLOT(get_file_type_index), ZV_SLOT(get_error_text),
    ZV_SLOT(set_song_info),        ZV_SLOT(get_song_info),       ZV_SLOT(get_source_samp_bit),
    ZV_SLOT(is_length_estimate),   ZV_SLOT(reserved208[0]),      ZV_SLOT(reserved208[1]),
    ZV_SLOT(set_buffer_size),      ZV_SLOT(get_buffer_size),     ZV_SLOT(reserved240[0]),
    ZV_SLOT(reserved240[1]),       ZV_SLOT(set_samp_bit),        ZV_SLOT(get_samp_bit),
    ZV_SLOT(set_num_channel),      ZV_SLOT(get_num_channel),     ZV_SLOT(set_samp_freq),
    ZV_SLOT(get_samp_freq),        ZV_SLOT(reserved304[0]),      ZV_SLOT(reserved304[1]),
    ZV_SLOT(open),                 ZV_SLOT(close),               ZV_SLOT(reserved336),
    ZV_SLOT(get_current_position), ZV_SLOT(reserved352[0]),      ZV_SLOT(reserved352[1]),
    ZV_SLOT(reserved352[2]),
};
// The slots from 376 on, named as the kind names them; a plugin defines the
// whole record, so the read-write tail is its own too and must stay NULL.
constexpr Slot kInputSlots[] = {
    ZV_SLOT(input.read), ZV_SLOT(input.seek), ZV_SLOT(input.get_total_length),
    ZV_SLOT(rw.read),    ZV_SLOT(rw.seek),    ZV_SLOT(rw.get_total_length),
};
// The same bytes have other names here than in the input list, so a record must be read with the
// list of its own kind. No case names output.reserved384, so a writer that fills it fails.
constexpr Slot kOutputSlots[] = {
    ZV_SLOT(output.write), ZV_SLOT(output.reserved384), ZV_SLOT(output.set_total_length),
    ZV_SLOT(rw.read),      ZV_SLOT(rw.seek),            ZV_SLOT(rw.get_total_length),
};

#undef ZV_SLOT

// The slots hold function pointers of many types, so the bytes are copied into one void pointer
// instead of being read through each type. This holds only for pointer-sized slots; a smaller
// field in the lists would pull in its neighbour's bytes.
bool filled(const zvIoPluginRec& rec, const Slot& slot) {
  void* word = nullptr;
  std::memcpy(&word, reinterpret_cast<const char*>(&rec) + slot.offset, sizeof word);
  return word != nullptr;
}

// The names of the slots that are not NULL, in record order.
std::vector<std::string> filledSlots(const zvIoPluginRec& rec, bool input) {
  // The common slots come first and the kind's own after them. The result is compared as a
  // sequence, so a case has to list its entries in this order too.
  std::vector<std::string> names;
  for (const Slot& slot : kCommonSlots) {
    if (filled(rec, slot)) names.push_back(slot.name);
  }
  // The span lets one loop walk either table.
  const std::span<const Slot> kind_slots = input ? std::span<const Slot>(kInputSlots)
                                                 : std::span<const Slot>(kOutputSlots);
  for (const Slot& slot : kind_slots) {
    if (filled(rec, slot)) names.push_back(slot.name);
  }
  return names;
}

// A NULL-terminated list; nullopt for a NULL list.
std::optional<std::vector<std::string>> listOf(const char* const* list) {
  // A missing list and an empty one stay different: output_audio has no filter list and gives
  // nullopt, while a list holding just its ending null gives a vector of no entries.
  if (list == nullptr) return std::nullopt;
  std::vector<std::string> entries;
  // The texts are copied, so the result does not depend on the plugin's memory.
  for (; *list != nullptr; ++list) entries.push_back(*list);
  return entries;
}

using List = std::optional<std::vector<std::string>>;

// What one shipped plugin's record must hold. The plugin's name serves three ends: loading it,
// printing the case and naming the test.
struct RecordCase {
  std::string plugin;
  std::string plugin_type;
  int device_type;
  unsigned plugin_flags;
  // Differs among plugins for the same job: the file readers have 2, 3 and 4, the file writers 0,
  // 1 and 2. output_audio can have 0 again because its device type is another.
  int priority;
  std::string description;
  // Written without its newline; the test adds one, so the plugin's first line must end here and
  // not merely start this way.
  std::string information_line;  // the first line of information
  // The three lists run in parallel: entry i of each speaks of the same type, as "rf64", "RF64
  // (EBU)" and "*.rf64" all stand third.
  List types;
  List descriptions;
  List filters;
  // Whether the lists are the whole lists, or what every libsndfile gives
  // at their start.
  bool whole_lists;
  // In record order, the common slots before the kind's own; a name out of place fails like a
  // missing one.
  std::vector<std::string> entries;
};

// GoogleTest finds this by argument lookup and prints the plugin's name for a failing case in
// place of the raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.plugin; }

// Must stay above kWriterEntries and kRecordCases, which copy it during static initialisation;
// within one file that runs from top to bottom. input_sndfile and input_ffmpeg fill just the three
// getters, so they spell them out.
const std::vector<std::string> kFormatEntries = {
    "set_samp_bit", "get_samp_bit", "set_num_channel", "get_num_channel", "set_samp_freq",
    "get_samp_freq"};

// Keeps the parts in the order given, which record order relies on: kWriterEntries becomes 7
// names, then the 6 format entries, then 5 more, 18 in all.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What output_wav and output_sndfile both fill.
const std::vector<std::string> kWriterEntries = joined({
    {"head.init_instance", "head.free_instance", "is_supported", "set_file_type",
     "get_file_type_index", "get_error_text", "set_song_info"},
    kFormatEntries,
    {"open", "close", "get_current_position", "output.write", "output.set_total_length"},
});

// A plugin's new entry, type or flag has to be entered here as well. Lists that are the same for
// every build are compared whole; input_sndfile's grow with the libsndfile in use, so it states
// just the first three.
const RecordCase kRecordCases[] = {
    {"input_raw", ZV_PLUGIN_TYPE_INPUT, ZV_PLUGIN_DEVICE_FILE, ZV_PLUGIN_THREAD_SAFE, 4,
     "Headerless PCM reader",
     "input_raw: reads headerless PCM, whose layout the command line gives.",
     List{{"raw"}}, List{{"Headerless PCM"}}, List{{"*.raw"}}, true,
     joined({{"head.init_instance", "head.free_instance", "head.get_options",
              "head.set_options", "is_supported", "set_file_type", "get_file_type_index",
              "get_error_text"},
             kFormatEntries,
             {"open", "close", "get_current_position", "input.read", "input.seek",
              "input.get_total_length"}})},
    {"input_sndfile", ZV_PLUGIN_TYPE_INPUT, ZV_PLUGIN_DEVICE_FILE, ZV_PLUGIN_THREAD_SAFE, 2,
     "Sound file reader for every format of libsndfile",
     "input_sndfile: reads sound files through libsndfile, recognised by content.",
     List{{"wav", "wavex", "rf64"}},
     List{{"WAV (Microsoft)", "WAV with WAVE_FORMAT_EXTENSIBLE", "RF64 (EBU)"}},
     List{{"*.wav", "*.wav", "*.rf64"}}, false,
     {"head.init_instance", "head.free_instance", "is_supported", "set_file_type",
      "get_file_type_index", "get_error_text", "get_song_info", "get_source_samp_bit",
      "is_length_estimate", "get_samp_bit", "get_num_channel", "get_samp_freq", "open", "close",
      "get_current_position", "input.read", "input.seek", "input.get_total_length"}},
    {"input_ffmpeg", ZV_PLUGIN_TYPE_INPUT, ZV_PLUGIN_DEVICE_FILE, ZV_PLUGIN_THREAD_SAFE, 3,
     "Sound reader for what libsndfile cannot read (FFmpeg)",
     "input_ffmpeg: reads what libsndfile cannot, through FFmpeg's libraries.",
     List{{"ffmpeg"}}, List{{"Formats of FFmpeg's libavformat"}}, List{{"*"}}, true,
     {"head.init_instance", "head.free_instance", "is_supported", "set_file_type",
      "get_file_type_index", "get_error_text", "get_song_info", "get_samp_bit",
      "get_num_channel", "get_samp_freq", "open", "close", "get_current_position", "input.read",
      "input.seek", "input.get_total_length"}},
    {"output_wav", ZV_PLUGIN_TYPE_OUTPUT, ZV_PLUGIN_DEVICE_FILE,
     ZV_PLUGIN_THREAD_SAFE | ZV_PLUGIN_FLOAT_DATA, 0,
     "WAV writer; WAVEX and RF64 through libsndfile",
     "output_wav: writes WAV files.", List{{"wav", "wavex", "rf64"}},
     List{{"WAV, RF64 past 4 GiB", "WAV with WAVE_FORMAT_EXTENSIBLE", "RF64 (EBU)"}},
     List{{"*.wav", "*.wav", "*.rf64"}}, true, kWriterEntries},
    {"output_sndfile", ZV_PLUGIN_TYPE_OUTPUT, ZV_PLUGIN_DEVICE_FILE,
     ZV_PLUGIN_THREAD_SAFE | ZV_PLUGIN_FLOAT_DATA, 1,
     "AIFF, FLAC, Ogg, Opus, MP3, CAF, AU and W64 writer (libsndfile)",
     "output_sndfile: writes sound files through libsndfile.",
     List{{"aiff", "flac", "ogg", "opus", "mp3", "caf", "au", "w64"}},
     List{{"AIFF (Apple/SGI)", "FLAC (lossless)", "Ogg Vorbis", "Ogg Opus",
           "MPEG-1 Audio Layer III", "CAF (Apple Core Audio File)", "AU (Sun/NeXT)",
           "W64 (SoundFoundry WAVE 64)"}},
     List{{"*.aiff", "*.flac", "*.ogg", "*.opus", "*.mp3", "*.caf", "*.au", "*.w64"}}, true,
     kWriterEntries},
    {"output_ffmpeg", ZV_PLUGIN_TYPE_OUTPUT, ZV_PLUGIN_DEVICE_FILE,
     ZV_PLUGIN_THREAD_SAFE | ZV_PLUGIN_FLOAT_DATA, 2,
     "AAC, ALAC, Opus, Vorbis and FLAC writer for M4A, WebM and Matroska (FFmpeg)",
     "output_ffmpeg: writes what libsndfile cannot, through FFmpeg's libraries.",
     List{{"m4a", "mp4", "alac", "aac", "webm", "webm-vorbis", "mka", "mka-flac"}},
     List{{"AAC in M4A", "AAC in MP4", "ALAC in M4A", "AAC (ADTS)", "Opus in WebM",
           "Vorbis in WebM", "Opus in Matroska", "FLAC in Matroska"}},
     List{{"*.m4a", "*.mp4", "*.m4a", "*.aac", "*.webm", "*.webm", "*.mka", "*.mka"}}, true,
     joined({{"head.init_instance", "head.free_instance", "head.get_options",
              "head.set_options", "is_supported", "set_file_type", "get_file_type_index",
              "get_error_text", "set_song_info"},
             kFormatEntries,
             {"open", "close", "get_current_position", "output.write"}})},
    {"output_audio", ZV_PLUGIN_TYPE_OUTPUT, ZV_PLUGIN_DEVICE_AUDIO,
     ZV_PLUGIN_THREAD_SAFE | ZV_PLUGIN_FLOAT_DATA, 0, "Audio device output (ALSA)",
     "output_audio: plays on an ALSA device.", List{{"audio"}}, List{{"ALSA audio device"}},
     std::nullopt, true,
     joined({{"head.init_instance", "head.free_instance", "head.get_options",
              "head.set_options", "set_file_type", "get_file_type_index", "get_error_text",
              "set_buffer_size", "get_buffer_size"},
             kFormatEntries,
             {"open", "close", "get_current_position", "output.write"}})},
};

// The ASSERT lines leave this helper alone, not the test that calls it, so one bad list does not
// hide the results of the others. The trace adds the field's name to each failure.
void expectList(const List& actual, const List& expected, bool whole, const char* field) {
  SCOPED_TRACE(field);
  // Has to stop here on a mismatch, as both lists are dereferenced below.
  ASSERT_EQ(actual.has_value(), expected.has_value());
  // Both are absent by now, so nothing is left to compare.
  if (!expected) return;
  if (whole) {
    EXPECT_EQ(*actual, *expected);
  } else {
    // Guards the range below: with two actual entries and three expected, begin() + 3 would run
    // past the end.
    ASSERT_GE(actual->size(), expected->size());
    EXPECT_EQ(std::vector<std::string>(actual->begin(), actual->begin() + expected->size()),
              *expected);
  }
}

// ShippedTest contributes the plugin search path, without which the plugins could not be loaded by
// bare name.
class ShippedRecords : public ShippedTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ShippedRecords, HoldExactlyWhatThePluginStates) {
  const RecordCase& c = GetParam();
  zvPlugin* plugin = zvLoadPlugin(c.plugin.c_str());
  // Stops the test, since the record is read through this pointer next.
  ASSERT_NE(plugin, nullptr);
  // A reference into the plugin's own record, not a copy, so every check has to come before
  // zvFreePlugin.
  const zvIoPluginRec& rec = *ioRec(plugin);

  // Made a string so that the characters are compared and not two addresses.
  EXPECT_EQ(std::string(rec.head.plugin_type), c.plugin_type);
  EXPECT_EQ(rec.head.version_id, 1000);
  EXPECT_EQ(rec.head.priority, c.priority);
  EXPECT_EQ(rec.head.plugin_flags, c.plugin_flags);
  EXPECT_EQ(rec.head.reserved2, 0u);
  EXPECT_EQ(std::string(rec.head.description), c.description);
  const std::string information = rec.head.information;
  EXPECT_TRUE(information.starts_with(c.information_line + "\n")) << information;
  EXPECT_TRUE(information.ends_with("\n")) << information;
  EXPECT_EQ(rec.device_type, c.device_type);
  EXPECT_EQ(rec.reserved116, 0);

  expectList(listOf(rec.file_type_list), c.types, c.whole_lists, "file_type_list");
  expectList(listOf(rec.file_desc_list), c.descriptions, c.whole_lists, "file_desc_list");
  expectList(listOf(rec.file_filter_list), c.filters, c.whole_lists, "file_filter_list");
  // A description for every type, however many libsndfile gives.
  const List descriptions = listOf(rec.file_desc_list);
  if (descriptions) {
    EXPECT_EQ(descriptions->size(), listOf(rec.file_type_list)->size());
  }

  // Picks the slot table for the kind's part of the record; the type was compared with the
  // record's own above.
  const bool input = c.plugin_type == ZV_PLUGIN_TYPE_INPUT;
  // Equality works in both directions: an entry the plugin gained fails as surely as one it lost.
  EXPECT_EQ(filledSlots(rec, input), c.entries);
  zvFreePlugin(plugin);
}

// While a file is open, its type's description says what the file is;
// once it is closed, the list is the types' own again.
TEST_F(ShippedTest, SndfileDescribesTheOpenFileAndThenItsTypeAgain) {
  const std::string file = path("open.aiff");
  ASSERT_EQ(writeSound("output_sndfile", file, exactSound(24, 2, 8000.0, 100)), 1);
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  // Goes through the host's open, since the description changes only while a file is open in the
  // plugin.
  OpenResult opened = openThroughHost("input_sndfile", file, "r", ZV_PLUGIN_DEVICE_FILE, wave);
  ASSERT_EQ(opened.error, 1);
  // The text belongs to the caller and is given back with xzvFree.
  char* described = xzvGetPluginFileDescription(opened.plugin);
  ASSERT_NE(described, nullptr);
  // The depth comes from the 24-bit sound written above, so this text describes the file and not
  // just its type.
  EXPECT_EQ(std::string(described), "AIFF, 24-bit PCM");
  xzvFree(described);
  // Has to come before the list is read again, because closing is what restores the type's own
  // description.
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  zvPlugin* plugin = zvLoadPlugin("input_sndfile");
  ASSERT_NE(plugin, nullptr);
  const List descriptions = listOf(ioRec(plugin)->file_desc_list);
  ASSERT_TRUE(descriptions.has_value());
  // Index 4 is the fifth type. The record case pins only wav, wavex and rf64 at 0 to 2, so this
  // line also fixes AIFF's place in the list.
  EXPECT_EQ((*descriptions)[4], "AIFF (Apple/SGI)");
  zvFreePlugin(plugin);
}

// The suffix is the bare plugin name, which must be unique and made of letters, digits and
// underscores to be a valid test name.
INSTANTIATE_TEST_SUITE_P(EveryPlugin, ShippedRecords, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return info.param.plugin; });

}  // namespace
}  // namespace shipped
