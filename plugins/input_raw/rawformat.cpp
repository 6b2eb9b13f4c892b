#include "plugins/input_raw/rawformat.h"

#include <array>
#include <bit>
#include <cstring>

#include "plugins/common/text.h"
#include "zv/sampledata.h"

namespace zvraw {

std::optional<FormatChoice> parseFormatChoice(std::string_view text) noexcept {
  struct Keyword {
    std::string_view word;
    FormatChoice choice;
  };
  static constexpr std::array<Keyword, 10> kKeywords = {{
      {"little", {ByteOrder::Little, {}}}, {"le", {ByteOrder::Little, {}}},
      {"l", {ByteOrder::Little, {}}},      {"big", {ByteOrder::Big, {}}},
      {"be", {ByteOrder::Big, {}}},        {"b", {ByteOrder::Big, {}}},
      {"signed", {{}, false}},             {"s", {{}, false}},
      {"unsigned", {{}, true}},            {"u", {{}, true}},
  }};
  for (const Keyword& keyword : kKeywords) {
    if (zvplug::equalsIgnoringCase(text, keyword.word)) return keyword.choice;
  }
  return std::nullopt;
}

int fileBytesPerSample(int samp_bit) noexcept {
  switch (samp_bit) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: case ZV_SAMP_BIT_FLOAT: return 4;
    case ZV_SAMP_BIT_DOUBLE: return 8;
    default: return 0;
  }
}

namespace {

std::uint64_t assemble(const unsigned char* bytes, int count, ByteOrder order) noexcept {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int index = order == ByteOrder::Big ? i : count - 1 - i;
    value = (value << 8) | bytes[index];
  }
  return value;
}

template <typename T>
void store(unsigned char* block, int index, T value) noexcept {
  std::memcpy(block + static_cast<std::size_t>(index) * sizeof(T), &value, sizeof(T));
}

// The sample at raw as a number: integers at their own scale.
double decodeValue(const unsigned char* raw, const RawFormat& format) noexcept {
  const std::uint64_t bits = assemble(raw, fileBytesPerSample(format.samp_bit), format.order);
  switch (format.samp_bit) {
    case 8:
      return format.unsigned_8bit ? static_cast<int>(bits) - 128 : static_cast<std::int8_t>(bits);
    case 16:
      return static_cast<std::int16_t>(bits);
    case 24:
      // Moved to the top of 32 bits and back, so the sign bit spreads.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) << 8) >> 8;
    case 32:
      return static_cast<std::int32_t>(bits);
    case ZV_SAMP_BIT_FLOAT:
      return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    default:
      return std::bit_cast<double>(bits);
  }
}

// Every value decodeValue gives fits its width's container exactly.
void decodeOne(unsigned char* block, int index, const RawFormat& format) noexcept {
  const int bytes = fileBytesPerSample(format.samp_bit);
  const double value = decodeValue(block + static_cast<std::size_t>(index) * bytes, format);
  switch (zvReaderSampleData(format.samp_bit)) {
    case ZV_SAMPLE_INT16: store(block, index, static_cast<std::int16_t>(value)); break;
    case ZV_SAMPLE_INT32: store(block, index, static_cast<std::int32_t>(value)); break;
    case ZV_SAMPLE_FLOAT:  // never a reader's
    case ZV_SAMPLE_DOUBLE: store(block, index, value); break;
  }
}

}  // namespace

void decodeInPlace(unsigned char* block, int count, const RawFormat& format) noexcept {
  // Sample i is read whole before its wider result is stored over it, and
  // every result lies at or after its own raw bytes.
  for (int i = count - 1; i >= 0; --i) decodeOne(block, i, format);
}

}  // namespace zvraw
