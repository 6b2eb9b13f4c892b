// The end-to-end benchmark's own test signals and output checks, kept free
// of the libraries under test so that it judges every tool alike.
//
//   wavtool make FILE SECONDS BITS [CHANNELS]
//                                      44.1 kHz noise plus tones, stereo
//                                      unless CHANNELS is given
//   wavtool check FILE FRAMES[~SLACK] BITS [RATE [CHANNELS]]
//                                      a PCM WAV at RATE Hz (44100 unless
//                                      given) of CHANNELS (2) with FRAMES
//                                      frames of BITS bits, or within SLACK
//                                      frames of it: lossy codecs' decoders
//                                      differ in how much of the encoder's
//                                      delay and padding they drop
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// make() writes this rate into the header and derives its tones from it; check() expects it when
// no RATE is given.
constexpr int kRate = 44100;
// Sizes the tone table in make(). The eighth tone, 440 * 1.5^7 or about 7518 Hz, still lies well
// below half the rate.
constexpr int kMostChannels = 8;

// Closes the file on every early return. The deleter drops fclose's result, so make() closes its
// finished output by hand instead.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Appends the low bytes of value, least significant first; higher bytes are dropped, which is what
// lets a negative sample be stored in 2 or 3 bytes.
void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Builds the value from the last byte down: 44 AC 00 00 (hex) gives 0xAC44, 44100. At most 4 bytes
// fit.
std::uint32_t getLe(const unsigned char* in, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

std::vector<unsigned char> header(std::uint32_t data_bytes, int bits, int channels) {
  const int block_align = channels * bits / 8;
  std::vector<unsigned char> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte prefix: the 44-byte header less 8 is 36.
  putLe(out, 36 + data_bytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe(out, 16, 4);
  putLe(out, 1, 2);  // PCM
  putLe(out, static_cast<std::uint32_t>(channels), 2);
  putLe(out, kRate, 4);
  // Bytes per second: 16-bit stereo has 4-byte frames, so 176400.
  putLe(out, kRate * block_align, 4);
  putLe(out, block_align, 2);
  putLe(out, bits, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  putLe(out, data_bytes, 4);
  return out;
}

// White noise at a quarter of full scale plus a tone per channel (440 Hz
// and up by fifths), so that no encoder meets silence and no sample clips.
int make(const char* path, double seconds, int bits, int channels) {
  // The comma operator prints and then yields the exit code: 2 for arguments that can't be used, 1
  // when the file fails.
  if (bits != 16 && bits != 24) return std::fprintf(stderr, "wavtool: bits are 16 or 24\n"), 2;
  if (channels < 1 || channels > kMostChannels)
    return std::fprintf(stderr, "wavtool: 1 to %d channels\n", kMostChannels), 2;
  // A part of a frame is cut off.
  const auto frames = static_cast<std::uint64_t>(seconds * kRate);
  const int bytes = bits / 8;
  const std::uint64_t data_bytes = frames * static_cast<std::uint64_t>(channels * bytes);
  // The RIFF size, data plus 36, must fit 32 bits. Checked before the file is opened, so a refused
  // request doesn't truncate an existing one.
  if (data_bytes > 0xFFFFFFFFu - 36) return std::fprintf(stderr, "wavtool: too long\n"), 2;
  File file(std::fopen(path, "wb"));
  if (!file) return std::fprintf(stderr, "wavtool: can't write %s\n", path), 1;
  std::vector<unsigned char> out = header(static_cast<std::uint32_t>(data_bytes), bits, channels);
  // The largest positive sample: 32767 for 16 bits, 8388607 for 24.
  const double full = static_cast<double>(1u << (bits - 1)) - 1.0;
  double tones[kMostChannels];
  for (int channel = 0; channel < channels; ++channel)
    tones[channel] = 440.0 * std::pow(1.5, channel);
  // A fixed seed, so every run makes the same noise.
  std::uint32_t noise = 12345;
  for (std::uint64_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      // A linear congruential generator that relies on unsigned wraparound. It steps once per
      // sample, so the channels get different noise.
      noise = noise * 1664525u + 1013904223u;
      // The low bits of such a generator repeat soonest, so only the top 24 are used, scaled to -1
      // up to but not including 1.
      const double random = static_cast<double>(noise >> 8) / (1u << 24) * 2.0 - 1.0;
      // Taken from the frame number rather than summed up, so rounding errors don't accumulate.
      const double phase =
          2.0 * std::numbers::pi * tones[channel] * static_cast<double>(frame) / kRate;
      const double value = 0.25 * random + 0.5 * std::sin(phase);
      // At most 0.75 of full scale, about 24575 at 16 bits. Through int32_t a negative sample
      // keeps its two's complement: -2 at 24 bits is stored as FE FF FF.
      putLe(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * full))),
            bytes);
    }
    // Written in batches of about 64 KiB, the first of them led by the header.
    if (out.size() >= (1u << 16)) {
      if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return 1;
      out.clear();
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return 1;
  // fclose flushes what stdio still buffers, so a full disk may show only here; release() keeps
  // the deleter from closing twice.
  return std::fclose(file.release()) == 0 ? 0 : 1;
}

// Walks the chunks for "fmt " and "data"; any other chunk is passed over.
int check(const char* path, std::uint64_t frames, std::uint64_t slack, int bits,
          std::uint32_t rate, std::uint32_t channels) {
  File file(std::fopen(path, "rb"));
  if (!file) return std::fprintf(stderr, "wavtool: can't read %s\n", path), 1;
  unsigned char riff[12];
  if (std::fread(riff, 1, 12, file.get()) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return std::fprintf(stderr, "wavtool: %s is no WAV file\n", path), 1;
  }
  bool format_ok = false;
  unsigned char chunk[8];
  while (std::fread(chunk, 1, 8, file.get()) == 8) {
    const std::uint32_t size = getLe(chunk + 4, 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || std::fread(fmt, 1, 16, file.get()) != 16) break;
      const std::uint32_t tag = getLe(fmt, 2);
      // Tag 1 is PCM. 0xFFFE is the extensible format, whose sub-format isn't read: rate, channels
      // and bits decide.
      format_ok = (tag == 1 || tag == 0xFFFE) && getLe(fmt + 2, 2) == channels &&
                  getLe(fmt + 4, 4) == rate && getLe(fmt + 14, 2) == static_cast<unsigned>(bits);
      if (!format_ok) {
        std::fprintf(stderr, "wavtool: %s: format %u, %u channels, %u Hz, %u bits\n", path, tag,
                     getLe(fmt + 2, 2), getLe(fmt + 4, 4), getLe(fmt + 14, 2));
        return 1;
      }
      // Skips any extension of the format chunk, plus the pad byte that follows an odd size: a
      // 40-byte chunk leaves 24.
      std::fseek(file.get(), static_cast<long>(size - 16 + (size & 1)), SEEK_CUR);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      const std::uint64_t frame_bytes = channels * static_cast<std::uint64_t>(bits / 8);
      const std::uint64_t got = size / frame_bytes;
      // The larger less the smaller, as an unsigned difference would wrap: 1000 frames found and
      // 1010 expected are 10 off.
      const std::uint64_t off = got > frames ? got - frames : frames - got;
      // A data chunk ahead of the format fails too. The length is the one the chunk header states;
      // the samples aren't read.
      if (!format_ok || size % frame_bytes != 0 || off > slack) {
        std::fprintf(stderr, "wavtool: %s: %u data bytes, %llu frames (within %llu) expected\n",
                     path, size, static_cast<unsigned long long>(frames),
                     static_cast<unsigned long long>(slack));
        return 1;
      }
      return 0;
    } else {
      std::fseek(file.get(), static_cast<long>(size + (size & 1)), SEEK_CUR);
    }
  }
  return std::fprintf(stderr, "wavtool: %s has no format and data chunks\n", path), 1;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "make") == 0)
    return make(argv[2], std::atof(argv[3]), std::atoi(argv[4]),
                argc == 6 ? std::atoi(argv[5]) : 2);
  if (argc >= 5 && argc <= 7 && std::strcmp(argv[1], "check") == 0) {
    char* rest = nullptr;
    // rest stops at the first non-digit: "1000~50" gives 1000 frames and a slack of 50, "1000" a
    // slack of 0.
    const std::uint64_t frames = std::strtoull(argv[3], &rest, 10);
    const std::uint64_t slack = *rest == '~' ? std::strtoull(rest + 1, nullptr, 10) : 0;
    const auto rate = static_cast<std::uint32_t>(argc >= 6 ? std::strtoul(argv[5], nullptr, 10)
                                                           : kRate);
    const auto channels =
        static_cast<std::uint32_t>(argc == 7 ? std::strtoul(argv[6], nullptr, 10) : 2);
    return check(argv[2], frames, slack, std::atoi(argv[4]), rate, channels);
  }
  std::fprintf(stderr,
               "usage: wavtool make FILE SECONDS BITS [CHANNELS] |"
               " check FILE FRAMES[~SLACK] BITS [RATE [CHANNELS]]\n");
  return 2;
}
