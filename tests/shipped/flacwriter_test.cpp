// The FLAC writer encodes its parts apart, on several threads, and joins
// them: the file must be the one libFLAC makes of the whole stream at
// once, as libsndfile writes it, decode to exactly the samples written,
// and pass the reference decoder's test of its checks and signature.
#include <gtest/gtest.h>
#include <sched.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/flac/flacfile.h"
#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"

namespace shipped {
namespace {

using SndFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

bool flacTestPasses(const std::string& file) {
  const std::string command = std::string(FLAC_PROGRAM) + " -s -t '" + file + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Every sample of file as libsndfile reads it, on the 32-bit scale.
std::vector<int> samplesOf(const std::string& file, SF_INFO& info) {
  SndFile opened(sf_open(file.c_str(), SFM_READ, &info), sf_close);
  if (opened == nullptr) return {};
  std::vector<int> samples(static_cast<std::size_t>(info.frames * info.channels));
  samples.resize(static_cast<std::size_t>(sf_readf_int(opened.get(), samples.data(), info.frames) *
                                          info.channels));
  return samples;
}

// The same samples as libsndfile writes them into a FLAC of its own.
std::string libsndfileFlac(const std::string& file, const SF_INFO& read,
                           const std::vector<int>& samples) {
  SF_INFO info = read;
  info.format = SF_FORMAT_FLAC | (read.format & SF_FORMAT_SUBMASK);
  SndFile opened(sf_open(file.c_str(), SFM_WRITE, &info), sf_close);
  if (opened == nullptr) return "";
  sf_writef_int(opened.get(), samples.data(),
                static_cast<sf_count_t>(samples.size()) / info.channels);
  opened.reset();
  return fsfixtures::readFile(file);
}

// The writer encodes on as many threads as the processors it may run on:
// on one, the caller encodes the whole stream itself.
class OneProcessor {
 public:
  OneProcessor() {
    sched_getaffinity(0, sizeof kept_, &kept_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &kept_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneProcessor() { sched_setaffinity(0, sizeof kept_, &kept_); }

 private:
  cpu_set_t kept_{};
};

struct FlacCase {
  int samp_bit;
  int num_channel;
  bool one_processor;
};

void PrintTo(const FlacCase& c, std::ostream* os) {
  *os << c.samp_bit << " bits, " << c.num_channel << (c.one_processor ? ", one processor" : "");
}

class FlacWriter : public ShippedTest, public ::testing::WithParamInterface<FlacCase> {
 protected:
  void SetUp() override {
    if (GetParam().one_processor) one_processor_.emplace();
  }
  void TearDown() override { one_processor_.reset(); }

  std::optional<OneProcessor> one_processor_;
};

// Lengths each side of a block and of a part, and one of many parts: more
// than the workers hold at once, ending in a part cut short.
std::vector<int> lengthsFor(int num_channel) {
  const auto part = static_cast<int>(zvflac::partFrames(num_channel));
  return {1, 4095, 4096, 4097, part - 1, part, part + 1, 5 * part + 4097};
}

TEST_P(FlacWriter, JoinedPartsAreTheWholeStreamLibsndfileWrites) {
  const FlacCase& c = GetParam();
  for (const int frames : lengthsFor(c.num_channel)) {
    SCOPED_TRACE(std::to_string(frames) + " frames");
    const Sound written = exactSound(c.samp_bit, c.num_channel, 44100.0, frames);
    const std::string file = path("out.flac");
    ASSERT_EQ(writeSound("output_sndfile", file, written, "flac"), 1);
    EXPECT_TRUE(flacTestPasses(file));

    const ReadBack back = readSound(file);
    ASSERT_EQ(back.sound.samples.size(), written.samples.size());
    for (std::size_t i = 0; i < written.samples.size(); ++i)
      ASSERT_EQ(back.sound.samples[i], written.samples[i]) << "sample " << i;

    SF_INFO info{};
    const std::vector<int> samples = samplesOf(file, info);
    EXPECT_EQ(info.frames, frames);
    EXPECT_TRUE(fsfixtures::readFile(file) == libsndfileFlac(path("ref.flac"), info, samples));
  }
}

// A stream without samples is still a stream: its header, no frames.
TEST_P(FlacWriter, NoSamplesMakeAStreamOfNone) {
  const FlacCase& c = GetParam();
  const std::string file = path("empty.flac");
  ASSERT_EQ(
      writeSound("output_sndfile", file, exactSound(c.samp_bit, c.num_channel, 44100.0, 0), "flac"),
      1);
  EXPECT_TRUE(flacTestPasses(file));
  const ReadBack back = readSound(file);
  EXPECT_EQ(back.error, 1);
  EXPECT_EQ(back.sound.num_channel, c.num_channel);
  EXPECT_EQ(back.sound.samp_bit, c.samp_bit);
  EXPECT_TRUE(back.sound.samples.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, FlacWriter,
                         ::testing::Values(FlacCase{8, 1, false}, FlacCase{8, 2, false},
                                           FlacCase{16, 1, false}, FlacCase{16, 2, false},
                                           FlacCase{16, 6, false}, FlacCase{24, 1, false},
                                           FlacCase{24, 2, false}, FlacCase{24, 6, false},
                                           FlacCase{8, 2, true}, FlacCase{16, 1, true},
                                           FlacCase{16, 2, true}, FlacCase{24, 6, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.samp_bit) + "bits" +
                                  std::to_string(info.param.num_channel) + "channels" +
                                  (info.param.one_processor ? "OneProcessor" : "");
                         });

// The host hands 8 and 24 bits in wider containers, where a value past
// the width can arrive: it is clipped to the width, not wrapped.
TEST_F(ShippedTest, FlacValuesPastTheWidthAreClipped) {
  const struct {
    int samp_bit;
    std::vector<std::int32_t> given;
    std::vector<int> kept;  // as libsndfile reads them back, on the 32-bit scale
  } cases[] = {
      {8,
       {200, -200, 127, -128, 32767, -32768},
       {127 << 24, -128 << 24, 127 << 24, -128 << 24, 127 << 24, -128 << 24}},
      {24,
       {1 << 23, -(1 << 23) - 1, (1 << 23) - 1, INT32_MAX, INT32_MIN, 5},
       {0x7FFFFF00, INT32_MIN, 0x7FFFFF00, 0x7FFFFF00, INT32_MIN, 5 << 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.samp_bit) + " bits");
    const std::string file = path("clipped.flac");
    char reason[128] = "";
    void* flac = zvflac::kFlacFile.open(file.c_str(), c.samp_bit, 2, 44100, 0, zvSongInfo{},
                                        std::span<char>(reason));
    ASSERT_NE(flac, nullptr) << reason;
    const auto count = static_cast<std::int64_t>(c.given.size());
    if (c.samp_bit == 8) {
      const std::vector<short> shorts(c.given.begin(), c.given.end());
      EXPECT_EQ(zvflac::kFlacFile.write(flac, shorts.data(), count), count);
    } else {
      EXPECT_EQ(zvflac::kFlacFile.write(flac, c.given.data(), count), count);
    }
    ASSERT_TRUE(zvflac::kFlacFile.close(flac));
    EXPECT_TRUE(flacTestPasses(file));
    SF_INFO info{};
    EXPECT_EQ(samplesOf(file, info), c.kept);
  }
}

// However the host cuts its writes, across blocks and parts, the stream
// is the same.
TEST_F(ShippedTest, FlacWritesOfAnySizeMakeOneStream) {
  constexpr int kChannels = 2;
  const int frames = 2 * static_cast<int>(zvflac::partFrames(kChannels)) + 5;
  std::vector<short> samples;
  for (const double value : exactsamples::exactSamples(16, frames * kChannels))
    samples.push_back(static_cast<short>(value * 32768.0));
  std::string first;
  for (const int piece : {frames, 997, 4096, 1}) {
    SCOPED_TRACE(std::to_string(piece) + " frames a write");
    const std::string file = path("pieces.flac");
    char reason[128] = "";
    void* flac = zvflac::kFlacFile.open(file.c_str(), 16, kChannels, 44100, 0, zvSongInfo{},
                                        std::span<char>(reason));
    ASSERT_NE(flac, nullptr) << reason;
    for (int at = 0; at < frames; at += piece) {
      const std::int64_t count = std::int64_t{std::min(piece, frames - at)} * kChannels;
      ASSERT_EQ(zvflac::kFlacFile.write(flac, samples.data() + at * kChannels, count), count);
    }
    ASSERT_TRUE(zvflac::kFlacFile.close(flac));
    if (first.empty()) {
      first = fsfixtures::readFile(file);
      EXPECT_TRUE(flacTestPasses(file));
    }
    EXPECT_TRUE(fsfixtures::readFile(file) == first);
  }
}

// Rates a frame header cannot code are refused when the file opens, not
// found out when the first part is encoded.
TEST_F(ShippedTest, FlacRefusesRatesItsFramesCannotCode) {
  const struct {
    int rate;
    bool taken;
  } cases[] = {{1, true},      {65535, true},   {65536, false}, {96010, true},
               {655350, true}, {655360, false}, {700001, false}};
  for (const auto& c : cases) {
    char reason[128] = "";
    void* flac = zvflac::kFlacFile.open(path("r.flac").c_str(), 16, 1, c.rate, 0, zvSongInfo{},
                                        std::span<char>(reason));
    EXPECT_EQ(flac != nullptr, c.taken) << c.rate << " Hz";
    if (flac != nullptr) {
      EXPECT_TRUE(zvflac::kFlacFile.close(flac));
      EXPECT_TRUE(flacTestPasses(path("r.flac"))) << c.rate << " Hz";
    } else {
      EXPECT_NE(std::string(reason).find("rates"), std::string::npos) << reason;
    }
  }
}

}  // namespace
}  // namespace shipped
