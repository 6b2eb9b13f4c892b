#include "plugins/output_wav/wavheader.h"

#include <sndfile.h>

#include <cstddef>
#include <cstring>

#include "plugins/sndfile/songtags.h"
#include "zv/sampledata.h"

namespace zvwav {

namespace {

// --- Layouts ----------------------------------------------------------------------

// A little-endian number kept as its bytes, so that the records below have
// no padding and the same bytes on any host.
template <std::size_t N>
struct LittleEndian {
  std::uint8_t bytes[N];
  // Low byte first: 0x1234 in two bytes becomes 0x34, 0x12. Bits above N bytes are dropped
  // silently, so a size past 32 bits must be replaced before it gets to a Le32.
  void set(std::uint64_t value) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
};
using Le16 = LittleEndian<2>;
using Le32 = LittleEndian<4>;
using Le64 = LittleEndian<8>;

// The size counts what follows these 8 bytes, without the head itself and without a pad byte after
// an odd body.
struct ChunkHead {
  char id[4];
  Le32 size;
};

struct RiffHead {
  ChunkHead chunk;
  char wave[4];
};

// RF64's sizes; in a RIFF file the same bytes are a JUNK chunk.
struct Ds64 {
  ChunkHead chunk;
  Le64 riff_size;
  Le64 data_size;
  Le64 sample_count;
  // Never set, so it keeps the zero that append gives it: the ds64 has no table after it.
  Le32 table_length;
};

struct WaveFormat {
  Le16 format_tag;
  Le16 channels;
  Le32 samples_per_sec;
  Le32 avg_bytes_per_sec;
  Le16 block_align;
  Le16 bits_per_sample;
};

struct PcmFormatChunk {
  ChunkHead chunk;
  WaveFormat format;
};

struct FloatFormatChunk {
  ChunkHead chunk;
  WaveFormat format;
  Le16 extra_size;
};

struct ExtensibleFormatChunk {
  ChunkHead chunk;
  WaveFormat format;
  Le16 extra_size;
  Le16 valid_bits;
  Le32 channel_mask;
  std::uint8_t sub_format[16];
};

struct FactChunk {
  ChunkHead chunk;
  Le32 sample_length;
};

// Records are laid over the buffer at whatever offset comes next, such as a fact chunk at 12 + 36
// + 26 = 74. That works because they consist of single bytes and need no alignment; a plain
// integer member would break it.
static_assert(sizeof(ChunkHead) == 8 && offsetof(ChunkHead, size) == 4);
static_assert(sizeof(RiffHead) == 12 && offsetof(RiffHead, wave) == 8);
static_assert(sizeof(Ds64) == 36 && offsetof(Ds64, riff_size) == 8 &&
              offsetof(Ds64, data_size) == 16 && offsetof(Ds64, sample_count) == 24 &&
              offsetof(Ds64, table_length) == 32);
static_assert(sizeof(WaveFormat) == 16 && offsetof(WaveFormat, channels) == 2 &&
              offsetof(WaveFormat, samples_per_sec) == 4 &&
              offsetof(WaveFormat, avg_bytes_per_sec) == 8 &&
              offsetof(WaveFormat, block_align) == 12 &&
              offsetof(WaveFormat, bits_per_sample) == 14);
static_assert(sizeof(PcmFormatChunk) == 24 && offsetof(PcmFormatChunk, format) == 8);
static_assert(sizeof(FloatFormatChunk) == 26 && offsetof(FloatFormatChunk, extra_size) == 24);
static_assert(sizeof(ExtensibleFormatChunk) == 48 &&
              offsetof(ExtensibleFormatChunk, extra_size) == 24 &&
              offsetof(ExtensibleFormatChunk, valid_bits) == 26 &&
              offsetof(ExtensibleFormatChunk, channel_mask) == 28 &&
              offsetof(ExtensibleFormatChunk, sub_format) == 32);
static_assert(sizeof(FactChunk) == 12 && offsetof(FactChunk, sample_length) == 8);
// The largest header: every fixed chunk, and a LIST of nine INFO texts of
// at most 128 bytes, each with its head, NUL and pad byte.
static_assert(sizeof(RiffHead) + sizeof(Ds64) + sizeof(ExtensibleFormatChunk) +
                  sizeof(FactChunk) + sizeof(ChunkHead) + 4 +
                  9 * (sizeof(ChunkHead) + 128 + 2) + sizeof(ChunkHead) <=
              Header::kCapacity);

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// A size that says "unknown": what sox and ffmpeg read as a stream's end.
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

// A KSDATAFORMAT_SUBTYPE GUID (PCM, IEEE_FLOAT): the format tag, then the
// tail that every WAVE subtype shares.
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The speakers of the usual layouts of 1 to 8 channels; none named beyond.
constexpr std::uint32_t kChannelMasks[] = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};

// Six channels give 0x3F; nine give 0, which assigns no speakers.
std::uint32_t channelMaskOf(int num_channel) {
  constexpr int kKnown = sizeof kChannelMasks / sizeof kChannelMasks[0];
  return num_channel >= 1 && num_channel <= kKnown ? kChannelMasks[num_channel - 1] : 0;
}

bool isFloat(int samp_bit) {
  return samp_bit == ZV_SAMP_BIT_FLOAT || samp_bit == ZV_SAMP_BIT_DOUBLE;
}

// --- Building ----------------------------------------------------------------------

// Appends records to a header, refusing what would not fit.
struct Appender {
  Header& header;
  template <typename Record>
  Record* append() {
    // The fixed chunks use the result unchecked, relying on the capacity assertion above. A record
    // added to the header must be counted there too.
    if (header.size + sizeof(Record) > Header::kCapacity) return nullptr;
    auto* record = reinterpret_cast<Record*>(header.bytes + header.size);
    // Fields that callers leave alone rely on this zero, among them the float chunk's extra_size
    // and the second byte of sub_format.
    std::memset(record, 0, sizeof(Record));
    header.size += sizeof(Record);
    return record;
  }
  // Bytes that do not fit are left out whole and without a sign, so a caller that cares checks the
  // room first, as appendInfoText does.
  void appendBytes(const void* data, std::size_t size) {
    if (header.size + size > Header::kCapacity) return;
    std::memcpy(header.bytes + header.size, data, size);
    header.size += size;
  }
};

void setId(ChunkHead& chunk, const char (&id)[5], std::uint64_t size) {
  std::memcpy(chunk.id, id, 4);
  chunk.size.set(size);
}

// The sizes come from the stored width: 24-bit stereo at 48000 Hz has blocks of 2 * 3 = 6 bytes
// and 288000 bytes a second. The rate is widened before it is multiplied, so the product does not
// overflow an int.
void fillWaveFormat(WaveFormat& wave, std::uint16_t tag, const SampleFormat& format) {
  const int bytes = storedBytes(format.samp_bit);
  wave.format_tag.set(tag);
  wave.channels.set(static_cast<std::uint64_t>(format.num_channel));
  wave.samples_per_sec.set(static_cast<std::uint64_t>(format.samp_freq));
  wave.avg_bytes_per_sec.set(static_cast<std::uint64_t>(format.samp_freq) *
                             static_cast<std::uint64_t>(bytes * format.num_channel));
  wave.block_align.set(static_cast<std::uint64_t>(bytes * format.num_channel));
  wave.bits_per_sample.set(static_cast<std::uint64_t>(8 * bytes));
}

// More than two channels take the extensible form, whose mask names
// their speakers (6 is 5.1), and so do integers of more than 16 bits; the
// rest take the plain form of their data, PCM or IEEE float. The
// extensible form's subformat is that data's tag.
bool isExtensible(const SampleFormat& format) {
  return format.num_channel > 2 || (!isFloat(format.samp_bit) && format.samp_bit > 16);
}

void appendFormat(Appender& out, const SampleFormat& format) {
  const std::uint16_t data_tag = isFloat(format.samp_bit) ? kFormatFloat : kFormatPcm;
  if (isExtensible(format)) {
    auto* chunk = out.append<ExtensibleFormatChunk>();
    setId(chunk->chunk, "fmt ", sizeof *chunk - sizeof(ChunkHead));
    fillWaveFormat(chunk->format, kFormatExtensible, format);
    chunk->extra_size.set(22);
    chunk->valid_bits.set(static_cast<std::uint64_t>(8 * storedBytes(format.samp_bit)));
    chunk->channel_mask.set(channelMaskOf(format.num_channel));
    chunk->sub_format[0] = static_cast<std::uint8_t>(data_tag);
    std::memcpy(chunk->sub_format + 2, kSubFormatTail, sizeof kSubFormatTail);
  } else if (data_tag == kFormatFloat) {
    auto* chunk = out.append<FloatFormatChunk>();
    setId(chunk->chunk, "fmt ", sizeof *chunk - sizeof(ChunkHead));
    fillWaveFormat(chunk->format, kFormatFloat, format);
  } else {
    auto* chunk = out.append<PcmFormatChunk>();
    setId(chunk->chunk, "fmt ", sizeof *chunk - sizeof(ChunkHead));
    fillWaveFormat(chunk->format, kFormatPcm, format);
  }
}

// The INFO ids of libsndfile's strings, as libsndfile reads them back.
const char* infoIdOf(int sf_string) {
  switch (sf_string) {
    case SF_STR_TITLE: return "INAM";
    case SF_STR_ARTIST: return "IART";
    case SF_STR_ALBUM: return "IPRD";
    case SF_STR_GENRE: return "IGNR";
    case SF_STR_DATE: return "ICRD";
    case SF_STR_COMMENT: return "ICMT";
    case SF_STR_COPYRIGHT: return "ICOP";
    case SF_STR_SOFTWARE: return "ISFT";
    case SF_STR_TRACKNUMBER: return "ITRK";
    default: return nullptr;
  }
}

// One INFO text: its id, its size with the NUL, the text, a pad byte to an
// even size.
void appendInfoText(int sf_string, const char* text, void* user) {
  Appender& out = *static_cast<Appender*>(user);
  const char* id = infoIdOf(sf_string);
  const std::size_t size = std::strlen(text) + 1;
  // The room for head, text and pad is checked at once, so a text that does not fit is dropped
  // entirely instead of leaving a head without its text.
  if (id == nullptr || out.header.size + sizeof(ChunkHead) + size + 1 > Header::kCapacity) return;
  auto* chunk = out.append<ChunkHead>();
  std::memcpy(chunk->id, id, 4);
  // The pad byte is not counted here but is in the LIST size: a text of 4 letters has size 5 and
  // takes 8 + 5 + 1 = 14 bytes.
  chunk->size.set(size);
  out.appendBytes(text, size);
  if (size % 2 != 0) out.appendBytes("", 1);
}

void appendTags(Appender& out, const zvSongInfo& tags) {
  const std::size_t start = out.header.size;
  auto* list = out.append<ChunkHead>();
  out.appendBytes("INFO", 4);
  zvsnd::forEachTag(tags, appendInfoText, &out);
  // Measured from what was appended, so texts that were skipped do not count. The 4 bytes of
  // "INFO" are included, which is why exactly 4 means that no text went in.
  const std::size_t size = out.header.size - start - sizeof(ChunkHead);
  if (size == 4) {
    out.header.size = start;  // no text: no LIST
    return;
  }
  setId(*list, "LIST", size);
}

template <typename Record>
Record& at(Header& header, std::size_t offset) {
  return *reinterpret_cast<Record*>(header.bytes + offset);
}

}  // namespace

int storedBytes(int samp_bit) {
  if (samp_bit == ZV_SAMP_BIT_FLOAT) return 4;
  if (samp_bit == ZV_SAMP_BIT_DOUBLE) return 8;
  // Rounds up to whole bytes: 20 bits take 3. The float code 33 would come out as 5 here, so it is
  // handled before.
  return (samp_bit + 7) / 8;
}

void buildHeader(const SampleFormat& format, const zvSongInfo& tags, bool streaming,
                 Header* header) {
  *header = Header{};
  // Set after the reset, which would clear it, and before fixSizes, which depends on it.
  header->streaming = streaming;
  Appender out{*header};
  setId(out.append<RiffHead>()->chunk, "RIFF", 0);
  std::memcpy(at<RiffHead>(*header, 0).wave, "WAVE", 4);
  // A stream's sizes are never fixed, so it has no room for them kept.
  if (!streaming) setId(out.append<Ds64>()->chunk, "JUNK", sizeof(Ds64) - sizeof(ChunkHead));
  appendFormat(out, format);
  if (isFloat(format.samp_bit)) {
    // Offset 0 holds the RIFF head, so 0 can stand for no fact chunk.
    header->fact_at = header->size;
    setId(out.append<FactChunk>()->chunk, "fact", sizeof(FactChunk) - sizeof(ChunkHead));
  }
  appendTags(out, tags);
  // Must stay the last append: the samples follow it directly, and fixSizes counts back from the
  // header's end to find it.
  setId(out.append<ChunkHead>()[0], "data", 0);
  const std::uint64_t none = streaming ? kUnknownSize : 0;
  fixSizes(header, none, none, false);
}

void fixSizes(Header* header, std::uint64_t data_bytes, std::uint64_t frames, bool pad) {
  // With pad, 3 data bytes count as 4 in the RIFF size, while the data chunk still says 3.
  const std::uint64_t padded = data_bytes + (pad && data_bytes % 2 != 0 ? 1 : 0);
  const std::uint64_t riff_size = header->size - sizeof(ChunkHead) + padded;
  // The whole file decides, not the data alone. With an 80-byte header the RIFF size is 72 more
  // than the data, so 4294967223 bytes still make a RIFF and one more makes an RF64.
  const bool rf64 = !header->streaming && riff_size > kUnknownSize;
  // In an RF64 the 32-bit fields all hold 0xFFFFFFFF, even a data size that would fit, and the
  // real values are in the ds64.
  const auto fits = [rf64](std::uint64_t size) { return rf64 ? kUnknownSize : size; };
  RiffHead& riff = at<RiffHead>(*header, 0);
  riff.chunk.size.set(header->streaming ? kUnknownSize : fits(riff_size));
  std::memcpy(riff.chunk.id, rf64 ? "RF64" : "RIFF", 4);
  // A streaming header has its format chunk at this offset, which these writes would destroy.
  if (!header->streaming) {
    Ds64& ds64 = at<Ds64>(*header, sizeof(RiffHead));
    std::memcpy(ds64.chunk.id, rf64 ? "ds64" : "JUNK", 4);
    // Zeros for a RIFF, so a header that was RF64 after an earlier call keeps no old sizes in its
    // JUNK chunk.
    ds64.riff_size.set(rf64 ? riff_size : 0);
    ds64.data_size.set(rf64 ? data_bytes : 0);
    ds64.sample_count.set(rf64 ? frames : 0);
  }
  if (header->fact_at != 0)
    at<FactChunk>(*header, header->fact_at).sample_length.set(fits(frames));
  at<ChunkHead>(*header, header->size - sizeof(ChunkHead)).size.set(fits(data_bytes));
}

}  // namespace zvwav
