// How the file writers are chosen and what they refuse: the host's error
// codes for a type, width, channel count or rate a format cannot take.
#include <gtest/gtest.h>

#include <string>

#include "plugin/plugin.h"

#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

// One open that must be refused. In each row the format asks for a type, width, channel count or
// rate that the chosen writer turns down, and error holds the code expected back.
struct RefusalCase {
  std::string name;
  // Empty leaves the choice of writer to the host, which goes by file_name.
  std::string plugin;
  std::string file_name;
  // Empty leaves the type to the extension of file_name.
  std::string file_type;
  int samp_bit;
  int num_channel;
  double samp_freq;
  int error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase; failures then show the case name instead of raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class WriterRefusals : public ShippedTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WriterRefusals, GiveTheHostsErrorCode) {
  const RefusalCase& c = GetParam();
  // No samples are needed, because the refusal has to come from the open itself, before anything
  // is written.
  const Sound sound{c.samp_bit, c.num_channel, c.samp_freq, {}};
  const std::string file = path(c.file_name);
  const OpenResult opened =
      openThroughHost(c.plugin, file, "w", ZV_PLUGIN_DEVICE_FILE, formatOf(sound, c.file_type));
  EXPECT_EQ(opened.plugin, nullptr);
  EXPECT_EQ(opened.error, c.error);
  // A refused open must not leave an empty or partial file behind.
  EXPECT_FALSE(fs::exists(file));
}

// Several refusals are reached both ways: 32-bit FLAC fails with type "flac" and with only the
// name x.flac. A usable extension does not rescue an unknown type, as x.wav with "aiff" shows. The
// names become test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Formats, WriterRefusals,
    ::testing::Values(
        RefusalCase{"FlacAt32BitsAskedFor", "output_sndfile", "x.flac", "flac", 32, 2, 44100.0,
                    ZV_PLUGIN_ERROR_SAMP_BIT},
        RefusalCase{"FlacAt32BitsByName", "output_sndfile", "x.flac", "", 32, 2, 44100.0,
                    ZV_PLUGIN_ERROR_SAMP_BIT},
        RefusalCase{"FlacAtDoubles", "", "x.flac", "", 64, 1, 44100.0, ZV_PLUGIN_ERROR_SAMP_BIT},
        RefusalCase{"UnknownTypeOnWav", "output_wav", "x.wav", "aiff", 16, 2, 44100.0,
                    ZV_PLUGIN_ERROR_FILE_TYPE},
        RefusalCase{"UnknownTypeOnSndfile", "output_sndfile", "x.aiff", "wave", 16, 2, 44100.0,
                    ZV_PLUGIN_ERROR_FILE_TYPE},
        RefusalCase{"NameOfNoType", "output_sndfile", "x.xyz", "", 16, 2, 44100.0,
                    ZV_PLUGIN_ERROR_FILE_TYPE},
        RefusalCase{"Mp3InThreeChannels", "output_sndfile", "x.mp3", "", 16, 3, 44100.0,
                    ZV_PLUGIN_ERROR_NUM_CHANNEL},
        RefusalCase{"OpusAtCdRate", "output_sndfile", "x.opus", "opus", 16, 2, 44100.0,
                    ZV_PLUGIN_ERROR_SAMP_FREQ},
        RefusalCase{"OpusAtCdRateByName", "output_sndfile", "x.opus", "", 16, 2, 44100.0,
                    ZV_PLUGIN_ERROR_SAMP_FREQ},
        RefusalCase{"WidthNoFileHas", "output_wav", "x.wav", "", 12, 1, 8000.0,
                    ZV_PLUGIN_ERROR_SAMP_BIT},
        RefusalCase{"NoChannels", "output_wav", "x.wav", "", 16, 2000, 8000.0,
                    ZV_PLUGIN_ERROR_NUM_CHANNEL},
        RefusalCase{"RateBelowOneHertz", "output_wav", "x.wav", "", 16, 1, 0.5,
                    ZV_PLUGIN_ERROR_SAMP_FREQ}),
    [](const auto& info) { return info.param.name; });

// With no writer named, the output file's name chooses the writer and, in
// it, the type; "-OF" chooses the type by name or description.
struct ChoiceCase {
  std::string name;
  std::string plugin;
  std::string file_name;
  std::string file_type;
  // The short type name the open must report, even when the request was empty, a description or in
  // other letter case.
  std::string written_type;
  // Compared with the first four bytes of the file, so it must be exactly four characters long.
  std::string magic;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class WriterChoice : public ShippedTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(WriterChoice, WritesTheTypeChosen) {
  const ChoiceCase& c = GetParam();
  const std::string file = path(c.file_name);
  // The 200 samples made here must match the count handed to the write below.
  const Sound sound = exactSound(16, 1, 48000.0, 200);
  OpenResult opened = openThroughHost(c.plugin, file, "w", ZV_PLUGIN_DEVICE_FILE,
                                      formatOf(sound, c.file_type));
  // Fatal on failure, since the steps below use the opened plugin. Success is 1, not 0.
  ASSERT_EQ(opened.error, 1);
  EXPECT_EQ(std::string(opened.wave.file_type), c.written_type);
  EXPECT_EQ(zvWritePluginDoubleWeighted(opened.plugin, sound.samples.data(), 200, 1.0), 200);
  // The file is read only after the close, when everything buffered has reached it.
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  // "wav" and "wavex" both begin with RIFF, so only the file_type check above tells them apart.
  EXPECT_EQ(fsfixtures::readFile(file).substr(0, 4), c.magic);
}

// Matching ignores letter case: a.WAV gives "wav" and "WAVEX" gives "wavex". An explicit type
// beats the extension, so a.aiff with "caf" becomes a CAF file, while output_wav falls back to
// "wav" for a.out.
INSTANTIATE_TEST_SUITE_P(
    Names, WriterChoice,
    ::testing::Values(ChoiceCase{"WavByName", "", "a.WAV", "", "wav", "RIFF"},
                      ChoiceCase{"Rf64ByName", "", "a.rf64", "", "rf64", "RF64"},
                      ChoiceCase{"AiffByName", "", "a.aif", "", "aiff", "FORM"},
                      ChoiceCase{"OggByName", "", "a.oga", "", "ogg", "OggS"},
                      ChoiceCase{"AuByName", "", "a.snd", "", "au", ".snd"},
                      ChoiceCase{"TypeOverName", "output_sndfile", "a.aiff", "caf", "caf", "caff"},
                      ChoiceCase{"TypeByDescription", "output_sndfile", "a.out", "OGG vorbis",
                                 "ogg", "OggS"},
                      ChoiceCase{"WavWhateverTheName", "output_wav", "a.out", "", "wav", "RIFF"},
                      ChoiceCase{"WavexAskedFor", "output_wav", "a.wav", "WAVEX", "wavex", "RIFF"}),
    [](const auto& info) { return info.param.name; });

// "-OF" reaches a writer in the 32 bytes of file_type: every type can be
// asked for by its name and by its description.
TEST_F(ShippedTest, EveryWriterTypeCanBeAskedForByNameAndDescription) {
  for (const std::string plugin : {"output_wav", "output_sndfile"}) {
    // Loaded here only to list its types; each open below names the writer again for itself.
    zvPlugin* writer = zvLoadPlugin(plugin.c_str());
    ASSERT_NE(writer, nullptr);
    // The type list has no count: the index rises from 0 until a null name ends it.
    for (int i = 0; const char* name = zvGetPluginFileTypeByIndex(writer, i); ++i) {
      const char* description = zvGetPluginFileDescriptionByIndex(writer, i);
      // Must hold before the next line, as building a std::string from null is undefined.
      ASSERT_NE(description, nullptr);
      for (const std::string& asked : {std::string(name), std::string(description)}) {
        // Opus takes only its own rates; every type takes 48000 Hz.
        const Sound sound{16, 1, 48000.0, {}};
        // The name "asked" has no extension, so only file_type can decide the type.
        OpenResult opened = openThroughHost(plugin, path("asked"), "w", ZV_PLUGIN_DEVICE_FILE,
                                            formatOf(sound, asked));
        EXPECT_EQ(opened.error, 1) << plugin << ": " << asked;
        // A description must resolve to the short name at the same index, so two types of one
        // writer cannot share a description.
        EXPECT_STREQ(opened.wave.file_type, name) << plugin << ": " << asked;
        if (opened.plugin != nullptr) zvCloseFilePlugin(opened.plugin);
      }
    }
    // Released after the loop because name is still compared inside it.
    zvFreePlugin(writer);
  }
}

// With no writer named, the search itself fails, hence NOT_FOUND; the same extension given to
// output_sndfile yields the FILE_TYPE error instead.
TEST_F(ShippedTest, NoWriterTakesANameOfNoType) {
  const Sound sound = exactSound(16, 1, 8000.0, 10);
  const OpenResult opened =
      openThroughHost("", path("a.xyz"), "w", ZV_PLUGIN_DEVICE_FILE, formatOf(sound));
  EXPECT_EQ(opened.error, ZV_PLUGIN_ERROR_NOT_FOUND);
}

// Writing asks nothing of libsndfile that the file cannot hold: an 8-bit
// writer clips the host's 128 for +1.0 to the largest 8-bit value, and a
// 24-bit writer keeps to 24 bits whatever int32_t it is handed.
TEST_F(ShippedTest, WritersClipToTheirWidth) {
  for (const int samp_bit : {8, 24}) {
    const std::string file = path("clip" + std::to_string(samp_bit) + ".wav");
    Sound sound{samp_bit, 1, 8000.0, {1.0, -1.0, 0.0}};
    ASSERT_EQ(writeSound("output_wav", file, sound), 1);
    const ReadBack back = readSound(file);
    // The largest value of the width on full scale: 127/128 = 0.9921875 for 8 bits,
    // 8388607/8388608 for 24. Negative full scale is representable, so -1.0 comes back unchanged.
    const double top = (scaleOf(samp_bit) - 1.0) / scaleOf(samp_bit);
    // Exact comparison is sound here, since these fractions have power-of-two denominators and fit
    // a double without rounding.
    EXPECT_EQ(back.sound.samples, (std::vector<double>{top, -1.0, 0.0})) << samp_bit;
  }
}

}  // namespace
}  // namespace shipped
