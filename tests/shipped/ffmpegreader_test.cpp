// input_ffmpeg on files made by the ffmpeg program at test time: the
// samples FFmpeg's own decode gives, lossless codecs bit-exact, exact
// seeks, the container's tags, and the order that leaves every format
// libsndfile reads to input_sndfile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

// Runs the ffmpeg program quietly; false when it fails.
bool runFfmpeg(const std::string& args) {
  const std::string command =
      std::string(FFMPEG_PROGRAM) + " -nostdin -v error -y " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Whether every sample is within tolerance of the other's, and the counts
// agree; says where they part.
::testing::AssertionResult closeSamples(const std::vector<double>& actual,
                                        const std::vector<double>& expected, double tolerance) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " samples, not " << expected.size();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance)
      return ::testing::AssertionFailure() << "sample " << i << " is " << actual[i] << ", not "
                                           << expected[i];
  }
  return ::testing::AssertionSuccess();
}

// One float step at full scale: what an exact decode may differ by.
const double kFloatLsb = std::ldexp(1.0, -23);

class FfmpegReaderTest : public ShippedTest {
 protected:
  // A 16-bit WAV of sound, made by output_wav.
  std::string source(const Sound& sound, const std::string& name = "src.wav") {
    const std::string file = path(name);
    EXPECT_EQ(writeSound("output_wav", file, sound), 1);
    return file;
  }

  // file decoded by the ffmpeg program into 32-bit floats, read back.
  Sound ffmpegDecode(const std::string& file) {
    const std::string decoded = file + ".ref.wav";
    EXPECT_TRUE(runFfmpeg("-i '" + file + "' -vn -c:a pcm_f32le '" + decoded + "'"));
    const ReadBack back = readSound(decoded);
    EXPECT_EQ(back.error, 1);
    return back.sound;
  }
};

// --- What FFmpeg decodes ----------------------------------------------------------

struct DecodeCase {
  std::string name;
  std::string encode;  // the ffmpeg options between input and output
  int num_channel;
  bool with_video;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class FfmpegMade : public FfmpegReaderTest, public ::testing::WithParamInterface<DecodeCase> {};

// The same length and samples as `ffmpeg -i x -f wav`, the decoder's
// start padding dropped as FFmpeg drops it, and the float decoders'
// width.
TEST_P(FfmpegMade, ReadAsFfmpegDecodesIt) {
  const DecodeCase& c = GetParam();
  const std::string wav = source(tone(c.num_channel, 44100.0, 30000));
  const std::string file = path(c.name);
  const std::string video =
      c.with_video ? "-f lavfi -i testsrc=size=64x64:rate=5 -c:v libx264 -shortest " : "";
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' " + video + c.encode + " '" + file + "'"));

  const Sound expected = ffmpegDecode(file);
  const ReadBack back = readSound(file);
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.file_type, "ffmpeg");
  EXPECT_EQ(back.sound.samp_bit, 33);
  EXPECT_EQ(back.sound.num_channel, c.num_channel);
  EXPECT_EQ(back.sound.samp_freq, expected.samp_freq);
  ASSERT_GT(expected.samples.size(), 0u);
  EXPECT_TRUE(closeSamples(back.sound.samples, expected.samples, kFloatLsb));
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, FfmpegMade,
    ::testing::Values(DecodeCase{"aac.m4a", "-c:a aac -b:a 96k", 2, false},
                      DecodeCase{"video.mp4", "-map 1:v -map 0:a -c:a aac", 1, true},
                      DecodeCase{"opus.webm", "-c:a libopus", 2, false},
                      DecodeCase{"ac3.ac3", "-c:a ac3", 2, false},
                      DecodeCase{"vorbis.mkv", "-c:a libvorbis", 1, false},
                      DecodeCase{"wma2.wma", "-c:a wmav2", 2, false}),
    [](const auto& info) { return testName(info.param.name); });

// ALAC keeps every sample, at the decoder's width: 16 bits as 16, 24 bits
// in the 32-bit container.
TEST_F(FfmpegReaderTest, AlacGivesItsSourceBack) {
  for (const int samp_bit : {16, 24}) {
    SCOPED_TRACE(samp_bit);
    const Sound made = exactSound(samp_bit, 2, 48000.0, 5000);
    const std::string wav = source(made, "src" + std::to_string(samp_bit) + ".wav");
    const std::string file = path("alac" + std::to_string(samp_bit) + ".m4a");
    ASSERT_TRUE(runFfmpeg("-i '" + wav + "' -c:a alac '" + file + "'"));
    const ReadBack back = readSound(file);
    ASSERT_EQ(back.error, 1);
    EXPECT_EQ(back.sound.samp_bit, samp_bit == 16 ? 16 : 32);
    EXPECT_EQ(back.length, 5000);
    EXPECT_EQ(back.sound.samples, made.samples);
  }
}

// --- Seeking ------------------------------------------------------------------

struct SeekStep {
  std::int64_t to;
  int frames;
};

// Each seek, forward and back, near and past the distance decoded rather
// than sought, gives what the whole decode holds at that frame.
void expectExactSeeks(const std::string& file, const Sound& whole,
                      const std::vector<SeekStep>& steps, double tolerance) {
  const ReadBack opened_info = readSound(file);
  ASSERT_EQ(opened_info.error, 1);
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  wave.samp_bit = wave.num_channel = 0;
  wave.samp_freq = 0.0;
  OpenResult opened = openThroughHost("", file, "r", ZV_PLUGIN_DEVICE_FILE, wave);
  ASSERT_NE(opened.plugin, nullptr);
  const int channels = whole.num_channel;
  for (const SeekStep& step : steps) {
    SCOPED_TRACE(step.to);
    ASSERT_EQ(zvSeekPlugin(opened.plugin, step.to), ZV_TRUE);
    std::vector<double> block(static_cast<std::size_t>(step.frames * channels));
    ASSERT_EQ(zvReadPluginDouble(opened.plugin, block.data(), static_cast<int>(block.size())),
              static_cast<int>(block.size()));
    const auto begin = whole.samples.begin() + step.to * channels;
    EXPECT_TRUE(closeSamples(block, std::vector<double>(begin, begin + step.frames * channels),
                             tolerance));
  }
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
}

TEST_F(FfmpegReaderTest, SeeksAreSampleExact) {
  // 40 s at 8 kHz: long enough for seeks that start at a key point.
  const Sound made = tone(2, 8000.0, 320000);
  const std::string wav = source(made);
  const std::vector<SeekStep> steps = {{12345, 700}, {100, 5000},  {300000, 4000},
                                       {260001, 900}, {0, 3000},   {319000, 1000}};
  const struct {
    const char* name;
    const char* encode;
    double tolerance;
  } codecs[] = {{"alac.m4a", "-c:a alac", 0.0},
                {"aac.m4a", "-c:a aac", kFloatLsb},
                {"opus.webm", "-c:a libopus", kFloatLsb},
                // A decoder that carries state across packets, settled by
                // the sound decoded before the frame: within 16 bits.
                {"ac3.ac3", "-c:a ac3", 1.0 / 32768}};
  for (const auto& codec : codecs) {
    SCOPED_TRACE(codec.name);
    const std::string file = path(codec.name);
    ASSERT_TRUE(runFfmpeg("-i '" + wav + "' " + codec.encode + " '" + file + "'"));
    const ReadBack whole = readSound(file);
    ASSERT_GE(whole.sound.frames(), 320000);
    std::vector<SeekStep> scaled = steps;
    // Opus decodes at 48 kHz.
    const auto factor = static_cast<std::int64_t>(whole.sound.samp_freq / 8000.0);
    for (SeekStep& step : scaled) step.to *= factor;
    expectExactSeeks(file, whole.sound, scaled, codec.tolerance);
  }
}

// --- Song information -----------------------------------------------------------

TEST_F(FfmpegReaderTest, ContainerTagsAreTheSongInformation) {
  const std::string wav = source(tone(1, 8000.0, 4000));
  const std::string file = path("tagged.m4a");
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' -c:a alac -metadata title='A Title' "
                        "-metadata artist='An Artist' -metadata album='An Album' "
                        "-metadata genre=Jazz -metadata date=2001 -metadata track=3/12 "
                        "-metadata disc=1/2 -metadata comment='A comment' "
                        "-metadata composer='A Composer' -metadata copyright='(c) Someone' '" +
                        file + "'"));
  const zvSongInfo song = readSound(file).song;
  EXPECT_EQ(song.info_mask,
            ZV_SONG_INFO_TITLE | ZV_SONG_INFO_ARTIST | ZV_SONG_INFO_ALBUM | ZV_SONG_INFO_GENRE |
                ZV_SONG_INFO_RELEASE | ZV_SONG_INFO_TRACK | ZV_SONG_INFO_TRACK_TOTAL |
                ZV_SONG_INFO_DISC | ZV_SONG_INFO_DISC_TOTAL | ZV_SONG_INFO_COMMENT |
                ZV_SONG_INFO_COMPOSER | ZV_SONG_INFO_COPYRIGHT | ZV_SONG_INFO_SOFTWARE);
  EXPECT_STREQ(song.title, "A Title");
  EXPECT_STREQ(song.artist, "An Artist");
  EXPECT_STREQ(song.album, "An Album");
  EXPECT_STREQ(song.genre, "Jazz");
  EXPECT_STREQ(song.release, "2001");
  EXPECT_EQ(song.track, 3);
  EXPECT_EQ(song.track_total, 12);
  EXPECT_EQ(song.disc, 1);
  EXPECT_EQ(song.disc_total, 2);
  EXPECT_STREQ(song.comment, "A comment");
  EXPECT_STREQ(song.composer, "A Composer");
  EXPECT_STREQ(song.copyright, "(c) Someone");
  EXPECT_EQ(std::string(song.software).rfind("Lavf", 0), 0u) << song.software;
}

// WebM keeps its tags with the stream rather than the file.
TEST_F(FfmpegReaderTest, StreamTagsAreReadToo) {
  const std::string wav = source(tone(1, 8000.0, 4000));
  const std::string file = path("tagged.webm");
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' -c:a libopus -metadata:s:a:0 title='Stream Title' '" +
                        file + "'"));
  const zvSongInfo song = readSound(file).song;
  EXPECT_NE(song.info_mask & ZV_SONG_INFO_TITLE, 0u);
  EXPECT_STREQ(song.title, "Stream Title");
}

// --- Which reader takes a file ---------------------------------------------------

TEST_F(FfmpegReaderTest, WhatLibsndfileReadsStaysWithInputSndfile) {
  const Sound made = exactSound(16, 1, 8000.0, 1000);
  const std::string wav = source(made);
  const std::string flac = path("src.flac");
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' '" + flac + "'"));
  // output_wav's header may be WAVE_FORMAT_EXTENSIBLE.
  EXPECT_TRUE(readSound(wav).file_type.starts_with("wav")) << readSound(wav).file_type;
  EXPECT_EQ(readSound(flac).file_type, "flac");
  // input_ffmpeg reads them when named, so only the order keeps them away.
  EXPECT_EQ(readSound(wav, "input_ffmpeg").sound.samples, made.samples);
}

// Text is no format FFmpeg knows, so no reader claims it. A video without
// sound is of one: input_ffmpeg claims it and its open refuses it, so that
// the user learns why instead of reading its bytes as raw samples.
TEST_F(FfmpegReaderTest, RefusesWhatHoldsNoSound) {
  fsfixtures::writeFile(path("notes.txt"), "Not a sound file, only a few words of text.\n");
  const std::string video = path("silent.mp4");
  ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc=size=64x64:rate=5 -t 1 -c:v libx264 '" + video + "'"));
  EXPECT_EQ(readSound(path("notes.txt")).error, ZV_PLUGIN_ERROR_NOT_FOUND);
  EXPECT_EQ(readSound(video).error, 0);
  for (const std::string& file : {path("notes.txt"), video}) {
    SCOPED_TRACE(file);
    const ReadBack named = readSound(file, "input_ffmpeg");
    EXPECT_EQ(named.error, 0);
  }
}

// Names are files, never FFmpeg's URLs, and only regular files are
// opened: a FIFO without a writer would keep the open waiting.
TEST_F(FfmpegReaderTest, OpensOnlyRegularFilesByName) {
  const std::string m4a = path("real.m4a");
  ASSERT_TRUE(runFfmpeg("-i '" + source(tone(1, 8000.0, 800)) + "' -c:a alac '" + m4a + "'"));
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(path("folder.m4a"));
  for (const std::string& name : {"file:" + m4a, "concat:" + m4a + "|" + m4a,
                                  std::string("http://127.0.0.1:9/a.m4a"), path("fifo"),
                                  path("folder.m4a")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readSound(name, "input_ffmpeg").error, 0);
  }
  EXPECT_EQ(readSound(m4a, "input_ffmpeg").error, 1);
}

// A file cut short gives the sound before the cut and then ends or fails;
// it never hangs or reads beyond what is there.
TEST_F(FfmpegReaderTest, FileCutShortEnds) {
  const std::string wav = source(tone(2, 44100.0, 44100));
  const std::string file = path("whole.ac3");
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' -c:a ac3 '" + file + "'"));
  std::string bytes = fsfixtures::readFile(file);
  bytes.resize(bytes.size() / 2);
  fsfixtures::writeFile(path("cut.ac3"), bytes);
  const ReadBack whole = readSound(file);
  const ReadBack cut = readSound(path("cut.ac3"));
  ASSERT_EQ(cut.error, 1);
  EXPECT_GT(cut.sound.samples.size(), whole.sound.samples.size() / 3);
  EXPECT_LT(cut.sound.samples.size(), whole.sound.samples.size());
}

// --- Files cut short or damaged ----------------------------------------------------

// How a read through the host to the end went.
struct ReadEnd {
  int open_error = 0;
  std::int64_t announced = 0;  // the total length the reader gave
  std::int64_t frames = 0;     // before the end
  bool failed = false;         // the end was a read error
  std::string reason;
};

ReadEnd readToTheEnd(const std::string& file, const std::string& plugin = "") {
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  wave.samp_bit = wave.num_channel = 0;
  wave.samp_freq = 0.0;
  OpenResult opened = openThroughHost(plugin, file, "r", ZV_PLUGIN_DEVICE_FILE, wave);
  ReadEnd end;
  end.open_error = opened.error;
  if (opened.plugin == nullptr) return end;
  end.announced = opened.wave.length;
  const int channels = opened.wave.num_channel;
  std::vector<double> block(static_cast<std::size_t>(997 * channels));
  int n;
  while ((n = zvReadPluginDouble(opened.plugin, block.data(), static_cast<int>(block.size()))) > 0)
    end.frames += n / channels;
  end.failed = n < 0;
  if (const char* text = zvGetPluginErrorText(opened.plugin); end.failed && text != nullptr)
    end.reason = text;
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  return end;
}

// The byte offsets of the audio packets of file, as ffprobe finds them.
std::vector<std::size_t> packetOffsets(const std::string& file) {
  std::vector<std::size_t> offsets;
  const std::string command = std::string(FFPROBE_PROGRAM) +
                              " -v error -select_streams a -show_entries packet=pos -of csv=p=0 '" +
                              file + "'";
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    // A packet with side data has a line of its own after its offset's.
    for (char line[256]; std::fgets(line, sizeof line, pipe) != nullptr;) {
      if (line[0] >= '0' && line[0] <= '9') offsets.push_back(std::strtoull(line, nullptr, 10));
    }
    pclose(pipe);
  }
  return offsets;
}

// count bytes from at overwritten with bytes of a fixed pseudo-random
// sequence.
std::string damaged(std::string bytes, std::size_t at, std::size_t count) {
  std::uint32_t state = static_cast<std::uint32_t>(at) | 1u;
  for (std::size_t i = at; i < std::min(bytes.size(), at + count); ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct ShortCase {
  std::string name;
  std::string encode;
  int block;  // the frames of one codec block: what an end may lack
  std::string plugin = "";  // named for what input_sndfile would take
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class FfmpegShort : public FfmpegReaderTest, public ::testing::WithParamInterface<ShortCase> {};

// A file cut at several points, at a packet's first byte among them, or
// with damaged bytes at several points, is refused, ends in a read error
// with a reason, or gives every frame of the whole file (a cut one may
// lack its last block): it never ends cleanly short. The whole file ends cleanly with the frames
// of FFmpeg's own decode, the start padding of AAC dropped and its end
// padding kept.
TEST_P(FfmpegShort, NothingShortEndsCleanly) {
  const ShortCase& c = GetParam();
  const std::string file = path(c.name);
  ASSERT_TRUE(runFfmpeg("-i '" + source(tone(2, 44100.0, 44100)) + "' " + c.encode + " '" +
                        file + "'"));
  const ReadEnd whole = readToTheEnd(file, c.plugin);
  ASSERT_EQ(whole.open_error, 1);
  EXPECT_FALSE(whole.failed) << whole.reason;
  EXPECT_EQ(whole.frames, ffmpegDecode(file).frames());
  EXPECT_GE(whole.frames + c.block, whole.announced);

  const std::string bytes = fsfixtures::readFile(file);
  const std::vector<std::size_t> packets = packetOffsets(file);
  ASSERT_GT(packets.size(), 8u);
  // A cut may take away the last block, which a length need not count;
  // damaged bytes take away nothing.
  struct Variant {
    std::string what;
    std::string bytes;
    int may_lack;
  };
  std::vector<Variant> variants;
  for (const double part : {0.15, 0.4, 0.65, 0.9}) {
    const auto at = static_cast<std::size_t>(static_cast<double>(bytes.size()) * part);
    variants.push_back({"cut at " + std::to_string(at), bytes.substr(0, at), c.block});
    variants.push_back({"damaged at " + std::to_string(at), damaged(bytes, at, 48), 0});
  }
  const std::size_t boundary = packets[packets.size() * 2 / 3];
  variants.push_back(
      {"cut at packet offset " + std::to_string(boundary), bytes.substr(0, boundary), c.block});
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.what);
    const std::string name = path("variant." + c.name);
    fsfixtures::writeFile(name, variant.bytes);
    const ReadEnd end = readToTheEnd(name, c.plugin);
    if (end.open_error != 1) continue;
    if (end.failed) {
      EXPECT_FALSE(end.reason.empty());
      continue;
    }
    EXPECT_GE(end.frames + variant.may_lack, whole.frames) << "a clean end after " << end.frames;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FfmpegShort,
    ::testing::Values(ShortCase{"flac.mkv", "-c:a flac", 4608},
                      ShortCase{"alac.m4a", "-c:a alac", 4096},
                      ShortCase{"aac.m4a", "-c:a aac", 1024},
                      ShortCase{"alac-indexfirst.m4a", "-c:a alac -movflags +faststart", 4096},
                      ShortCase{"aac-indexfirst.m4a", "-c:a aac -movflags +faststart", 1024},
                      ShortCase{"opus.webm", "-c:a libopus", 960},
                      ShortCase{"pcm.aiff", "-c:a pcm_s16be", 1024, "input_ffmpeg"},
                      ShortCase{"flac.flac", "-c:a flac", 4608, "input_ffmpeg"}),
    [](const auto& info) { return testName(info.param.name); });

// A recording that starts mid-way, as a broadcast one does, reads its
// sound cleanly: what the video's decoder says of its missing start while
// the streams are probed is no damage of the sound.
TEST_F(FfmpegReaderTest, RecordingThatStartsMidWayReadsCleanly) {
  const std::string file = path("recording.ts");
  ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc=size=64x64:rate=25 -i '" +
                        source(tone(2, 44100.0, 132300)) +
                        "' -t 3 -map 0:v -map 1:a -c:v libx264 -g 50 -c:a mp2 '" + file + "'"));
  // From a packet of the transport stream a third of the way in.
  const std::string bytes = fsfixtures::readFile(file);
  fsfixtures::writeFile(path("tuned-in.ts"), bytes.substr(bytes.size() / 3 / 188 * 188));
  const ReadEnd end = readToTheEnd(path("tuned-in.ts"));
  ASSERT_EQ(end.open_error, 1);
  EXPECT_FALSE(end.failed) << end.reason;
  EXPECT_EQ(end.frames, ffmpegDecode(path("tuned-in.ts")).frames());
}

// A seek into what a cut took away fails with the reason, where a seek
// past the end of a whole file is its end.
TEST_F(FfmpegReaderTest, SeekIntoWhatACutTookAwayFails) {
  const std::string file = path("whole.mkv");
  ASSERT_TRUE(runFfmpeg("-i '" + source(tone(2, 44100.0, 44100)) + "' -c:a flac '" + file + "'"));
  std::string bytes = fsfixtures::readFile(file);
  bytes.resize(bytes.size() / 2);
  fsfixtures::writeFile(path("cut.mkv"), bytes);
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  wave.samp_bit = wave.num_channel = 0;
  wave.samp_freq = 0.0;
  for (const char* name : {"whole.mkv", "cut.mkv"}) {
    SCOPED_TRACE(name);
    OpenResult opened = openThroughHost("", path(name), "r", ZV_PLUGIN_DEVICE_FILE, wave);
    ASSERT_NE(opened.plugin, nullptr);
    const bool whole = std::string(name) == "whole.mkv";
    EXPECT_EQ(zvSeekPlugin(opened.plugin, whole ? 50000 : 40000), whole ? ZV_TRUE : ZV_FALSE);
    const char* reason = zvGetPluginErrorText(opened.plugin);
    EXPECT_EQ(reason != nullptr ? std::string(reason) : "",
              whole ? "" : "matroska,webm: File ended prematurely");
    double sample[2];
    EXPECT_EQ(zvReadPluginDouble(opened.plugin, sample, 2), whole ? 0 : -1);
    EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  }
}

// --- Loaded only when used ----------------------------------------------------------

bool mapsLibavformat() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libavformat.so") != std::string::npos) return true;
  }
  return false;
}

// In a process of its own: a WAV read maps nothing of FFmpeg; the first
// file that reaches input_ffmpeg maps it.
TEST_F(FfmpegReaderTest, FfmpegIsMappedOnlyOnceAFileNeedsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string wav = source(tone(1, 8000.0, 1000));
  const std::string m4a = path("tone.m4a");
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' -c:a aac '" + m4a + "'"));
  EXPECT_EXIT(
      {
        if (readSound(wav).error != 1 || mapsLibavformat()) std::_Exit(1);
        if (readSound(m4a).error != 1 || !mapsLibavformat()) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace shipped
