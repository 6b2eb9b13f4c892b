// input_sndfile's own reader of plain WAV files against libsndfile on the
// same files: the format, the length, every sample, the tags and reads
// after seeks must be libsndfile's. Files it does not take whole are left
// to libsndfile, and the plugin still reads them.
#include "plugins/input_sndfile/wavreader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/shipped/shippedhost.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/riffchunks.h"
#include "zv/sampledata.h"

namespace shipped {
namespace {

using namespace riffchunks;

// Both readers are asked for these in this order, so their lists of tags can be compared place by
// place.
constexpr std::array<int, 9> kStrings = {SF_STR_TITLE,   SF_STR_ARTIST,    SF_STR_ALBUM,
                                         SF_STR_GENRE,   SF_STR_DATE,      SF_STR_COMMENT,
                                         SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_TRACKNUMBER};

// Bytes a sample takes in the file. The default covers the 4-byte types, PCM_32 and FLOAT. The
// mask drops the container, so WAV, WAVEX and RF64 give the same answer.
int bytesOf(int sf_format) {
  switch (sf_format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 4;
  }
}

bool isFloat(int sf_format) {
  const int subtype = sf_format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// What a reader saw of a file: samples on their own scale.
struct Seen {
  int sf_format = 0;
  int channels = 0;
  int samplerate = 0;
  std::int64_t frames = 0;
  // Interleaved. Integer formats keep their whole numbers, such as -32768 to 32767 for 16 bits,
  // which a double holds exactly, so the two readers can be compared with ==.
  std::vector<double> samples;
  std::vector<std::string> tags;  // "-" for an absent one
  // One entry for each of seekTargets, in its order.
  std::vector<std::vector<double>> after_seeks;
};

// The frames a seek goes to in a file of frames.
std::vector<std::int64_t> seekTargets(std::int64_t frames) {
  // The order goes back and forth and takes in the end itself, where nothing is left to read: 200
  // frames give 100, 0, 199, 1, 200 and 66.
  return {frames / 2, 0, frames - 1, 1, frames, frames / 3};
}

// Short reads are part of the check: from the last frame only one of the five is there.
constexpr int kSeekFrames = 5;

// --- libsndfile's reading ---------------------------------------------------------------

std::vector<double> sndfileRead(SNDFILE* file, const SF_INFO& info, std::int64_t frames) {
  const std::size_t count = static_cast<std::size_t>(frames * info.channels);
  std::vector<double> values;
  if (isFloat(info.format)) {
    // Sized for the request, then cut to what was read, so a read near the end gives fewer values
    // and not trailing zeros.
    values.resize(count);
    values.resize(static_cast<std::size_t>(sf_read_double(file, values.data(), static_cast<sf_count_t>(count))));
    return values;
  }
  std::vector<int> wide(count);
  wide.resize(static_cast<std::size_t>(sf_read_int(file, wide.data(), static_cast<sf_count_t>(count))));
  // sf_read_int puts a sample in the top bits of an int whatever its width, and shifting down
  // restores the file's own scale: 16 bits shift by 16, so 0x12340000 gives 0x1234, and 32 bits
  // shift by 0. 8-bit samples come out signed, from -128 to 127.
  const int shift = 32 - 8 * bytesOf(info.format);
  for (const int value : wide) values.push_back(value >> shift);
  return values;
}

// Takes the same steps as byOwnReader: all samples from the start, the tags, then the seeks. A
// file that does not open fails the test and gives an empty Seen.
Seen bySndfile(const std::string& path) {
  Seen seen;
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  if (file == nullptr) return seen;
  seen = {info.format, info.channels, info.samplerate, info.frames, {}, {}, {}};
  seen.samples = sndfileRead(file.get(), info, info.frames);
  for (const int str : kStrings) {
    const char* text = sf_get_string(file.get(), str);
    seen.tags.push_back(text != nullptr ? text : "-");
  }
  for (const std::int64_t frame : seekTargets(info.frames)) {
    EXPECT_EQ(sf_seek(file.get(), frame, SEEK_SET), frame);
    seen.after_seeks.push_back(sndfileRead(file.get(), info, kSeekFrames));
  }
  return seen;
}

// --- The plugin's own reading -------------------------------------------------------------

// Odd-sized blocks by default, so that no block lines up with the file's
// or the reader's buffer.
std::vector<double> ownRead(zvsndin::WavFile& file, std::int64_t frames,
                            std::int64_t block_frames = 997) {
  const zvsndin::WavFormat& format = zvsndin::wavFormat(file);
  const int bytes = bytesOf(format.sf_format);
  // readWav counts samples, not frames, hence the channels here and in left: 997 frames of six
  // channels make 5982.
  const std::int64_t block = block_frames * format.channels;
  // 8 bytes hold the widest sample readWav hands out, a double.
  std::vector<unsigned char> data(static_cast<std::size_t>(block) * 8);
  std::vector<double> values;
  for (std::int64_t left = frames * format.channels; left > 0;) {
    // The smaller of the two keeps the last block from running past the frames asked for, which
    // the five-frame reads after a seek depend on.
    const std::int64_t got = zvsndin::readWav(file, data.data(), std::min(block, left));
    // A negative count is a failure and fails the test; 0 only ends the loop, and the caller sees
    // a shorter result.
    EXPECT_GE(got, 0);
    if (got <= 0) break;
    for (std::int64_t i = 0; i < got; ++i) {
      const unsigned char* at = data.data();
      // The type readWav delivers depends on the format: float and double files both come as
      // double, 8 and 16 bits as int16, 24 and 32 bits as int32. The step through the buffer must
      // match, or neighbouring samples would be mixed.
      if (isFloat(format.sf_format)) {
        double value;
        std::memcpy(&value, at + i * 8, 8);
        values.push_back(value);
      } else if (bytes <= 2) {
        std::int16_t value;
        std::memcpy(&value, at + i * 2, 2);
        values.push_back(value);
      } else {
        std::int32_t value;
        std::memcpy(&value, at + i * 4, 4);
        values.push_back(value);
      }
    }
    left -= got;
  }
  return values;
}

Seen byOwnReader(const std::string& path) {
  Seen seen;
  std::unique_ptr<zvsndin::WavFile, void (*)(zvsndin::WavFile*)> file(zvsndin::openWav(path.c_str()),
                                                                      zvsndin::closeWav);
  // Null means the reader declined the file, so a test that comes through here also proves the
  // file was not left to libsndfile.
  EXPECT_NE(file, nullptr) << path << " is left to libsndfile";
  if (file == nullptr) return seen;
  const zvsndin::WavFormat format = zvsndin::wavFormat(*file);
  seen = {format.sf_format, format.channels, format.samplerate, format.frames, {}, {}, {}};
  seen.samples = ownRead(*file, format.frames);
  for (const int str : kStrings) {
    const char* text = zvsndin::wavTag(*file, str);
    seen.tags.push_back(text != nullptr ? text : "-");
  }
  for (const std::int64_t frame : seekTargets(format.frames)) {
    zvsndin::seekWav(*file, frame);
    // Checked before the read below moves the position on.
    EXPECT_EQ(zvsndin::wavPosition(*file), frame);
    seen.after_seeks.push_back(ownRead(*file, kSeekFrames));
  }
  // In one read, larger than the reader's buffer for the widest files.
  zvsndin::seekWav(*file, 0);
  EXPECT_TRUE(ownRead(*file, format.frames, format.frames) == seen.samples);
  return seen;
}

// Needs a file that both readers open. Values must match exactly, without tolerance. The samples
// are compared inside EXPECT_TRUE, so a mismatch reports the path and not thousands of values; the
// size check before it tells a short read from a wrong sample.
void expectSameAsSndfile(const std::string& path) {
  const Seen own = byOwnReader(path);
  const Seen reference = bySndfile(path);
  EXPECT_EQ(own.sf_format, reference.sf_format) << path;
  EXPECT_EQ(own.channels, reference.channels) << path;
  EXPECT_EQ(own.samplerate, reference.samplerate) << path;
  EXPECT_EQ(own.frames, reference.frames) << path;
  EXPECT_EQ(own.samples.size(), reference.samples.size()) << path;
  EXPECT_TRUE(own.samples == reference.samples) << path;
  EXPECT_EQ(own.tags, reference.tags) << path;
  EXPECT_TRUE(own.after_seeks == reference.after_seeks) << path;
}

// --- Files libsndfile writes ----------------------------------------------------------------

// Samples that reach both ends of the width and cross zero, in a
// pattern that tells the channels apart.
std::vector<double> pattern(int channels, int frames) {
  std::vector<double> values;
  for (int i = 0; i < frames * channels; ++i) {
    // The remainder jumps about in 0 to 2000, which becomes -1 to 1: i = 1 gives 1916, so x is
    // 0.916, or 0.5496 once scaled for the second channel of stereo. The int product holds up to
    // an i of about 271000.
    const double x = static_cast<double>((i * 7919) % 2001 - 1000) / 1000.0;
    // The channel factor runs from 0.5 to 1.0 over six channels; a seventh would pass full scale.
    // Where both 97 and 89 divide i, as at 0, the sample is 1.0.
    values.push_back(i % 97 == 0 ? 1.0 : i % 89 == 0 ? -1.0 : x * (0.5 + 0.1 * (i % channels)));
  }
  return values;
}

void writeWithSndfile(const std::string& path, int format, int channels, int frames,
                      bool tagged) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  if (tagged) {
    sf_set_string(file, SF_STR_TITLE, "A title");
    sf_set_string(file, SF_STR_ARTIST, "Somebody");
    sf_set_string(file, SF_STR_ALBUM, "Odd album");  // an odd length
    // UTF-8 beyond ASCII, which must come back byte for byte.
    sf_set_string(file, SF_STR_COMMENT, "caf\xc3\xa9 \xe2\x99\xaa");
    sf_set_string(file, SF_STR_TRACKNUMBER, "3/12");
  }
  const std::vector<double> values = pattern(channels, frames);
  EXPECT_EQ(sf_write_double(file, values.data(), static_cast<sf_count_t>(values.size())),
            static_cast<sf_count_t>(values.size()));
  // Closing completes the file, so its result counts as much as that of the write.
  EXPECT_EQ(sf_close(file), 0);
}

// Adds only a suite name; the directory of its own and the plugin search list come from
// ShippedTest.
class WavReaderTest : public ShippedTest {};

TEST_F(WavReaderTest, EveryWidthChannelCountAndContainerReadsAsLibsndfileReadsIt) {
  const int subtypes[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                          SF_FORMAT_PCM_32, SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE};
  for (const int major : {SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64}) {
    for (const int subtype : subtypes) {
      for (const int channels : {1, 2, 6}) {
        const std::string file = path("w" + std::to_string(major >> 16) + "_" +
                                      std::to_string(subtype) + "_" + std::to_string(channels) +
                                      ".wav");
        // 3001 frames are three blocks of 997 and 10 more, and in 8-bit mono an odd number of data
        // bytes. Only the stereo files get tags, so absent ones are compared too.
        writeWithSndfile(file, major | subtype, channels, 3001, channels == 2);
        SCOPED_TRACE(file);
        expectSameAsSndfile(file);
      }
    }
  }
}

// --- Files made chunk by chunk ----------------------------------------------------------------

std::string le32(std::uint32_t value) {
  std::string bytes;
  // Low byte first: 200 gives C8 00 00 00. The zero bytes stay, as a std::string keeps its length.
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

// 16-bit stereo at 8000 Hz.
std::string stereo16Format() { return chunk("fmt ", le16({1, 2, 8000, 0, 32000, 0, 4, 16})); }

std::vector<std::int16_t> ramp(int count) {
  std::vector<std::int16_t> values;
  // Wraps round past the 16-bit range: i = 148 gives 32988, stored as -32548. As 331 is odd, no
  // value repeats within 65536 samples, so a read from the wrong place shows.
  for (int i = 0; i < count; ++i) values.push_back(static_cast<std::int16_t>(i * 331 - 16000));
  return values;
}

// items are whole chunks, each with its own header and padding.
std::string info(const std::string& items) { return chunk("LIST", "INFO" + items); }

struct LayoutCase {
  const char* name;
  std::string bytes;
};

TEST_F(WavReaderTest, ChunkLayoutsAndCutDataReadAsLibsndfileReadsThem) {
  const std::string fmt = stereo16Format();
  // 400 samples are 200 stereo frames, 800 bytes.
  const std::string data = data16(ramp(400));
  // The explicit lengths keep the NULs in the strings, the one in the middle of the comment too,
  // where both readers must end the text alike.
  const std::string tags = info(chunk("INAM", std::string("Title\0", 6)) +
                                chunk("IART", "Odd") +  // no NUL, padded
                                chunk("ICMT", std::string("two\0words\0", 10)) +
                                chunk("IENG", "Someone") +  // passed over
                                chunk("ITRK", std::string("7\0", 2)));
  const std::string samples = le16(ramp(400));
  // partial_frame has 799 data bytes: 199 frames of 4 and 3 bytes over. cut_data and overlong_data
  // claim 1600 and 5000 bytes where 800 are there, so a reader has to weigh the claim against what
  // the file holds.
  const LayoutCase cases[] = {
      {"plain", riffWave(fmt + data)},
      {"tags_after_data", riffWave(fmt + data + tags)},
      {"tags_before_fmt", riffWave(tags + fmt + data)},
      {"tags_between", riffWave(fmt + tags + data)},
      {"fact_and_junk", riffWave(chunk("JUNK", std::string(28, '\0')) + fmt +
                                 chunk("fact", le32(200)) + data)},
      {"fmt_of_18_bytes", riffWave(chunk("fmt ", le16({1, 2, 8000, 0, 32000, 0, 4, 16, 0})) + data)},
      // A data chunk of part of a frame more than whole ones.
      {"partial_frame", riffWave(fmt + chunk("data", samples.substr(0, 798) + "\x01"))},
      // Claims more than the file holds, the RIFF size with it.
      {"cut_data", chunk("RIFF", 4 + 24 + 8 + 1600, "WAVE" + fmt + chunk("data", 1600, samples.substr(0, 1000)))},
      // Only the data chunk claims more.
      {"overlong_data", riffWave(fmt + chunk("data", 5000, samples))},
  };
  for (const LayoutCase& c : cases) {
    const std::string file = path(std::string(c.name) + ".wav");
    fsfixtures::writeFile(file, c.bytes);
    SCOPED_TRACE(c.name);
    expectSameAsSndfile(file);
  }
}

// openWav must decline each file, and then the plugin, asked for by name, must open it just when
// libsndfile does. damaged_list is the exception: the plugin has to open that one whatever
// libsndfile says.
TEST_F(WavReaderTest, WhatTheReaderDoesNotTakeWholeIsLibsndfilesAndStillRead) {
  const std::string fmt = stereo16Format();
  const std::string data = data16(ramp(400));
  const LayoutCase cases[] = {
      {"unknown_chunk", riffWave(fmt + chunk("bext", std::string(602, '\0')) + data)},
      {"other_list", riffWave(fmt + chunk("LIST", "adtl" + chunk("labl", le32(1) + "x")) + data)},
      {"unknown_info_item", riffWave(fmt + info(chunk("IXYZ", "Someone")) + data)},
      {"repeated_info_item", riffWave(fmt + info(chunk("INAM", "One") + chunk("INAM", "Two")) + data)},
      {"twelve_bits", riffWave(chunk("fmt ", le16({1, 2, 8000, 0, 32000, 0, 4, 12})) + data)},
      {"adpcm", riffWave(chunk("fmt ", le16({2, 2, 8000, 0, 32000, 0, 4, 16})) + data)},
      {"trailing_bytes", riffWave(fmt + data) + "xyz"},
      {"data_before_fmt", riffWave(data + fmt)},
      {"damaged_list", riffWave(fmt + data + damagedList("INFO", 0xFFFFFFF4u))},
  };
  for (const LayoutCase& c : cases) {
    const std::string file = path(std::string(c.name) + ".wav");
    fsfixtures::writeFile(file, c.bytes);
    EXPECT_EQ(zvsndin::openWav(file.c_str()), nullptr) << c.name;
    SF_INFO info{};
    // Opened only to learn whether libsndfile takes the file and how many frames it finds; info
    // keeps the count after the close.
    SNDFILE* reference = sf_open(file.c_str(), SFM_READ, &info);
    if (reference != nullptr) sf_close(reference);
    const ReadBack back = readSound(file, "input_sndfile");
    EXPECT_EQ(back.error == 1, reference != nullptr || std::string(c.name) == "damaged_list") << c.name;
    if (reference != nullptr) {
      EXPECT_EQ(back.sound.frames(), info.frames) << c.name;
    }
  }
}

// output_wav's own files, with every tag it writes.
TEST_F(WavReaderTest, OutputWavFilesWithTagsReadAsLibsndfileReadsThem) {
  Sound sound;
  sound.num_channel = 2;
  sound.samples = pattern(2, 1500);
  zvSongInfo song{};
  std::snprintf(song.title, sizeof song.title, "%s", "Night");
  std::snprintf(song.artist, sizeof song.artist, "%s", "Band");
  std::snprintf(song.software, sizeof song.software, "%s", "wavry");
  song.track = 4;
  song.info_mask = ZV_SONG_INFO_TITLE | ZV_SONG_INFO_ARTIST | ZV_SONG_INFO_SOFTWARE |
                   ZV_SONG_INFO_TRACK;
  // For stereo these widths bring in the plain header at 8 and 16 bits, the extensible one at 24
  // and 32, and the float one with its fact chunk, so the reader has to take all three.
  for (const int bits : {8, 16, 24, 32, ZV_SAMP_BIT_FLOAT, ZV_SAMP_BIT_DOUBLE}) {
    sound.samp_bit = bits;
    const std::string file = path("out" + std::to_string(bits) + ".wav");
    // writeSound has closed the file when it returns, and the header's sizes are final only then.
    ASSERT_EQ(writeSound("output_wav", file, sound, "", &song), 1);
    SCOPED_TRACE(file);
    expectSameAsSndfile(file);
  }
}

// The WAV files of another common writer: ffmpeg's, with its software tag.
TEST_F(WavReaderTest, FfmpegWavFilesReadAsLibsndfileReadsThem) {
  // The rf64 option gives even this short file an RF64 header: 0.2 s at 8000 Hz is 1600 frames.
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"s16_tagged.wav", "-ac 2 -c:a pcm_s16le -metadata title=Dawn -metadata track=5"},
      {"u8_6ch.wav", "-ac 6 -c:a pcm_u8"},
      {"s24_rf64.wav", "-ac 2 -c:a pcm_s24le -rf64 always"},
      {"f32.wav", "-ac 1 -c:a pcm_f32le"},
      {"f64_6ch.wav", "-ac 6 -c:a pcm_f64le"},
  };
  for (const auto& c : cases) {
    const std::string file = path(c.name);
    const std::string command = std::string(FFMPEG_PROGRAM) +
                                " -nostdin -v error -y -f lavfi -i sine=f=440:d=0.2:r=8000 " +
                                c.options + " '" + file + "'";
    // A failed ffmpeg run ends the test here, since there would be no sound file to compare.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    SCOPED_TRACE(c.name);
    expectSameAsSndfile(file);
  }
}

}  // namespace
}  // namespace shipped
