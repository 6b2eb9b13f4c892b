// Long Ogg Vorbis files, which input_sndfile decodes in segments on several
// cores, give exactly the samples of libsndfile's one decode from the
// start: at several qualities, rates and channel counts, from an offset,
// stopped early, through a pipe, chained, cut short and damaged, with the
// same status and messages. libsndfile, read here sample by sample, is the
// reference; -ob 33 keeps the decoder's floats.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

// Enough samples for the decoders ahead to start, which they do from about
// a million on, and for a few dozen segments.
constexpr double kSamples = 1.4e6;
// Enough for them to start again after an offset of 15 s in 44.1 kHz stereo.
constexpr double kOffsetSamples = 2.6e6;

// What libsndfile decodes of a file from frame from on, at most frames
// frames of it (-1: to the end), and the text of the error it ended with.
struct Decoded {
  std::vector<double> samples;
  std::string error;
};

Decoded decodeBySndfile(const std::string& path, sf_count_t from = 0, sf_count_t frames = -1) {
  Decoded decoded;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return decoded;
  if (from > 0) {
    EXPECT_EQ(sf_seek(file, from, SEEK_SET), from);
  }
  std::vector<double> block(4096 * static_cast<std::size_t>(info.channels));
  while (frames < 0 || static_cast<sf_count_t>(decoded.samples.size()) < frames * info.channels) {
    const sf_count_t got =
        sf_read_double(file, block.data(), static_cast<sf_count_t>(block.size()));
    decoded.samples.insert(decoded.samples.end(), block.begin(), block.begin() + got);
    if (got < static_cast<sf_count_t>(block.size())) break;
  }
  if (frames >= 0)
    decoded.samples.resize(std::min<std::size_t>(decoded.samples.size(), frames * info.channels));
  if (sf_error(file) != SF_ERR_NO_ERROR) decoded.error = sf_strerror(file);
  sf_close(file);
  return decoded;
}

// Sample for sample, with the first that differs named.
void expectSameSamples(const std::vector<double>& got, const std::vector<double>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  const auto differs = std::mismatch(got.begin(), got.end(), expected.begin());
  EXPECT_TRUE(differs.first == got.end()) << "sample " << (differs.first - got.begin());
}

// Gated tones with noise, in every channel different: long and short
// blocks both, as music has them.
std::string encodeCommand(int channels, int rate, const char* quality, const std::string& out,
                          double samples = kSamples) {
  const double seconds = samples / (rate * channels);
  return "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)*gt(mod(t\\,1)\\,0.6)+0.1*random(0)|"
         "0.3*sin(2*PI*660*t)+0.1*random(1):s=" +
         std::to_string(rate) + ":d=" + std::to_string(seconds) + "' -ac " +
         std::to_string(channels) + " -c:a libvorbis -q:a " + quality + " '" + out + "'";
}

// --- Encodings -------------------------------------------------------------------

struct EncodingCase {
  const char* name;
  int channels;
  int rate;
  const char* quality;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class LongVorbisEncodingTest : public WavryTest,
                               public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(LongVorbisEncodingTest, DecodesAsLibsndfileDoes) {
  const EncodingCase& c = GetParam();
  const std::string in = path("in.ogg");
  ASSERT_TRUE(runFfmpeg(encodeCommand(c.channels, c.rate, c.quality, in)));
  const ProgramResult result = wavry({"-nosetup", "-q", "-ob", "33", "-O", path("out.wav"), in});
  ASSERT_EQ(result.status, 0) << result.err;
  expectSameSamples(readFullScale(path("out.wav")), decodeBySndfile(in).samples);
}

INSTANTIATE_TEST_SUITE_P(Encodings, LongVorbisEncodingTest,
                         ::testing::Values(EncodingCase{"mono22k_q0", 1, 22050, "0"},
                                           EncodingCase{"stereo44k_q3", 2, 44100, "3"},
                                           EncodingCase{"stereo48k_q8", 2, 48000, "8"},
                                           EncodingCase{"surround44k_q5", 6, 44100, "5"},
                                           EncodingCase{"mono8k_q2", 1, 8000, "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Ways of reading one file ----------------------------------------------------

constexpr int kRate = 44100;

// One stereo file for every case of a suite, made once.
class LongVorbisFile : public WavryTest {
 protected:
  static void SetUpTestSuite() {
    made_ = std::make_unique<fsfixtures::TempDir>();
    ASSERT_TRUE(runFfmpeg(encodeCommand(2, kRate, "3", original(), kOffsetSamples)));
    ASSERT_TRUE(runFfmpeg("-f lavfi -i 'sine=f=330:r=32000:d=2' -c:a libvorbis '" +
                          (made_->path() / "second.ogg").string() + "'"));
  }
  static void TearDownTestSuite() { made_.reset(); }
  static std::string original() { return (made_->path() / "long.ogg").string(); }
  static std::string second() { return (made_->path() / "second.ogg").string(); }

  static inline std::unique_ptr<fsfixtures::TempDir> made_;
};

struct ReadCase {
  const char* name;
  std::vector<std::string> options;
  // Where libsndfile starts and how much it reads, in seconds (-1: to the
  // end).
  double from;
  double length;
  bool piped;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class LongVorbisReadTest : public LongVorbisFile, public ::testing::WithParamInterface<ReadCase> {};

// -l ends the run with the reader closed while its decoders are busy.
TEST_P(LongVorbisReadTest, GivesLibsndfilesSamples) {
  const ReadCase& c = GetParam();
  std::vector<std::string> args = {"-nosetup", "-q", "-ob", "33"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {"-O", path("out.wav")});
  ProgramResult result;
  if (c.piped) {
    std::vector<std::string> shell = {"-c", "cat \"$0\" | exec \"$@\"", original(), WAVRY_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    shell.push_back("-");
    result = runner_->run("/bin/sh", shell, dir_);
  } else {
    args.push_back(original());
    result = wavry(args);
  }
  ASSERT_EQ(result.status, 0) << result.err;
  const auto frames = [](double seconds) {
    return static_cast<sf_count_t>(std::llround(seconds * kRate));
  };
  const Decoded expected =
      decodeBySndfile(original(), frames(c.from), c.length < 0 ? -1 : frames(c.length));
  expectSameSamples(readFullScale(path("out.wav")), expected.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LongVorbisReadTest,
    ::testing::Values(ReadCase{"whole", {}, 0, -1, false},
                      ReadCase{"offset_into_the_middle", {"-o", "7.3"}, 7.3, -1, false},
                      ReadCase{"offset_later", {"-o", "15.5"}, 15.5, -1, false},
                      ReadCase{"offset_near_the_end", {"-o", "25"}, 25, -1, false},
                      ReadCase{"stopped_early", {"-l", "2.5"}, 0, 2.5, false},
                      ReadCase{"offset_and_stopped", {"-o", "4", "-l", "6"}, 4, 6, false},
                      ReadCase{"piped", {}, 0, -1, true},
                      ReadCase{"piped_from_an_offset", {"-o", "3"}, 3, -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without libvorbisfile libsndfile decodes the whole file, as it decodes a
// short one.
TEST_F(LongVorbisFile, WithoutLibvorbisfileLibsndfileDecodesItAll) {
  if (!canHideLibraries()) GTEST_SKIP() << "no mount namespace to hide libvorbisfile in";
  const ProgramResult result = wavryWithout(
      "libvorbisfile.so.3", {"-nosetup", "-q", "-ob", "33", "-O", path("out.wav"), original()});
  ASSERT_EQ(result.status, 0) << result.err;
  expectSameSamples(readFullScale(path("out.wav")), decodeBySndfile(original()).samples);
}

// A stop while the decoders are ahead ends the run at once: closing the
// reader stops them wherever they are, decoding or waiting for room, and
// the output's header counts the whole frames written.
TEST_F(LongVorbisFile, StopWhileTheDecodersAreAheadEndsTheRun) {
  const std::string out = path("out.wav");
  const pid_t pid =
      runner_->start(WAVRY_PATH, {"-nosetup", "-q", "-ob", "33", "-O", out, original()}, dir_);
  // A twentieth of the sound written, so that the decoders are under way.
  const auto written = [&out] {
    std::error_code error;
    return fs::file_size(out, error);
  };
  for (int i = 0; i < 20000 && (written() == static_cast<std::uintmax_t>(-1) || written() < 500000);
       ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  kill(pid, SIGINT);
  const auto sent = std::chrono::steady_clock::now();
  const ProgramResult result = runner_->finish(pid, std::chrono::seconds(20));
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(result.status, 130) << result.err;
  EXPECT_EQ(result.signal, 0);
  EXPECT_LT(took, std::chrono::seconds(5));
  const std::vector<double> kept = readFullScale(out);
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), static_cast<std::size_t>(kOffsetSamples));
  const std::vector<double> expected = decodeBySndfile(original()).samples;
  ASSERT_LE(kept.size(), expected.size());
  expectSameSamples(
      kept, {expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(kept.size())});
}

// A writer slower than the decoders, as a pipe read at its own pace is,
// leaves them waiting for room; the end -l sets closes the reader then,
// and the run ends with the frames it asked for.
TEST_F(LongVorbisFile, EndWhileTheDecodersWaitForRoom) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const pid_t pid = runner_->start(
      WAVRY_PATH, {"-nosetup", "-q", "-l", "1.5", "-O", path("fifo"), original()}, dir_);
  const int fifo = open(path("fifo").c_str(), O_RDONLY);  // returns once wavry opened it
  ASSERT_GE(fifo, 0);
  std::string bytes;
  std::vector<char> block(1 << 14);
  for (;;) {
    // A run that hangs as it closes the reader keeps the pipe open and
    // silent.
    pollfd waiting{fifo, POLLIN, 0};
    if (poll(&waiting, 1, 5000) <= 0) break;
    const ssize_t got = read(fifo, block.data(), block.size());
    if (got <= 0) break;
    bytes.append(block.data(), static_cast<std::size_t>(got));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  close(fifo);
  const ProgramResult result = runner_->finish(pid, std::chrono::seconds(20));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.signal, 0);
  writeFile(path("out.wav"), bytes);
  EXPECT_EQ(readSound(path("out.wav")).frames(), kRate * 3 / 2);
}

// --- Cut, damaged, chained and moved files ----------------------------------------------

struct DamageCase {
  const char* name;
  // Where the bytes are cut or damaged, as a part of the file's length;
  // how far the granule positions move.
  double at;
  enum { Cut, Damaged, Chained, Moved } kind;
};

// The Ogg checksum: CRC-32 with the polynomial 0x04c11db7, unreflected.
std::uint32_t oggChecksum(const std::string& page) {
  std::uint32_t crc = 0;
  for (unsigned char byte : page) {
    crc ^= static_cast<std::uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// bytes with every granule position past the headers' moved by delta and
// each page's checksum made again: a stream whose first page says it
// begins further on (delta > 0), as a recording of a live stream does, or
// whose first samples are to be dropped (delta < 0).
std::string moveGranules(std::string bytes, std::int64_t delta) {
  for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
    std::string page = bytes.substr(at, 27);
    const auto segments = static_cast<unsigned char>(page[26]);
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
      size += static_cast<unsigned char>(bytes[at + 27 + i]);
    page = bytes.substr(at, size);
    std::int64_t granule = 0;
    std::memcpy(&granule, page.data() + 6, 8);  // little-endian, as the machine
    if (granule > 0) granule = std::max<std::int64_t>(granule + delta, 0);
    std::memcpy(page.data() + 6, &granule, 8);
    std::memset(page.data() + 22, 0, 4);
    const std::uint32_t checksum = oggChecksum(page);
    std::memcpy(page.data() + 22, &checksum, 4);
    bytes.replace(at, size, page);
    at += size;
  }
  return bytes;
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class LongVorbisDamageTest : public LongVorbisFile,
                             public ::testing::WithParamInterface<DamageCase> {};

// Whatever libsndfile makes of the file, the run gives: the same samples,
// and a read error with its text where it reports one.
TEST_P(LongVorbisDamageTest, EndsAsLibsndfileDoes) {
  const DamageCase& c = GetParam();
  std::string bytes = readFile(original());
  const auto at = static_cast<std::size_t>(c.at * static_cast<double>(bytes.size()));
  if (c.kind == DamageCase::Cut) bytes.resize(at);
  if (c.kind == DamageCase::Damaged)
    for (std::size_t i = at; i < at + 48 && i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  if (c.kind == DamageCase::Chained) bytes += readFile(second());
  if (c.kind == DamageCase::Moved) bytes = moveGranules(bytes, static_cast<std::int64_t>(c.at));
  const std::string in = path("in.ogg");
  writeFile(in, bytes);
  const Decoded expected = decodeBySndfile(in);
  const ProgramResult result = wavry({"-nosetup", "-q", "-ob", "33", "-O", path("out.wav"), in});
  if (expected.error.empty()) {
    EXPECT_EQ(result.status, 0) << result.err;
  } else {
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_TRUE(contains(result.err, "Read error in ")) << result.err;
  }
  expectSameSamples(readFullScale(path("out.wav")), expected.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LongVorbisDamageTest,
    ::testing::Values(DamageCase{"cut_a_fifth_short", 0.8, DamageCase::Cut},
                      DamageCase{"cut_by_a_byte", 1.0 - 1e-9, DamageCase::Cut},
                      DamageCase{"cut_near_the_end", 0.97, DamageCase::Cut},
                      DamageCase{"damaged_early", 0.2, DamageCase::Damaged},
                      DamageCase{"damaged_in_the_middle", 0.5, DamageCase::Damaged},
                      DamageCase{"damaged_near_the_end", 0.98, DamageCase::Damaged},
                      DamageCase{"chained", 1.0, DamageCase::Chained},
                      DamageCase{"begins_past_granule_zero", 50000, DamageCase::Moved},
                      DamageCase{"first_samples_dropped", -1000, DamageCase::Moved}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
