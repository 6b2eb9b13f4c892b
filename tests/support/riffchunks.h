// WAV files made chunk by chunk, for shapes no writer makes: chunks that
// claim other sizes than they hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace riffchunks {

// A chunk of id claiming size bytes around body, padded to an even size.
inline std::string chunk(const std::string& id, std::uint32_t size, const std::string& body) {
  std::string bytes = id;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((size >> shift) & 0xFF);
  bytes += body;
  if (body.size() % 2 != 0) bytes += '\0';
  return bytes;
}

// A chunk claiming the size its body has.
inline std::string chunk(const std::string& id, const std::string& body) {
  return chunk(id, static_cast<std::uint32_t>(body.size()), body);
}

inline std::string riffWave(const std::string& chunks) { return chunk("RIFF", "WAVE" + chunks); }

// Little-endian 16-bit values, as fmt fields and PCM samples are stored.
inline std::string le16(const std::vector<std::int16_t>& values) {
  std::string bytes;
  for (const std::int16_t value : values) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
  }
  return bytes;
}

// The fmt chunk of 16-bit mono PCM at 8000 Hz: PCM, 1 channel, 8000 Hz,
// 16000 bytes a second, 2 bytes a frame, 16 bits.
inline std::string mono16Format() { return chunk("fmt ", le16({1, 1, 8000, 0, 16000, 0, 2, 16})); }

inline std::string data16(const std::vector<std::int16_t>& samples) {
  return chunk("data", le16(samples));
}

// A LIST of type whose one sub-chunk, empty, claims claimed bytes.
inline std::string damagedList(const std::string& type, std::uint32_t claimed) {
  return chunk("LIST", type + chunk("INAM", claimed, ""));
}

}  // namespace riffchunks
