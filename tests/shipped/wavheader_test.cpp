// output_wav's own WAV header, byte by byte: each form at every offset,
// the sizes fixed at close, RF64 past 4 GiB, and a sparse file of more
// than 4 GiB that libsndfile and ffprobe read the length of. (sox reads it
// too, but through every byte of the data, which takes a minute.)
#include "plugins/output_wav/wavheader.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/fsfixtures.h"
#include "zv/sampledata.h"

namespace {

using zvwav::Header;

// Reads a little-endian number of up to eight bytes by going from the highest byte down, shifting
// what it has so far left each time: the bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100.
std::uint64_t le(const Header& header, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | header.bytes[at + i];
  return value;
}

// The length of four is given because a chunk id has no NUL after it; the space in "fmt " is part
// of the id and is compared too.
std::string id(const Header& header, std::size_t at) {
  return {reinterpret_cast<const char*>(header.bytes + at), 4};
}

// Tags left at their default have an empty mask, so the header gets no LIST chunk and the offsets
// the tests use stay fixed.
Header headerOf(int samp_bit, int num_channel, bool streaming = false,
                const zvSongInfo& tags = zvSongInfo{}) {
  Header header;
  zvwav::buildHeader({samp_bit, num_channel, 44100}, tags, streaming, &header);
  return header;
}

// --- The forms ------------------------------------------------------------------------

struct FormCase {
  // Becomes part of the test's name, so it must be unique and made of characters GoogleTest
  // accepts there.
  const char* name;
  int samp_bit;
  int num_channel;
  int format_tag;
  // Bits a sample takes in the file. It is kept apart from samp_bit because the floating point
  // codes are not themselves widths to compute with.
  int stored_bits;
  int format_size;  // the fmt chunk's size
  // True for floating point in both the plain and the extensible form, so it also picks the
  // subtype GUID expected below.
  bool fact;
  std::uint32_t channel_mask;  // extensible only
};

// The rows sit on both sides of each choice of form: integer samples keep tag 1 only at 8 or 16
// bits with one or two channels, and floating point keeps tag 3 up to two channels. A nonzero mask
// has one bit per channel, as in 0x63F with its eight bits for eight channels.
constexpr FormCase kFormCases[] = {
    {"Unsigned8Mono", 8, 1, 1, 8, 16, false, 0},
    {"Pcm16Stereo", 16, 2, 1, 16, 16, false, 0},
    {"Pcm24StereoIsExtensible", 24, 2, 0xFFFE, 24, 40, false, 0x3},
    {"Pcm32Mono", 32, 1, 0xFFFE, 32, 40, false, 0x4},
    {"Pcm16ThreeChannels", 16, 3, 0xFFFE, 16, 40, false, 0x7},
    {"Pcm24SixChannels", 24, 6, 0xFFFE, 24, 40, false, 0x3F},
    {"Pcm16EightChannels", 16, 8, 0xFFFE, 16, 40, false, 0x63F},
    {"Pcm16TwelveChannelsNameNoSpeakers", 16, 12, 0xFFFE, 16, 40, false, 0},
    {"FloatStereo", ZV_SAMP_BIT_FLOAT, 2, 3, 32, 18, true, 0},
    {"DoubleMono", ZV_SAMP_BIT_DOUBLE, 1, 3, 64, 18, true, 0},
    {"FloatSixChannelsIsExtensibleAndFivePointOne", ZV_SAMP_BIT_FLOAT, 6, 0xFFFE, 32, 40, true,
     0x3F},
    {"DoubleThreeChannelsIsExtensible", ZV_SAMP_BIT_DOUBLE, 3, 0xFFFE, 64, 40, true, 0x7},
};

class WavHeaderForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(WavHeaderForm, EveryFieldOfAnEmptyFile) {
  const FormCase& c = GetParam();
  const Header header = headerOf(c.samp_bit, c.num_channel);
  // Bytes in one frame: 24 bits in six channels give 3 * 6 = 18.
  const int block = c.stored_bits / 8 * c.num_channel;
  EXPECT_EQ(id(header, 0), "RIFF");
  // A RIFF size leaves out the eight bytes of its own id and size field.
  EXPECT_EQ(le(header, 4, 4), header.size - 8);
  EXPECT_EQ(id(header, 8), "WAVE");
  // The reserve for RF64's sizes: a JUNK chunk of 28 zero bytes.
  EXPECT_EQ(id(header, 12), "JUNK");
  EXPECT_EQ(le(header, 16, 4), 28u);
  for (std::size_t at = 20; at < 48; ++at) EXPECT_EQ(header.bytes[at], 0) << at;
  // The reserve ends here: 12 bytes of RIFF and WAVE, 8 of JUNK's id and size, and its 28 bytes
  // make 48.
  EXPECT_EQ(id(header, 48), "fmt ");
  EXPECT_EQ(le(header, 52, 4), static_cast<std::uint64_t>(c.format_size));
  EXPECT_EQ(le(header, 56, 2), static_cast<std::uint64_t>(c.format_tag));
  EXPECT_EQ(le(header, 58, 2), static_cast<std::uint64_t>(c.num_channel));
  EXPECT_EQ(le(header, 60, 4), 44100u);
  EXPECT_EQ(le(header, 64, 4), 44100u * static_cast<std::uint64_t>(block));
  EXPECT_EQ(le(header, 68, 2), static_cast<std::uint64_t>(block));
  EXPECT_EQ(le(header, 70, 2), static_cast<std::uint64_t>(c.stored_bits));
  if (c.format_size >= 18) {
    // The count of extension bytes after this field: 40 - 18 = 22 for the extensible form, none
    // for the plain 18-byte one.
    EXPECT_EQ(le(header, 72, 2), c.format_size == 40 ? 22u : 0u);
  }
  if (c.format_size == 40) {
    EXPECT_EQ(le(header, 74, 2), static_cast<std::uint64_t>(c.stored_bits));
    EXPECT_EQ(le(header, 76, 4), c.channel_mask);
    // KSDATAFORMAT_SUBTYPE_PCM, or _IEEE_FLOAT for floating point (which
    // has the fact chunk).
    const std::uint8_t data_tag = c.fact ? 3 : 1;
    const std::uint8_t guid[16] = {data_tag, 0, 0, 0,    0, 0,    0x10, 0,
                                   0x80,     0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    EXPECT_EQ(std::memcmp(header.bytes + 80, guid, sizeof guid), 0);
  }
  // The fmt chunk's contents start at 56, so the next chunk follows at 56 plus their size. For
  // FloatStereo fact is at 74, data at 86, and the header ends at 94.
  std::size_t at = 56 + static_cast<std::size_t>(c.format_size);
  if (c.fact) {
    EXPECT_EQ(header.fact_at, at);
    EXPECT_EQ(id(header, at), "fact");
    EXPECT_EQ(le(header, at + 4, 4), 4u);
    EXPECT_EQ(le(header, at + 8, 4), 0u);
    at += 12;
  } else {
    // Zero can stand for "no fact chunk" because offset 0 always holds the RIFF id.
    EXPECT_EQ(header.fact_at, 0u);
  }
  EXPECT_EQ(id(header, at), "data");
  EXPECT_EQ(le(header, at + 4, 4), 0u);
  // The samples follow the data chunk's size field directly, which is why the tests below find
  // that field at header.size - 4.
  EXPECT_EQ(header.size, at + 8);
}

INSTANTIATE_TEST_SUITE_P(Forms, WavHeaderForm, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Sizes -----------------------------------------------------------------------------

TEST(WavHeaderSizes, FixedAtCloseForWhatWasWritten) {
  Header header = headerOf(ZV_SAMP_BIT_FLOAT, 2);
  // Stereo 32-bit floating point has frames of 8 bytes, so 8000 bytes are 1000 frames; the fact
  // chunk takes the frames and the data chunk the bytes.
  zvwav::fixSizes(&header, 8000, 1000, true);
  EXPECT_EQ(id(header, 0), "RIFF");
  EXPECT_EQ(le(header, 4, 4), header.size - 8 + 8000);
  EXPECT_EQ(id(header, 12), "JUNK");
  EXPECT_EQ(le(header, header.fact_at + 8, 4), 1000u);
  EXPECT_EQ(le(header, header.size - 4, 4), 8000u);
}

TEST(WavHeaderSizes, OddDataCountsItsPadByteInTheRiffSizeOnly) {
  Header header = headerOf(8, 1);
  zvwav::fixSizes(&header, 999, 999, true);
  EXPECT_EQ(le(header, 4, 4), header.size - 8 + 1000);
  EXPECT_EQ(le(header, header.size - 4, 4), 999u);
  // A second call on the same header works the sizes out afresh instead of adding to the old ones.
  // With false as the last argument the pad byte is not counted.
  zvwav::fixSizes(&header, 999, 999, false);
  EXPECT_EQ(le(header, 4, 4), header.size - 8 + 999);
}

TEST(WavHeaderSizes, PastFourGibibytesTheReserveBecomesDs64) {
  // One width without a fact chunk and one with it, since the chunk changes both the header's size
  // and the fields to fix.
  for (const int samp_bit : {16, ZV_SAMP_BIT_FLOAT}) {
    Header header = headerOf(samp_bit, 2);
    // The largest RIFF size that 32 bits hold stays RIFF...
    const std::uint64_t fits = 0xFFFFFFFFu - (header.size - 8);
    // For 16 bits the header is 80 bytes, so fits is 4294967295 - 72 = 4294967223.
    zvwav::fixSizes(&header, fits, fits / 4, false);
    EXPECT_EQ(id(header, 0), "RIFF") << samp_bit;
    EXPECT_EQ(le(header, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(id(header, 12), "JUNK");
    // ...and one frame more is RF64.
    const std::uint64_t data = fits + 4;
    zvwav::fixSizes(&header, data, data / 4, false);
    EXPECT_EQ(id(header, 0), "RF64") << samp_bit;
    EXPECT_EQ(le(header, 4, 4), 0xFFFFFFFFu);
    // The ds64 chunk replaces JUNK in place and has the same 28 bytes: three 64-bit numbers (RIFF
    // size, data size, frames) and a 32-bit table length of zero. No later chunk moves, so a
    // header already at the start of a file can be overwritten.
    EXPECT_EQ(id(header, 12), "ds64");
    EXPECT_EQ(le(header, 16, 4), 28u);
    EXPECT_EQ(le(header, 20, 8), header.size - 8 + data);
    EXPECT_EQ(le(header, 28, 8), data);
    EXPECT_EQ(le(header, 36, 8), data / 4);
    EXPECT_EQ(le(header, 44, 4), 0u);
    // In RF64 a 32-bit size of all ones tells the reader to take the real one from ds64.
    EXPECT_EQ(le(header, header.size - 4, 4), 0xFFFFFFFFu);
    if (header.fact_at != 0) {
      EXPECT_EQ(le(header, header.fact_at + 8, 4), 0xFFFFFFFFu);
    }
  }
}

TEST(WavHeaderSizes, StreamHasNoReserveAndSizesWithoutEnd) {
  // With streaming set, fmt comes straight after WAVE, giving 12 + 24 + 8 = 44 bytes, and the
  // sizes are already at their largest when the header is built.
  const Header header = headerOf(16, 2, true);
  EXPECT_EQ(id(header, 0), "RIFF");
  EXPECT_EQ(le(header, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(id(header, 8), "WAVE");
  EXPECT_EQ(id(header, 12), "fmt ");
  EXPECT_EQ(le(header, 20, 2), 1u);
  EXPECT_EQ(id(header, 36), "data");
  EXPECT_EQ(le(header, 40, 4), 0xFFFFFFFFu);
  EXPECT_EQ(header.size, 44u);
}

// --- Song information --------------------------------------------------------------------

TEST(WavHeaderTags, InfoTextsBeforeTheDataEachPaddedToAnEvenSize) {
  zvSongInfo tags{};
  std::strcpy(tags.title, "Odd");  // 4 bytes with its NUL
  std::strcpy(tags.artist, "Even");  // 5 bytes, then a pad byte
  tags.track = 3;
  tags.info_mask = ZV_SONG_INFO_TITLE | ZV_SONG_INFO_ARTIST | ZV_SONG_INFO_TRACK;
  const Header header = headerOf(16, 1, false, tags);
  // The reserve ends at 48, and a plain fmt chunk takes 8 + 16 = 24 bytes more.
  const std::size_t list = 48 + 24;
  EXPECT_EQ(id(header, list), "LIST");
  EXPECT_EQ(id(header, list + 8), "INFO");
  EXPECT_EQ(id(header, list + 12), "INAM");
  EXPECT_EQ(le(header, list + 16, 4), 4u);
  EXPECT_STREQ(reinterpret_cast<const char*>(header.bytes + list + 20), "Odd");
  EXPECT_EQ(id(header, list + 24), "IART");
  EXPECT_EQ(le(header, list + 28, 4), 5u);
  EXPECT_STREQ(reinterpret_cast<const char*>(header.bytes + list + 32), "Even");
  // The artist item starts at 24 and takes 8 + 5 bytes and one of padding, so the next starts at
  // 38. Its own size field says 5, without the pad.
  EXPECT_EQ(id(header, list + 38), "ITRK");
  // The track number is stored as text, "3" and its NUL.
  EXPECT_EQ(le(header, list + 42, 4), 2u);
  // The list's size does count the pad bytes: 4 for INFO, then 8 + 4, 8 + 5 + 1 and 8 + 2, which
  // makes 40.
  EXPECT_EQ(le(header, list + 4, 4), 4u + 12 + 14 + 10);
  EXPECT_EQ(id(header, list + 8 + 40), "data");
  EXPECT_EQ(header.size, list + 8 + 40 + 8);
}

TEST(WavHeaderTags, NoTextNoList) {
  zvSongInfo tags{};
  tags.info_mask = ZV_SONG_INFO_TITLE;  // an empty title
  // A mask bit alone adds nothing: with no text to write, the LIST chunk is left out too.
  EXPECT_EQ(headerOf(16, 1, false, tags).size, headerOf(16, 1).size);
}

// --- Past 4 GiB, as readers see it ------------------------------------------------------------

// The header of data_bytes of silence, then that much of it as a hole.
void writeSparse(const std::string& path, Header& header, std::uint64_t data_bytes,
                 std::uint64_t frames) {
  // Changes the caller's header as well. A failed ASSERT below returns only from this function, so
  // the caller still goes on to open the file.
  zvwav::fixSizes(&header, data_bytes, frames, false);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(header.bytes, 1, header.size, file), header.size);
  // Moves the header out of stdio's buffer before ftruncate works on the descriptor underneath,
  // and reports a failed write here.
  ASSERT_EQ(std::fflush(file), 0);
  // Extending the file this way leaves a hole that reads as zeros, so gigabytes of silence need
  // hardly any disk space.
  ASSERT_EQ(ftruncate(fileno(file), static_cast<off_t>(header.size + data_bytes)), 0);
  std::fclose(file);
}

// The frames ffprobe finds in path, with any warning it prints.
std::string probedFrames(const std::string& path) {
  std::string text;
  // Standard error is joined to the output, so a warning makes the caller's exact comparison fail.
  // The path goes between single quotes and must not contain one.
  const std::string command = std::string(FFPROBE_PROGRAM) +
                              " -v warning -show_entries stream=duration_ts -of csv=p=0 '" +
                              path + "' 2>&1";
  // When the pipe cannot be opened the text stays empty, which matches no frame count.
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) text += line;
    pclose(pipe);
  }
  return text;
}

TEST(WavHeaderRf64, ReadersTakeTheLengthOfASparseFilePastFourGibibytes) {
  const fsfixtures::TempDir dir;
  for (const int samp_bit : {16, ZV_SAMP_BIT_FLOAT}) {
    const std::string path = (dir.path() / "big.wav").string();
    Header header = headerOf(samp_bit, 2);
    const std::uint64_t frames = (std::uint64_t{1} << 30) + 1000;  // 4 GiB + 4000 bytes of 16-bit
    // At 8 bytes a frame the floating point file is twice as long, 8 GiB + 8000 bytes.
    const std::uint64_t frame_bytes = samp_bit == 16 ? 4 : 8;
    writeSparse(path, header, frames * frame_bytes, frames);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    EXPECT_EQ(static_cast<std::uint64_t>(info.frames), frames);
    EXPECT_EQ(info.channels, 2);
    // The last frame is there to read.
    double last[2] = {1.0, 1.0};
    // A seek returns the frame it reached, so this fails if the reader took a shorter length.
    EXPECT_EQ(sf_seek(file, static_cast<sf_count_t>(frames) - 1, SEEK_SET),
              static_cast<sf_count_t>(frames) - 1);
    EXPECT_EQ(sf_readf_double(file, last, 1), 1);
    // The buffer started at 1.0, so a zero here was really read from the hole.
    EXPECT_EQ(last[0], 0.0);
    sf_close(file);
    // The duration is counted in the stream's time base, which for WAV is one sample period, so it
    // equals the number of frames.
    EXPECT_EQ(probedFrames(path), std::to_string(frames) + "\n") << samp_bit;
    std::filesystem::remove(path);
  }
}

}  // namespace
