#include "wavry/fileinfo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "options/options.h"
#include "plugin/plugintext.h"
#include "pluginio/pluginio.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "zv/sampledata.h"
#include "zv/songinfo.h"

namespace {

// Exit status of a run in which a file could not be read.
constexpr int kUnreadableStatus = 2;

// What the reader tells of one file, or why none could read it.
struct FileFacts {
  std::string name;
  std::string error;
  std::string type;
  double rate = 0.0;
  int channels = 0;
  int bits = 0;
  std::int64_t frames = -1;  // negative: the reader does not know
  std::uint64_t size = 0;
  zvSongInfo song{};
};

// Why no reader took name, in words.
std::string unreadableReason(const char* name) {
  bool is_dir = false;
  std::uint64_t size = 0;
  if (!platformFileInfo(name, &is_dir, &size)) return "there is no such file";
  if (is_dir) return "it is a directory";
  const char* reason = zvGetOpenFailureReason();
  return reason[0] != '\0' ? reason : "no reader recognises this file";
}

// Opens name as the player would, reads what the header says and closes
// it again: no sample is read.
FileFacts readFacts(const char* name, int argc, char** argv) {
  FileFacts facts;
  facts.name = name;
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  zvInitSongInfo(&facts.song);
  int error = 0;
  zvPlugin* input = zvOpenFilePlugin(nullptr, name, "r", ZV_PLUGIN_DEVICE_FILE, &wave,
                                     &facts.song, argc, argv, &error);
  if (input == nullptr) {
    facts.error = unreadableReason(name);
    return facts;
  }
  if (char* type = xzvGetPluginFileDescription(input)) {
    facts.type = type;
    xzvFree(type);
  }
  facts.rate = wave.samp_freq;
  facts.channels = wave.num_channel;
  facts.bits = wave.samp_bit;
  facts.frames = zvGetPluginTotalLength(input);
  zvCloseFilePlugin(input);
  bool is_dir = false;
  platformFileInfo(name, &is_dir, &facts.size);
  return facts;
}

// The usual arrangement of a channel count, as WAVE and SMPTE order them;
// empty where there is none.
const char* layoutOf(int channels) {
  switch (channels) {
    case 1: return "mono";
    case 2: return "stereo";
    case 4: return "quad";
    case 6: return "5.1";
    case 8: return "7.1";
    default: return "";
  }
}

std::string encodingOf(int bits) {
  if (bits == ZV_SAMP_BIT_FLOAT) return "32-bit float";
  if (bits == ZV_SAMP_BIT_DOUBLE) return "64-bit float";
  return std::to_string(bits) + "-bit integer";
}

bool lengthKnown(const FileFacts& facts) { return facts.frames >= 0 && facts.rate > 0.0; }

double seconds(const FileFacts& facts) { return static_cast<double>(facts.frames) / facts.rate; }

// "h:mm:ss.mmm", rounded to the millisecond.
std::string durationText(const FileFacts& facts) {
  const long long ms = std::llround(seconds(facts) * 1000.0);
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// Bits a second over the whole file, header included; 0 without a length.
long long bitRate(const FileFacts& facts) {
  if (!lengthKnown(facts) || facts.frames == 0) return 0;
  return std::llround(static_cast<double>(facts.size) * 8.0 / seconds(facts));
}

// --- Text --------------------------------------------------------------------

void printText(std::FILE* out, const FileFacts& facts) {
  std::fprintf(out, "File: %s\n", facts.name.c_str());
  std::fprintf(out, "Type: %s\n", facts.type.c_str());
  std::fprintf(out, "Sampling Rate: %g Hz\n", facts.rate);
  const char* layout = layoutOf(facts.channels);
  std::fprintf(out, layout[0] != '\0' ? "Channels: %d (%s)\n" : "Channels: %d%s\n",
               facts.channels, layout);
  std::fprintf(out, "Bits/Sample: %d (%s)\n", facts.bits, encodingOf(facts.bits).c_str());
  if (lengthKnown(facts)) {
    std::fprintf(out, "Frames: %lld\n", static_cast<long long>(facts.frames));
    std::fprintf(out, "Duration: %s\n", durationText(facts).c_str());
  } else {
    std::fputs("Frames: unknown\nDuration: unknown\n", out);
  }
  std::fprintf(out, "File Size: %llu bytes\n", static_cast<unsigned long long>(facts.size));
  if (const long long rate = bitRate(facts); rate > 0)
    std::fprintf(out, "Bit Rate: %.1f kbit/s\n", static_cast<double>(rate) / 1000.0);
  zvShowSongInfo(&facts.song, nullptr, out);
}

// --- JSON --------------------------------------------------------------------

// Tags are data of any bytes: a JSON string that any parser takes, UTF-8
// as it is and each other byte as the character of its value, so that
// Latin-1 tags read as what they most likely say.
std::string quoted(const std::string& text) { return jsonPluginText(text); }

// A text of the record up to its NUL, and never past its field.
template <std::size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

struct TextTag {
  std::uint32_t bit;
  const char* key;
  std::string (*text)(const zvSongInfo&);
};

struct NumberTag {
  std::uint32_t bit;
  const char* key;
  std::int32_t zvSongInfo::*number;
};

// clang-format off
constexpr TextTag kTextTags[] = {
    {ZV_SONG_INFO_TITLE, "title", [](const zvSongInfo& s) { return field(s.title); }},
    {ZV_SONG_INFO_ARTIST, "artist", [](const zvSongInfo& s) { return field(s.artist); }},
    // The album artist has no text of its own: artist holds it.
    {ZV_SONG_INFO_ALBUM_ARTIST, "album_artist", [](const zvSongInfo& s) { return field(s.artist); }},
    {ZV_SONG_INFO_ALBUM, "album", [](const zvSongInfo& s) { return field(s.album); }},
    {ZV_SONG_INFO_GENRE, "genre", [](const zvSongInfo& s) { return field(s.genre); }},
    {ZV_SONG_INFO_RELEASE, "release", [](const zvSongInfo& s) { return field(s.release); }},
    {ZV_SONG_INFO_COMPOSER, "composer", [](const zvSongInfo& s) { return field(s.composer); }},
    {ZV_SONG_INFO_LYRICIST, "lyricist", [](const zvSongInfo& s) { return field(s.lyricist); }},
    {ZV_SONG_INFO_PRODUCER, "producer", [](const zvSongInfo& s) { return field(s.producer); }},
    {ZV_SONG_INFO_COPYRIGHT, "copyright", [](const zvSongInfo& s) { return field(s.copyright); }},
    {ZV_SONG_INFO_ENGINEER, "engineer", [](const zvSongInfo& s) { return field(s.engineer); }},
    {ZV_SONG_INFO_ISRC, "isrc", [](const zvSongInfo& s) { return field(s.isrc); }},
    {ZV_SONG_INFO_SOFTWARE, "software", [](const zvSongInfo& s) { return field(s.software); }},
    {ZV_SONG_INFO_SUBJECT, "subject", [](const zvSongInfo& s) { return field(s.subject); }},
    {ZV_SONG_INFO_COMMENT, "comment", [](const zvSongInfo& s) { return field(s.comment); }},
};
// clang-format on

constexpr NumberTag kNumberTags[] = {
    {ZV_SONG_INFO_TRACK, "track", &zvSongInfo::track},
    {ZV_SONG_INFO_TRACK_TOTAL, "track_total", &zvSongInfo::track_total},
    {ZV_SONG_INFO_DISC, "disc", &zvSongInfo::disc},
    {ZV_SONG_INFO_DISC_TOTAL, "disc_total", &zvSongInfo::disc_total},
    {ZV_SONG_INFO_TEMPO, "tempo", &zvSongInfo::tempo},
};

std::string tagsObject(const zvSongInfo& song) {
  std::string json = "{";
  const auto add = [&](const char* key, const std::string& value) {
    json += (json.size() > 1 ? ", " : "") + quoted(key) + ": " + value;
  };
  for (const TextTag& tag : kTextTags) {
    if ((song.info_mask & tag.bit) != 0) add(tag.key, quoted(tag.text(song)));
  }
  for (const NumberTag& tag : kNumberTags) {
    if ((song.info_mask & tag.bit) != 0) add(tag.key, std::to_string(song.*tag.number));
  }
  return json + "}";
}

std::string jsonObject(const FileFacts& facts) {
  std::string json = "{\"name\": " + quoted(facts.name);
  if (!facts.error.empty()) return json + ", \"error\": " + quoted(facts.error) + "}";
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.17g", facts.rate);
  const bool known = lengthKnown(facts);
  const char* layout = layoutOf(facts.channels);
  json += ", \"type\": " + quoted(facts.type) + ", \"sampling_rate\": " + rate +
          ", \"channels\": " + std::to_string(facts.channels) +
          ", \"layout\": " + (layout[0] != '\0' ? quoted(layout) : "null") +
          ", \"bits\": " + std::to_string(facts.bits) +
          ", \"encoding\": " + quoted(encodingOf(facts.bits)) +
          ", \"frames\": " + (known ? std::to_string(facts.frames) : "null") +
          ", \"duration\": " + (known ? quoted(durationText(facts)) : "null") +
          ", \"size\": " + std::to_string(facts.size) + ", \"bit_rate\": " +
          (bitRate(facts) > 0 ? std::to_string(bitRate(facts)) : "null") +
          ", \"tags\": " + tagsObject(facts.song) + "}";
  return json;
}

}  // namespace

int showFileInfo(const char* first, zvOptions* options, int argc, char** argv, bool json) {
  std::FILE* out = zvGetStdout();
  int status = 0;
  if (json) std::fputs("[", out);
  bool shown = false;
  for (const char* name = first; name != nullptr; name = zvGetFile(options)) {
    const FileFacts facts = readFacts(name, argc, argv);
    if (!facts.error.empty()) {
      status = kUnreadableStatus;
      zvWarning("Can't read %s: %s\n", name, facts.error.c_str());
    }
    if (json) {
      std::fprintf(out, "%s\n  %s", shown ? "," : "", jsonObject(facts).c_str());
      shown = true;
    } else if (facts.error.empty()) {
      if (shown) std::fputs("\n", out);
      printText(out, facts);
      shown = true;
    }
    // What was printed comes before the next file's messages on a pipe too.
    std::fflush(out);
  }
  if (json) std::fputs("\n]\n", out);
  return status;
}
