// Float files keep their headroom through wavry: a 32-bit or 64-bit float
// WAV holding values beyond full scale converts at gain 1.0 into the same
// bits, and plays with those values limited to full scale and counted. The
// WAV files are made and read here, byte by byte, so that neither our
// plugins nor libsndfile judge what they wrote.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

// --- WAV files, by hand ---

struct ChunkHeader {
  char id[4];
  std::uint32_t size;
};
static_assert(sizeof(ChunkHeader) == 8);
static_assert(offsetof(ChunkHeader, size) == 4);

// The start of a "fmt " chunk's body.
struct FormatBody {
  std::uint16_t format_tag;
  std::uint16_t channels;
  std::uint32_t samples_per_second;
  std::uint32_t bytes_per_second;
  std::uint16_t block_align;
  std::uint16_t bits_per_sample;
};
static_assert(sizeof(FormatBody) == 16);
static_assert(offsetof(FormatBody, channels) == 2);
static_assert(offsetof(FormatBody, samples_per_second) == 4);
static_assert(offsetof(FormatBody, bytes_per_second) == 8);
static_assert(offsetof(FormatBody, block_align) == 12);
static_assert(offsetof(FormatBody, bits_per_sample) == 14);

constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
// WAVE_FORMAT_EXTENSIBLE keeps the real tag at the start of its sub-format,
// 24 bytes into the body.
constexpr std::size_t kSubFormatOffset = 24;
constexpr int kRate = 8000;
constexpr int kChannels = 2;

template <typename Record>
void append(std::string& bytes, const Record& record) {
  bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
}

ChunkHeader chunk(const char (&id)[5], std::size_t size) {
  ChunkHeader header{};
  std::memcpy(header.id, id, 4);
  header.size = static_cast<std::uint32_t>(size);
  return header;
}

// A plain IEEE-float WAV file of samples, in the machine's (little-endian)
// byte order.
template <typename Sample>
std::string floatWave(const std::vector<Sample>& samples) {
  const std::size_t data_bytes = samples.size() * sizeof(Sample);
  const FormatBody format{kIeeeFloat,
                          kChannels,
                          kRate,
                          kRate * kChannels * sizeof(Sample),
                          kChannels * sizeof(Sample),
                          8 * sizeof(Sample)};
  std::string bytes;
  append(bytes, chunk("RIFF", 4 + sizeof(ChunkHeader) * 2 + sizeof format + data_bytes));
  bytes += "WAVE";
  append(bytes, chunk("fmt ", sizeof format));
  append(bytes, format);
  append(bytes, chunk("data", data_bytes));
  bytes.append(reinterpret_cast<const char*>(samples.data()), data_bytes);
  return bytes;
}

// What a WAV file says of its samples, and their bytes.
struct WaveContents {
  std::uint16_t format_tag = 0;  // the sub-format's for an extensible file
  FormatBody format{};
  std::string data;
};

// Walks the chunks of a RIFF or RF64 WAVE file; nothing when there is no
// format or no data.
std::optional<WaveContents> readWave(const std::string& bytes) {
  if (bytes.size() < 12 || (bytes.compare(0, 4, "RIFF") != 0 && bytes.compare(0, 4, "RF64") != 0) ||
      bytes.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  WaveContents wave;
  bool have_format = false;
  std::uint64_t ds64_data_size = 0;
  for (std::size_t at = 12; at + sizeof(ChunkHeader) <= bytes.size();) {
    ChunkHeader header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    const std::size_t body = at + sizeof header;
    const std::string id(header.id, 4);
    std::uint64_t size = header.size;
    if (id == "ds64" && size >= 16) std::memcpy(&ds64_data_size, bytes.data() + body + 8, 8);
    if (id == "fmt " && size >= sizeof(FormatBody) && body + size <= bytes.size()) {
      std::memcpy(&wave.format, bytes.data() + body, sizeof wave.format);
      wave.format_tag = wave.format.format_tag;
      if (wave.format_tag == kExtensible && size >= kSubFormatOffset + 2)
        std::memcpy(&wave.format_tag, bytes.data() + body + kSubFormatOffset, 2);
      have_format = true;
    }
    if (id == "data") {
      if (size == 0xFFFFFFFF) size = ds64_data_size;
      if (!have_format || body + size > bytes.size()) return std::nullopt;
      wave.data = bytes.substr(body, size);
      return wave;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

template <typename Sample>
std::string bytesOf(const std::vector<Sample>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(Sample));
}

// --- The cases ---

// Overs on both sides and a denormal among values within full scale.
template <typename Sample>
std::vector<Sample> withOvers() {
  return {1.5, -1.25, 0.5, 3.0, -2.0, std::numeric_limits<Sample>::denorm_min(), 1.0, -1.0};
}

// The same as a device plays them, and how many were beyond full scale.
template <typename Sample>
std::vector<Sample> limited() {
  return {1.0, -1.0, 0.5, 1.0, -1.0, std::numeric_limits<Sample>::denorm_min(), 1.0, -1.0};
}
constexpr const char* kLimitedMessage =
    "output_audio: 4 samples beyond full scale were limited to it\n";

struct HeadroomCase {
  const char* name;
  int bits;
  std::string file;
  std::string samples;
  std::string played;
};

void PrintTo(const HeadroomCase& c, std::ostream* os) { *os << c.name; }

template <typename Sample>
HeadroomCase caseOf(const char* name) {
  return {name, 8 * sizeof(Sample), floatWave(withOvers<Sample>()), bytesOf(withOvers<Sample>()),
          bytesOf(limited<Sample>())};
}

class FloatHeadroom : public WavryTest, public ::testing::WithParamInterface<HeadroomCase> {};

TEST_P(FloatHeadroom, ConvertsBitForBitAtGainOne) {
  const HeadroomCase& c = GetParam();
  writeFile(path("in.wav"), c.file);
  const ProgramResult run = wavry({"-q", "-g", "1", "-O", path("out.wav"), path("in.wav")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::optional<WaveContents> out = readWave(readFile(path("out.wav")));
  ASSERT_TRUE(out.has_value()) << "no WAVE format and data in out.wav";
  EXPECT_EQ(out->format_tag, kIeeeFloat);
  EXPECT_EQ(out->format.bits_per_sample, c.bits);
  EXPECT_EQ(out->format.channels, kChannels);
  EXPECT_EQ(out->format.samples_per_second, static_cast<std::uint32_t>(kRate));
  EXPECT_EQ(out->data, c.samples);
}

TEST_P(FloatHeadroom, PlaysTheOversAtFullScaleAndCountsThem) {
  const HeadroomCase& c = GetParam();
  writeFile(path("in.wav"), c.file);
  useAlsaFile();
  const ProgramResult run = wavry({"-q", "-g", "1", "-op", "output_audio", path("in.wav")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kLimitedMessage);
  EXPECT_EQ(readFile(path("played.raw")), c.played);
}

INSTANTIATE_TEST_SUITE_P(Widths, FloatHeadroom,
                         ::testing::Values(caseOf<float>("float32"), caseOf<double>("float64")),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
