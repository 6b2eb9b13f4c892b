/*
 * Keeps a fixed table of sound file types and answers questions about libsndfile format codes from
 * it. The table is copied once into parallel NULL-terminated lists, and one index stands for the
 * same type in each of them. A format code is split by mask into its major format, which with the
 * subtype picks the list entry, and its subtype, which alone decides the sample width. While a
 * file is open its entry's description points at text composed for that file, until forgetOpenFile
 * puts the table's own text back.
 */
#include "plugins/input_sndfile/filetypes.h"

#include <pthread.h>

#include <array>
#include <cstddef>
#include <cstdio>

#include "zv/sampledata.h"

namespace zvsndin {

namespace {

struct ReaderType {
  const char* name;
  const char* description;
  // The container alone, which an open file's description begins with.
  const char* container;
  const char* filter;
  int major;
  // 0 for every subtype of the major format.
  int subtype;
};

// Headerless RAW is left out: libsndfile cannot recognise it by content.
constexpr std::array<ReaderType, 26> kKnownTypes = {{
    {"wav", "WAV (Microsoft)", "WAV", "*.wav", SF_FORMAT_WAV, 0},
    {"wavex", "WAV with WAVE_FORMAT_EXTENSIBLE", "WAV", "*.wav", SF_FORMAT_WAVEX, 0},
    {"rf64", "RF64 (EBU)", "RF64", "*.rf64", SF_FORMAT_RF64, 0},
    {"w64", "W64 (SoundFoundry WAVE 64)", "W64", "*.w64", SF_FORMAT_W64, 0},
    {"aiff", "AIFF (Apple/SGI)", "AIFF", "*.aiff", SF_FORMAT_AIFF, 0},
    {"au", "AU (Sun/NeXT)", "AU", "*.au", SF_FORMAT_AU, 0},
    {"caf", "CAF (Apple Core Audio File)", "CAF", "*.caf", SF_FORMAT_CAF, 0},
    {"flac", "FLAC (Free Lossless Audio Codec)", "FLAC", "*.flac", SF_FORMAT_FLAC, 0},
    {"ogg", "Ogg Vorbis", "Ogg", "*.ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"opus", "Ogg Opus", "Ogg", "*.opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"mp3", "MPEG Audio (MP1, MP2, MP3)", "MPEG audio", "*.mp3", SF_FORMAT_MPEG, 0},
    {"paf", "PAF (Ensoniq PARIS)", "PAF", "*.paf", SF_FORMAT_PAF, 0},
    {"svx", "IFF (Amiga IFF/SVX8/SV16)", "IFF", "*.iff", SF_FORMAT_SVX, 0},
    {"nist", "NIST Sphere", "NIST Sphere", "*.wav", SF_FORMAT_NIST, 0},
    {"voc", "VOC (Creative Labs)", "VOC", "*.voc", SF_FORMAT_VOC, 0},
    {"ircam", "SF (Berkeley/IRCAM/CARL)", "IRCAM", "*.sf", SF_FORMAT_IRCAM, 0},
    {"mat4", "MAT4 (GNU Octave 2.0 / Matlab 4.2)", "MAT4", "*.mat", SF_FORMAT_MAT4, 0},
    {"mat5", "MAT5 (GNU Octave 2.1 / Matlab 5.0)", "MAT5", "*.mat", SF_FORMAT_MAT5, 0},
    {"pvf", "PVF (Portable Voice Format)", "PVF", "*.pvf", SF_FORMAT_PVF, 0},
    {"xi", "XI (FastTracker 2)", "XI", "*.xi", SF_FORMAT_XI, 0},
    {"htk", "HTK (HMM Tool Kit)", "HTK", "*.htk", SF_FORMAT_HTK, 0},
    {"sds", "SDS (Midi Sample Dump Standard)", "SDS", "*.sds", SF_FORMAT_SDS, 0},
    {"avr", "AVR (Audio Visual Research)", "AVR", "*.avr", SF_FORMAT_AVR, 0},
    {"sd2", "SD2 (Sound Designer II)", "SD2", "*.sd2", SF_FORMAT_SD2, 0},
    {"wve", "WVE (Psion Series 3)", "WVE", "*.wve", SF_FORMAT_WVE, 0},
    {"mpc2k", "MPC (Akai MPC 2k)", "MPC 2k", "*.mpc", SF_FORMAT_MPC2K, 0},
}};

constexpr std::size_t kMaxTypes = kKnownTypes.size();

// The three lists have one slot more than there are types. It is never written and stays null,
// which ends the list for a reader that is given no count.
struct Lists {
  std::array<const ReaderType*, kMaxTypes> types{};
  std::size_t count = 0;
  std::array<const char*, kMaxTypes + 1> names{};
  std::array<const char*, kMaxTypes + 1> descriptions{};
  std::array<const char*, kMaxTypes + 1> filters{};
  // Points into this same object, so a copy of Lists would still show the arrays of the original.
  TypeLists view{names.data(), descriptions.data(), filters.data()};

  // Appends from count on and never resets it, so it may run only once: a second run would write
  // past the arrays.
  void fill() {
    for (const ReaderType& type : kKnownTypes) {
      types[count] = &type;
      names[count] = type.name;
      descriptions[count] = type.description;
      filters[count] = type.filter;
      ++count;
    }
  }
};

// Filled on first use. Every run lists the types, so they are not asked of
// libsndfile, which would then be loaded by every run: the libsndfile the
// package depends on reads them all.
Lists made_lists;
pthread_once_t lists_once = PTHREAD_ONCE_INIT;

void fillLists() { made_lists.fill(); }

// Safe to call from several threads at once: pthread_once makes late callers wait until the lists
// are complete.
const Lists& lists() noexcept {
  pthread_once(&lists_once, fillLists);
  return made_lists;
}

// Returned by value, so the composed text needs no shared buffer and lasts through the caller's
// full expression.
struct Words {
  char text[32];
};

// The coding of the samples in words: the width of PCM and floats, the
// codec's name for the others. A FLAC's width alone: it is no PCM.
Words encodingOf(int sf_format) {
  Words words{};
  const int subtype = sf_format & SF_FORMAT_SUBMASK;
  const int bits = sampleBitsOf(sf_format);
  const char* name = nullptr;
  switch (subtype) {
    case SF_FORMAT_PCM_U8: name = "8-bit unsigned PCM"; break;
    case SF_FORMAT_FLOAT: name = "32-bit float"; break;
    case SF_FORMAT_DOUBLE: name = "64-bit float"; break;
    case SF_FORMAT_ULAW: name = "\u00b5-law"; break;
    case SF_FORMAT_ALAW: name = "A-law"; break;
    case SF_FORMAT_IMA_ADPCM: name = "IMA ADPCM"; break;
    case SF_FORMAT_MS_ADPCM: name = "Microsoft ADPCM"; break;
    case SF_FORMAT_GSM610: name = "GSM 6.10"; break;
    case SF_FORMAT_VORBIS: name = "Vorbis"; break;
    case SF_FORMAT_OPUS: name = "Opus"; break;
    case SF_FORMAT_MPEG_LAYER_I: name = "Layer I"; break;
    case SF_FORMAT_MPEG_LAYER_II: name = "Layer II"; break;
    case SF_FORMAT_MPEG_LAYER_III: name = "Layer III"; break;
    case SF_FORMAT_ALAC_16: case SF_FORMAT_ALAC_20: case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
      // sampleBitsOf gives 24 for 20-bit ALAC, the width it is read at, so the coded width is put
      // in here by hand.
      std::snprintf(words.text, sizeof words.text, "%d-bit ALAC",
                    subtype == SF_FORMAT_ALAC_20 ? 20 : bits);
      return words;
    default: break;
  }
  if (name != nullptr) {
    std::snprintf(words.text, sizeof words.text, "%s", name);
  } else {
    const bool flac = (sf_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    // The signed PCM subtypes are consecutive numbers in libsndfile. 24-bit PCM gives "24-bit PCM"
    // in a WAV but "24-bit" in a FLAC, while 24-bit DWVW falls outside the range and gives "24-bit
    // coded".
    const bool pcm = subtype >= SF_FORMAT_PCM_S8 && subtype <= SF_FORMAT_PCM_32;
    std::snprintf(words.text, sizeof words.text, flac ? "%d-bit" : pcm ? "%d-bit PCM" : "%d-bit coded",
                  bits);
  }
  return words;
}

}  // namespace

const TypeLists& typeLists() noexcept { return lists().view; }

// The list keeps the pointer and not a copy, so description must stay valid until forgetOpenFile
// has run.
void describeOpenFile(int sf_format, char* description) noexcept {
  Lists& made = made_lists;
  // Has to come before made is indexed: typeIndexOf goes through lists(), which fills the lists if
  // nothing has yet.
  const std::size_t index = static_cast<std::size_t>(typeIndexOf(sf_format));
  // WAV and WAVEX share the container name "WAV"; the suffix tells them apart.
  const bool extensible = (sf_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX;
  std::snprintf(description, kFileDescriptionSize, "%s, %s%s", made.types[index]->container,
                encodingOf(sf_format).text, extensible ? ", extensible" : "");
  made.descriptions[index] = description;
}

// Restores every entry, so it needs no index of the file that was open. Before the lists are
// filled count is 0 and nothing happens.
void forgetOpenFile() noexcept {
  Lists& made = made_lists;
  for (std::size_t i = 0; i < made.count; ++i) made.descriptions[i] = made.types[i]->description;
}

int typeIndexOf(int sf_format) noexcept {
  const int major = sf_format & SF_FORMAT_TYPEMASK;
  const int subtype = sf_format & SF_FORMAT_SUBMASK;
  const Lists& made = lists();
  int major_match = -1;
  for (std::size_t i = 0; i < made.count; ++i) {
    if (made.types[i]->major != major) continue;
    if (made.types[i]->subtype == subtype) return static_cast<int>(i);
    // Remembers the first entry of the major format but keeps looking for an exact one. Ogg with
    // Opus passes "ogg" at 8 and returns 9; Ogg with a subtype that has no entry returns 8.
    // Entries with subtype 0 are found this way too.
    if (major_match < 0) major_match = static_cast<int>(i);
  }
  return major_match >= 0 ? major_match : 0;
}

bool isFloatDecoded(int sf_format) noexcept {
  switch (sf_format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_VORBIS: case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I: case SF_FORMAT_MPEG_LAYER_II: case SF_FORMAT_MPEG_LAYER_III:
      return true;
    default:
      return false;
  }
}

int sourceBitsOf(int sf_format) noexcept {
  return isFloatDecoded(sf_format) ? 16 : sampleBitsOf(sf_format);
}

int sampleBitsOf(int sf_format) noexcept {
  // Comes first because the default below would give these codecs 16.
  if (isFloatDecoded(sf_format)) return ZV_SAMP_BIT_FLOAT;
  switch (sf_format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_DPCM_8:
      return 8;
    // 20-bit ALAC has no width of its own here and takes the next wider one.
    case SF_FORMAT_PCM_24: case SF_FORMAT_DWVW_24: case SF_FORMAT_ALAC_20: case SF_FORMAT_ALAC_24:
      return 24;
    case SF_FORMAT_PCM_32: case SF_FORMAT_ALAC_32:
      return 32;
    case SF_FORMAT_FLOAT:
      return ZV_SAMP_BIT_FLOAT;
    case SF_FORMAT_DOUBLE:
      return ZV_SAMP_BIT_DOUBLE;
    // Takes in 16-bit PCM as well as the companded and ADPCM codings, and any subtype not named
    // above.
    default:
      return 16;
  }
}

}  // namespace zvsndin
