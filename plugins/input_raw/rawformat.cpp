#include "plugins/input_raw/rawformat.h"

#include <array>
#include <bit>
#include <cstring>

#include "plugins/common/samplewidth.h"
#include "plugins/common/text.h"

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
    case 32: case zvplug::kFloatBits: return 4;
    case zvplug::kDoubleBits: return 8;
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

void decodeOne(unsigned char* block, int index, const RawFormat& format) noexcept {
  const int bytes = fileBytesPerSample(format.samp_bit);
  const unsigned char* raw = block + static_cast<std::size_t>(index) * bytes;
  const std::uint64_t bits = assemble(raw, bytes, format.order);
  switch (format.samp_bit) {
    case 8:
      store<std::int16_t>(block, index,
                          static_cast<std::int16_t>(format.unsigned_8bit
                                                        ? static_cast<int>(bits) - 128
                                                        : static_cast<std::int8_t>(bits)));
      break;
    case 16:
      store(block, index, static_cast<std::int16_t>(bits));
      break;
    case 24:
      // Moved to the top of 32 bits and back, so the sign bit spreads.
      store(block, index, static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) << 8) >> 8);
      break;
    case 32:
      store(block, index, static_cast<std::int32_t>(bits));
      break;
    case zvplug::kFloatBits:
      store(block, index,
            static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
      break;
    default:
      store(block, index, std::bit_cast<double>(bits));
      break;
  }
}

}  // namespace

void decodeInPlace(unsigned char* block, int count, const RawFormat& format) noexcept {
  // Sample i is read whole before its wider result is stored over it, and
  // every result lies at or after its own raw bytes.
  for (int i = count - 1; i >= 0; --i) decodeOne(block, i, format);
}

}  // namespace zvraw
