// wavry: plays sound files on the audio device or converts them into one
// output file, through input and output plugins. Start-up (settings from
// the defaults, the setup file, the "-iparam" file and the command line),
// the loop over the input files, and the end of the run with the settings
// saved.
#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "convert/chain.h"
#include "convert/plan.h"
#include "options/options.h"
#include "options/setup.h"
#include "options/usage.h"
#include "options/values.h"
#include "pluginio/pluginio.h"
#include "runtime/diagnostics.h"
#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "wavry/fades.h"
#include "wavry/fileinfo.h"
#include "wavry/levels.h"
#include "wavry/outputformat.h"
#include "wavry/pipedinput.h"
#include "wavry/playeroptions.h"
#include "wavry/traces.h"
#include "wavry/pump.h"
#include "wavry/savedsettings.h"
#include "wavry/unknownoptions.h"
#include "wavry/writerchoice.h"
#include "zv/sampledata.h"

namespace {

// Exit status of a run in which an input could not be opened or read; the
// other inputs were processed all the same.
constexpr int kInputFailedStatus = 2;
// Exit status of a run stopped by SIGINT or SIGTERM, as shells report one.
constexpr int kStoppedStatus = 130;
constexpr const char* kHelpText = "play sound file";  // fixed text
const char* const kFileLabels[] = {"<input file...>"};  // fixed text

PlayerOptions settings;
LevelOptions levels;
volatile std::sig_atomic_t stop_requested = 0;
// -h ends as a usage does; --help, the GNU long form, answers with 0.
int help_status = 1;

using zvconvert::Format;

Format formatOf(const zvWaveInfo& wave) { return {wave.samp_bit, wave.num_channel, wave.samp_freq}; }

// Whether a text setting holds a text; file names are NULL when not given.
bool isGiven(const char* setting) { return setting != nullptr && setting[0] != '\0'; }

bool writesFile() { return isGiven(settings.output); }

// "-" is the standard output, as is any name of the file it writes to.
bool writesStandardOutput() {
  return writesFile() &&
         (std::strcmp(settings.output, "-") == 0 || platformIsStandardOutput(settings.output));
}

bool endsWithNoCase(const char* name, const char* suffix) {
  const std::size_t length = std::strlen(name), suffix_length = std::strlen(suffix);
  return length >= suffix_length && zvStrCaseCmp(name + length - suffix_length, suffix) == 0;
}

// The device buffer for an audio output, in bytes: a block, or for a file
// shorter than 32 blocks about a thirty-second of it, in steps of 128
// samples and at least 128.
int32_t deviceBufferSize(int64_t total_length, int num_channel, int block_count, int bytes) {
  const int64_t c = (total_length / 32) * num_channel;
  if (c > block_count) return block_count * bytes;
  return static_cast<int32_t>(std::max<int64_t>(c / 128, 1) * bytes * 128);
}

// What the player writes when the output cannot be opened.
const char* outputOpenMessage(int error) {
  // fixed texts
  switch (error) {
    case ZV_PLUGIN_ERROR_FILE_TYPE: return "The file type is not supported.\n";
    case ZV_PLUGIN_ERROR_SAMP_BIT: return "The bits/sample is not supported.\n";
    case ZV_PLUGIN_ERROR_NUM_CHANNEL: return "The number of channels is not supported.\n";
    case ZV_PLUGIN_ERROR_SAMP_FREQ: return "The sampling rate is not supported.\n";
    default: return "Can't open output plugin.\n";
  }
}

// The line after the output-open message: which output, through which
// plugin, and why it failed.
void explainOutputFailure() {
  const char* plugin = zvGetOpenFailurePlugin();
  const char* reason = zvGetOpenFailureReason();
  std::FILE* err = zvGetStderr();
  if (writesFile()) {
    std::fprintf(err, "Output %s", settings.output);
  } else {
    std::fputs("Playback", err);
  }
  if (plugin[0] != '\0') std::fprintf(err, " through %s", plugin);
  std::fprintf(err, ": %s\n", reason);
}

void showInput(const char* name, const std::optional<std::string>& description,
               const Format& format, const zvSongInfo& song, int64_t total_length) {
  // fixed texts
  std::FILE* out = zvGetStdout();
  std::fprintf(out, "Input Filename: %s\n", name);
  if (description) std::fprintf(out, "File Type: %s\n", description->c_str());
  std::fprintf(out, "Sampling Rate: %f\n", format.samp_freq);
  std::fprintf(out, "Number of Channels: %d\n", format.num_channel);
  std::fprintf(out, "Bits/Sample: %d\n", format.samp_bit);
  std::fprintf(out, "Total Length: %ld\n", static_cast<long>(total_length));
  if (settings.song) zvShowSongInfo(&song, nullptr, out);
}

void showOutput(const char* file_type, const Format& format) {
  // fixed texts
  std::FILE* out = zvGetStdout();
  std::fprintf(out, "\nOutput Filename: %s\n", settings.output);
  std::fprintf(out, "File Type: %s\n", file_type);
  std::fprintf(out, "Sampling Rate: %f\n", format.samp_freq);
  std::fprintf(out, "Number of Channels: %d\n", format.num_channel);
  std::fprintf(out, "Bits/Sample: %d\n", format.samp_bit);
}

// What the output clipped of the file just moved: a line of the output
// block, or after the file for playback; nothing when nothing clipped.
void showClipping(zvPlugin* output) {
  double peak = 0.0;
  const int64_t clipped = zvTakePluginClipCount(output, &peak);
  if (clipped == 0) return;
  std::fprintf(zvGetStdout(), "Clipped samples: %lld (peak before clipping: %.2f dBFS)\n",
               static_cast<long long>(clipped), zvDecibels(peak));
}

void warnFormatDifferences(const Format& input, const Format& output) {
  // fixed texts
  if (input.samp_bit != output.samp_bit)
    zvWarning("Bits/sample (%d) is different from target file's one (%d)\n", input.samp_bit,
              output.samp_bit);
  if (input.num_channel != output.num_channel)
    zvWarning("Number of channels (%d) is different from target file's one (%d)\n",
              input.num_channel, output.num_channel);
  if (input.samp_freq != output.samp_freq)
    zvWarning("Sampling rate (%f) is different from target file's one (%f)\n", input.samp_freq,
              output.samp_freq);
}

// --- The output's format ---

// -or, -oc and -ob come from the command line only, and 0 there is no
// rate, count or width: refused as a negative one is. Not given, each
// keeps the input's.
void checkConversionOptions(const zvOptions* options) {
  const auto given = [options](const char* flag) {
    return options->given[flagEq(options, flag)] == 1;
  };
  if ((given("-or") && !(settings.output_rate > 0.0)) || !std::isfinite(settings.output_rate) ||
      settings.output_rate < 0.0)
    zvUsageError("-or must be a sampling rate above 0 Hz: %g", settings.output_rate);
  if ((given("-oc") && settings.output_channels == 0) || settings.output_channels < 0)
    zvUsageError("-oc must be a channel count above 0: %d", settings.output_channels);
  if ((given("-ob") || settings.output_bits != 0) && !isOutputWidth(settings.output_bits))
    zvUsageError("-ob takes 8, 16, 24 or 32 (integers), 33 (32-bit float) or 64 (64-bit float), "
                 "not %d", settings.output_bits);
  if (std::strcmp(settings.dither, "tpdf") != 0 && std::strcmp(settings.dither, "none") != 0)
    zvUsageError("-dither takes tpdf or none, not %s", settings.dither);
}

bool dithers() { return std::strcmp(settings.dither, "none") != 0; }

// A conversion that cannot be made ends the run before the output is
// opened, so that no empty file is left.
void refuseImpossibleConversion(const zvconvert::Plan& plan) {
  const std::string why = zvconvert::whyNot(plan);
  if (!why.empty()) zvError(1, "%s\n", why.c_str());
}

void setFormat(zvWaveInfo* wave, const Format& format) {
  wave->samp_bit = format.samp_bit;
  wave->num_channel = format.num_channel;
  wave->samp_freq = format.samp_freq;
}

// The writer named, or when writer is empty the one the output's name
// chooses; NULL when none would take it.
char* xoutputPluginName(const char* writer, int device_type) {
  if (writer[0] != '\0') return xzvStrClone(writer);
  return xzvFindSuitablePlugin(device_type, writesFile() ? settings.output : nullptr, "w");
}

// The help with the plugins' own options, then the player's; ends with
// help_status. input is the open reader, or none without one. The
// output is never opened for it: opening a file writer would empty the
// file, and the device would start.
[[noreturn]] void printHelp(zvPlugin* input, const char* writer, int output_device) {
  zvPrintHelp("%s", kHelpText);
  zvPrintUsageHeader();
  if (input == nullptr) {
    zvPrintPluginUsageByName("input_raw");
  } else {
    zvPrintPluginUsage(input);
    zvCloseFilePlugin(input);
    if (char* output = xoutputPluginName(writer, output_device)) {
      zvPrintPluginUsageByName(output);
      xzvFree(output);
    }
  }
  printUsageOptionsAndExit(help_status);
}

// The formats of one input's route, each named for its part in it.
struct RouteFormats {
  // The previous input's, for a reader that cannot tell (raw samples).
  Format offered;
  // What the reader gives.
  Format read;
  // What the writer is asked for: the sound's with -or, -oc and -ob.
  Format asked;
  // What the writer takes.
  Format written;
};

// One input while it moves: its reader, the record its open filled in,
// its formats and where its samples start.
struct Input {
  zvPlugin* reader = nullptr;
  // What the reader said the file is, asked right after it opened: a
  // reader may describe only the file it opened last.
  std::optional<std::string> description;
  zvWaveInfo wave;
  zvSongInfo song;
  RouteFormats formats;
  int64_t total_length = 0;
  // Samples of the "-buf" block, whole frames; the offset in frames.
  int block_count = 0;
  int64_t offset = 0;
};

// What the pump takes of the settings.
PumpSettings pumpSettings() {
  PumpSettings pumped;
  pumped.offset = settings.offset;
  pumped.length = settings.length;
  pumped.interval = settings.interval;
  pumped.show_time = !settings.quiet;
  pumped.in_seconds = settings.time_second;
  return pumped;
}

// The route from read into written with the run's gain and dither.
zvconvert::Plan planFor(const Format& read, const Format& written) {
  return zvconvert::planRoute(read, written, settings.gain, dithers());
}

// The run over the input files: the output that stays open between them
// and the format the next input is offered.
class Player {
 public:
  // file_block_length: the block of an input written to a file as it is
  // read, when that is longer than buffer_length; 0 when it is not.
  Player(int argc, char** argv, const zvOptions* options, int buffer_length,
         int file_block_length, std::vector<const char*> inputs)
      : argc_(argc),
        argv_(argv),
        options_(options),
        buffer_length_(buffer_length),
        file_block_length_(file_block_length),
        block_(static_cast<double*>(xzvMalloc(std::max(buffer_length, file_block_length) *
                                              static_cast<int>(sizeof(double))))),
        pump_(chain_, block_, stop_requested, [this] { endRefusedOutput(); }, pumpSettings()),
        inputs_(std::move(inputs)) {
    zvStrCopy(writer_, sizeof writer_, settings.output_plugin);
    chooseWriter();
  }
  ~Player() { xzvFree(block_); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Plays or converts one input file.
  InputEnd playFile(const char* name);
  // Closes the output; a file that could not be finished ends the program.
  void closeOutput();
  // Ends the run's output after a stop: the audio device is let go of
  // without closing, so it falls silent at once instead of playing out
  // what it holds; an output file is closed, keeping what was written.
  void closeOutputStopped();
  // The loudness line of what the meter measured since it started.
  void showMeasured();
  // A pipe, FIFO or terminal among the inputs copied whole, so that -norm
  // can read it twice; false, said so, when one cannot be.
  bool spoolStreams();

 private:
  InputEnd openCheckedInput(const char* name, Input* input);
  InputEnd checkInput(const char* name, Input* input);
  zvPlugin* openInput(const char* name, zvWaveInfo* wave, zvSongInfo* song);
  zvPlugin* openPipedInput(const char* name, zvWaveInfo* wave, zvSongInfo* song);
  zvPlugin* openPipedWith(const char* reader, bool in_order, const char* name,
                          zvWaveInfo* wave, zvSongInfo* song);
  bool asksForRaw(const char* name) const;
  void nameUnknownOptions(zvPlugin* input);
  void chooseWriter();
  void chooseOutput();
  bool routeOutput(const char* name, Input* input, zvconvert::Plan* plan);
  zvconvert::Fade fadeOf(const char* name, const Input& input) const;
  zvconvert::Fade fadeFor(const char* name, zvPlugin* reader, const Format& read, int64_t total,
                          int64_t offset, bool told) const;
  void openOutput(Input* input, const Format& asked);
  int64_t outputFrames(int64_t input_frames, double output_rate) const;
  int movingBlock(int block_count, int channels, double rate, const zvconvert::Plan& plan) const;
  zvPlugin* tryOpenOutput(zvWaveInfo* wave, zvSongInfo* song, int* error);
  InputEnd pump(const char* name, const Input& input, const zvconvert::Plan& plan);
  [[noreturn]] void endRefusedOutput();
  // The gain of the final pass: -g, and the normalising gain once known.
  double gain() const { return settings.gain * normalising_factor_; }
  void startMeter();
  bool normalise();
  bool measureInput(const char* name, zvconvert::LoudnessMeter* meter, Format* carried);
  zvPlugin* openMeasured(const char* name, zvWaveInfo* wave);
  const char* spooledName(const char* name) const;

  int argc_;
  char** argv_;
  const zvOptions* options_;
  int buffer_length_;
  int file_block_length_;
  // The output plugin of this run: the setting, or the writer an output
  // file's name chose in place of the default.
  char writer_[ZV_OPTION_VALUE_SIZE];
  bool options_named_ = false;
  double* block_;
  // The format the next input is offered: the last one read.
  Format carried_;
  zvPlugin* output_ = nullptr;
  int output_device_ = ZV_PLUGIN_DEVICE_AUDIO;
  // What the open output takes, and the type its output block shows.
  Format output_format_;
  char shown_type_[ZV_WAVE_INFO_TYPE_SIZE] = "";
  // Everything between the reader and the writer, and the loop that
  // feeds it.
  zvconvert::Chain chain_;
  Pump pump_;
  // What -fade asks of every input.
  zvconvert::FadeTimes fade_times_ = fadeTimesOrExit(settings.fade);
  // The input being read when it is a pipe, a FIFO or a terminal.
  std::unique_ptr<PipedInput> piped_;
  // Every input, for -norm's first pass, and those of them copied whole.
  std::vector<const char*> inputs_;
  std::vector<std::pair<const char*, std::unique_ptr<PipedInput>>> spooled_;
  // -loudness: what is written, measured.
  std::unique_ptr<zvconvert::LoudnessMeter> meter_;
  // -norm: the gain found by the first pass, once it has run.
  bool normalised_ = false;
  zvconvert::NormalisingGain normalising_;
  double normalising_factor_ = 1.0;
};

// A name that says raw samples, or a raw reader's option on the command
// line: the user asks for the raw reader. Entries of the player's table
// without a type are those options.
bool Player::asksForRaw(const char* name) const {
  if (endsWithNoCase(name, ".raw") || endsWithNoCase(name, ".pcm")) return true;
  for (int i = 0; i < options_->num_option; ++i) {
    if (optionTypeCode(&options_->table[i]) == ZV_TYPE_NONE && options_->given[i] == 1) return true;
  }
  return false;
}

// Why an input could not be opened, unless a stop cut the wait short.
void warnCannotOpen(const char* name, int error) {
  if (error == EINTR && stop_requested) return;
  zvWarning("Can't open input file: %s\n", name);
  if (error != 0) zvWarning("Input %s: %s\n", name, std::strerror(error));
}

// The reader that was to read name refused it: which, and why.
void warnRefusedInput(const char* name) {
  zvWarning("Can't open input file: %s\n", name);
  zvWarning("Input %s through %s: %s\n", name, zvGetOpenFailurePlugin(),
            zvGetOpenFailureReason());
}

// Whether the plugin was loaded from base's library, by a path or not.
bool isPlugin(zvPlugin* plugin, const char* base) {
  const char* name = zvGetPluginName(plugin);
  if (name == nullptr) return false;
  const char* last = std::strrchr(name, ZV_DIR_SEP);
  const std::string file = last != nullptr ? last + 1 : name;
  return file == base || file == std::string(base) + ZV_PLUGIN_SUFFIX;
}

// A reader that never seeks in the forms it reads from a pipe: it gets the
// input as it arrives. libsndfile reads these from a pipe in order; it
// seeks in others, or cannot read them from a pipe at all.
bool readsInOrder(const char* reader, const char* copy_name) {
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  zvPlugin* opened = zvOpenFilePlugin(reader, copy_name, "r", ZV_PLUGIN_DEVICE_FILE, &wave,
                                      nullptr, 0, nullptr, nullptr);
  if (opened == nullptr) return false;
  bool in_order = isPlugin(opened, "input_raw");
  if (isPlugin(opened, "input_sndfile")) {
    for (const char* type : {"wav", "wavex", "au"})
      in_order = in_order || std::strcmp(wave.file_type, type) == 0;
  }
  zvCloseFilePlugin(opened);
  return in_order;
}

// Whether the input's first bytes may begin a form that readsInOrder
// takes: RIFF or RF64 WAV, or AU.
bool mayReadInOrder(std::string_view head) {
  for (std::string_view magic : {"RIFF", "RF64", ".snd"}) {
    if (head.starts_with(magic)) return true;
  }
  return false;
}

// A pipe, a FIFO or a terminal. A reader that reads as the input comes
// reads it once it claims its first bytes. Otherwise the readers are asked
// again about the whole input, as about a file: the start may not show
// enough (an MP4 with its index at the end, a FLAC whose padding outgrows
// it). Raw samples are read when the user asks for them and no reader
// claims the start.
zvPlugin* Player::openPipedInput(const char* name, zvWaveInfo* wave, zvSongInfo* song) {
  piped_ = std::make_unique<PipedInput>(&stop_requested);
  if (!piped_->open(name)) {
    warnCannotOpen(name, errno);
    return nullptr;
  }
  // A start that no reader reading in order could claim is not worth
  // asking about: every reader would be asked again about the whole, and
  // asking may load a library for nothing (FFmpeg's, for a FLAC whose
  // padding outgrows the start).
  if (!mayReadInOrder(piped_->head()) && !asksForRaw(name) && !piped_->copyRest()) {
    warnCannotOpen(name, errno);
    return nullptr;
  }
  char* reader = xzvFindSuitablePlugin(ZV_PLUGIN_DEVICE_FILE, piped_->copyName(), "r");
  const bool in_order =
      !piped_->whole() &&
      (reader != nullptr ? readsInOrder(reader, piped_->copyName()) : asksForRaw(name));
  if (!piped_->whole() && !in_order) {
    xzvFree(reader);
    if (!piped_->copyRest()) {
      warnCannotOpen(name, errno);
      return nullptr;
    }
    reader = xzvFindSuitablePlugin(ZV_PLUGIN_DEVICE_FILE, piped_->copyName(), "r");
  }
  if (reader == nullptr && !asksForRaw(name)) {
    if (!settings.quiet) zvWarning("This file is not supported: %s\n", name);  // fixed text
    return nullptr;
  }
  zvPlugin* input =
      openPipedWith(reader != nullptr ? reader : "input_raw", in_order, name, wave, song);
  xzvFree(reader);
  return input;
}

// The input through the reader named: as it arrives when it reads in
// order, else once it is all copied.
zvPlugin* Player::openPipedWith(const char* reader, bool in_order, const char* name,
                                zvWaveInfo* wave, zvSongInfo* song) {
  if (!in_order && !piped_->copyRest()) {
    warnCannotOpen(name, errno);
    return nullptr;
  }
  const char* source = in_order ? piped_->relay() : piped_->copyName();
  if (source == nullptr) {
    warnCannotOpen(name, errno);
    return nullptr;
  }
  int error = 0;
  zvPlugin* input = zvOpenFilePlugin(reader, source, "r", ZV_PLUGIN_DEVICE_FILE, wave, song,
                                     argc_, argv_, &error);
  piped_->releaseRelay();
  if (input == nullptr && !stop_requested) warnRefusedInput(name);
  return input;
}

// The reader that accepts the file, else the raw reader when the user asks
// for it; nullptr when the file is skipped.
zvPlugin* Player::openInput(const char* name, zvWaveInfo* wave, zvSongInfo* song) {
  // A stream copied whole for -norm is read from its copy, as a file.
  const char* path = spooledName(name) != nullptr ? spooledName(name) : name;
  if (path == name && platformIsStream(name)) return openPipedInput(name, wave, song);
  int error = 0;
  zvPlugin* input = zvOpenFilePlugin(nullptr, path, "r", ZV_PLUGIN_DEVICE_FILE, wave, song,
                                     argc_, argv_, &error);
  if (input != nullptr) return input;
  // A signal that cut a blocking open short is a stop, not a reason to
  // try the file again.
  if (stop_requested) return nullptr;
  // A reader claimed the file and refused it: its reason is the answer,
  // not the file's bytes read as raw samples.
  if (error != ZV_PLUGIN_ERROR_NOT_FOUND) {
    if (!settings.supported_only || !settings.quiet) warnRefusedInput(name);
    return nullptr;
  }
  if (settings.supported_only) {
    if (!settings.quiet) zvWarning("This file is not supported: %s\n", name);  // fixed text
    return nullptr;
  }
  traceNoReaderFound();
  zvPlugin* raw = zvOpenFilePlugin("input_raw", path, "r", ZV_PLUGIN_DEVICE_FILE, wave, nullptr,
                                   argc_, argv_, &error);
  // Missing, a directory, unreadable: skipped, and said so even when
  // quiet: an error is not chatter.
  if (raw == nullptr) {
    zvWarning("Can't open input file: %s\n", name);
    return nullptr;
  }
  // Any file reads as raw samples; unasked, that is noise at full volume.
  if (!asksForRaw(name)) {
    zvCloseFilePlugin(raw);
    if (!settings.quiet) zvWarning("This file is not supported: %s\n", name);  // fixed text
    return nullptr;
  }
  return raw;
}

// Once, when the first input's plugins are open: only then is it known
// which options nobody takes.
void Player::nameUnknownOptions(zvPlugin* input) {
  if (options_named_) return;
  options_named_ = true;
  warnUnknownOptions(argc_, argv_, options_, {input, output_}, settings.quiet);
}

// An output file with the default output plugin, the audio device: the
// file's name or the -OF type chooses its writer (writerchoice.h). The
// setting itself is left as it is, so that the next run without an output
// file still plays. Made before any file is opened: a name no writer takes
// is refused then.
void Player::chooseWriter() {
  if (!writesFile() || std::strcmp(settings.output_plugin, "output_audio") != 0) return;
  zvStrCopy(writer_, sizeof writer_,
            fileWriterFor(settings.output, settings.output_format).c_str());
}

// A file output stays open from one input to the next; the device is
// opened anew for each, with a buffer fitting that input.
void Player::chooseOutput() {
  if (writesFile()) {
    if (output_ == nullptr) output_device_ = ZV_PLUGIN_DEVICE_FILE;
    return;
  }
  closeOutput();
  output_device_ = ZV_PLUGIN_DEVICE_AUDIO;
}

zvPlugin* Player::tryOpenOutput(zvWaveInfo* wave, zvSongInfo* song, int* error) {
  const char* plugin_name = writer_[0] != '\0' ? writer_ : nullptr;
  return zvOpenFilePlugin(plugin_name, writesFile() ? settings.output : nullptr, "w",
                          output_device_, wave, song, argc_, argv_, error);
}

// The frames this run writes, when they are known before the first one:
// one input of known length, no trim past its end and no change of rate;
// else 0. A writer that cannot go back to its header, on a pipe, puts the
// real sizes there.
int64_t Player::outputFrames(int64_t input_frames, double output_rate) const {
  int inputs = 0;
  for (int i = 0; i < options_->file_count; ++i) inputs += options_->files[i] != nullptr;
  if (inputs != 1 || input_frames <= 0 || output_rate != carried_.samp_freq) return 0;
  const int64_t offset = std::max<int64_t>(samplesOf(settings.offset, output_rate, 1), 0);
  const int64_t length = samplesOf(settings.length, output_rate, 1);
  if (offset > input_frames || (length > 0 && offset + length > input_frames)) return 0;
  const int64_t played = length > 0 ? length : input_frames - offset;
  return played + std::max<int64_t>(samplesOf(settings.interval, output_rate, 1), 0);
}

// The output for the format asked; a width or rate the user left free may
// become the nearest one the writer takes, and the chain converts to it.
// The request starts from the reader's record: the writer gets the
// input's song information, length and buffer size.
void Player::openOutput(Input* input, const Format& asked) {
  zvWaveInfo wave = input->wave;
  zvStrCopy(wave.file_type, sizeof wave.file_type, settings.output_format);
  wave.file_desc[0] = '\0';
  wave.file_filter[0] = '\0';
  const Format& read = input->formats.read;
  if (output_device_ == ZV_PLUGIN_DEVICE_AUDIO)
    wave.buffer_size = deviceBufferSize(input->total_length, read.num_channel,
                                        input->block_count, read.samp_bit / 8);
  setFormat(&wave, asked);
  wave.length = outputFrames(wave.length, wave.samp_freq);
  FormatFreedom freedom;
  freedom.width = settings.output_bits == 0;
  freedom.input_rate = settings.output_rate > 0.0 ? 0.0 : read.samp_freq;
  const auto open = [this](zvWaveInfo* tried, zvSongInfo* tried_song, int* tried_error) {
    return tryOpenOutput(tried, tried_song, tried_error);
  };
  int error = 0;
  output_ = openNegotiated(open, &wave, &input->song, freedom, &error);
  if (output_ == nullptr) {
    traceOutputRefused(error);
    std::fputs(outputOpenMessage(error), zvGetStderr());
    explainOutputFailure();
    zvExit(1);
  }
  output_format_ = formatOf(wave);
  zvStrCopy(shown_type_, sizeof shown_type_, wave.file_type);
  // The long block reaches the writer whole, not in pieces of the default
  // work buffer, so that it can go to the file in one write.
  if (file_block_length_ > 0 && output_device_ == ZV_PLUGIN_DEVICE_FILE) {
    zvAllocPluginBuffer(output_,
                        file_block_length_ * zvSampBitToByte(output_format_.samp_bit, nullptr));
  }
  traceOutputFormat(output_format_);
  traceOutputPlugin(zvGetPluginName(output_));
  traceOutputBufferSize(wave.buffer_size);
}

// The output for this input, opened for the first, and the route to it,
// its refusals checked once: before a new output opens, so that no empty
// file is left, or against the output already open. A new output's writer
// may answer with a nearest width or rate, which openNegotiated offers
// only where the chain reaches. False, said so, when there is no route.
bool Player::routeOutput(const char* name, Input* input, zvconvert::Plan* plan) {
  RouteFormats& formats = input->formats;
  const Format sound = soundFormat(formats.read, input->reader);
  chooseOutput();
  const bool kept = output_ != nullptr;
  if (kept) {
    warnFormatDifferences(sound, output_format_);
    formats.asked = output_format_;
    zvStrCopy(shown_type_, sizeof shown_type_, settings.output_format);
  } else {
    if (settings.help) printHelp(input->reader, writer_, output_device_);
    formats.asked = askedFormat(sound, settings.output_rate, settings.output_channels,
                                settings.output_bits);
    refuseImpossibleConversion(planFor(formats.read, formats.asked));
    openOutput(input, formats.asked);
    startMeter();
    if (levels.normalise && !normalised_ && !normalise()) return false;
  }
  formats.written = output_format_;
  *plan = zvconvert::planRoute(formats.read, formats.written, gain(), dithers(),
                               fadeOf(name, *input));
  if (meter_ != nullptr) zvconvert::takeDoubles(plan);
  std::string why = kept ? zvconvert::whyNot(*plan) : std::string();
  const int block_frames = input->block_count / formats.read.num_channel;
  if (why.empty() && chain_.start(*plan, output_, block_frames, &why)) return true;
  zvWarning("Can't convert %s: %s\n", name, why.c_str());
  return false;
}

// The input's fades, over its frames after -o and -l: a length the reader
// only estimates is no end to fade out to.
zvconvert::Fade Player::fadeOf(const char* name, const Input& input) const {
  return fadeFor(name, input.reader, input.formats.read, input.total_length, input.offset, true);
}

// The fades of an input of total frames read by reader from offset on;
// told says the lines of shortened fades.
zvconvert::Fade Player::fadeFor(const char* name, zvPlugin* reader, const Format& read,
                                int64_t total, int64_t offset, bool told) const {
  if (!fade_times_.any()) return {};
  const bool exact = zvIsPluginLengthEstimate(reader) != ZV_TRUE;
  const int64_t frames = trimmedFrames(exact ? total : -1, offset,
                                       samplesOf(settings.length, read.samp_freq, 1));
  return inputFade(fade_times_, name, read.samp_freq, frames, told);
}

// A file keeps what was written; a device is let go of at once, with its
// plugin's reason.
void Player::endRefusedOutput() {
  if (output_device_ == ZV_PLUGIN_DEVICE_FILE) {
    zvCloseFilePlugin(output_);
    output_ = nullptr;
    zvError(1, "Can't write output file: %s\n", settings.output);
  }
  const char* said = zvGetPluginErrorText(output_);
  char reason[1024];
  zvStrCopy(reason, sizeof reason, said != nullptr ? said : "the device gave no reason");
  // The plugin as the user named it, as a refused open names it.
  char plugin[ZV_OPTION_VALUE_SIZE];
  zvStrCopy(plugin, sizeof plugin, writer_[0] != '\0' ? writer_ : zvGetPluginName(output_));
  zvFreePlugin(output_);
  output_ = nullptr;
  zvError(1, "Playback through %s failed: %s\n", plugin, reason);
}

// --- Levels ---

void Player::startMeter() {
  if (!levels.measure) return;
  meter_ = std::make_unique<zvconvert::LoudnessMeter>(
      output_format_.num_channel, output_format_.samp_freq, zvconvert::kMeterAll, true);
  if (!meter_->ok()) {
    warnUnmeasured(output_format_.samp_freq, "-loudness shows nothing");
    meter_.reset();
  }
  chain_.measure(meter_.get());
}

void Player::showMeasured() {
  if (meter_ == nullptr) return;
  chain_.measure(nullptr);
  showLoudness(meter_->result());
  meter_.reset();
}

bool Player::spoolStreams() {
  for (const char* name : inputs_) {
    if (!platformIsStream(name) || spooledName(name) != nullptr) continue;
    auto piped = std::make_unique<PipedInput>(&stop_requested);
    if (!piped->open(name) || !piped->copyRest()) {
      if (!stop_requested)
        zvWarning("Can't read %s twice for -norm: %s\n", name, std::strerror(errno));
      return false;
    }
    spooled_.emplace_back(name, std::move(piped));
  }
  return true;
}

// The copy of a spooled input, else nullptr.
const char* Player::spooledName(const char* name) const {
  for (const auto& [spooled, copy] : spooled_) {
    if (spooled == name) return copy->copyName();
  }
  return nullptr;
}

// -norm's first pass: every input read after its trims, converted into
// the output's format and measured, nothing written; then the one gain.
bool Player::normalise() {
  normalised_ = true;
  zvconvert::LoudnessMeter meter(output_format_.num_channel, output_format_.samp_freq,
                                 zvconvert::meterPartsFor(levels.target.unit), true);
  Format carried;
  for (const char* name : inputs_) {
    if (!measureInput(name, &meter, &carried)) return false;
  }
  if (!meter.ok()) {
    warnUnmeasured(output_format_.samp_freq, "-norm writes the inputs as they are");
    return true;
  }
  normalising_ = decideNormalisingGain(levels, meter.result());
  if (normalising_.reachable) normalising_factor_ = zvconvert::gainFactor(normalising_.db);
  // Playback has no output block to name it in.
  if (!writesFile()) showNormalisingGain(levels, normalising_);
  return true;
}

// The reader of name, or its copy, opened as the second pass will open
// it; a failure is left for that pass to tell.
zvPlugin* Player::openMeasured(const char* name, zvWaveInfo* wave) {
  const char* path = spooledName(name) != nullptr ? spooledName(name) : name;
  int error = 0;
  zvPlugin* input = zvOpenFilePlugin(nullptr, path, "r", ZV_PLUGIN_DEVICE_FILE, wave, nullptr,
                                     argc_, argv_, &error);
  if (input != nullptr || error != ZV_PLUGIN_ERROR_NOT_FOUND || settings.supported_only ||
      !asksForRaw(name))
    return input;
  return zvOpenFilePlugin("input_raw", path, "r", ZV_PLUGIN_DEVICE_FILE, wave, nullptr, argc_,
                          argv_, &error);
}

// False when a stop came. The samples are made into the output's format
// as the second pass makes them, and weighted with -g.
bool Player::measureInput(const char* name, zvconvert::LoudnessMeter* meter, Format* carried) {
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  setFormat(&wave, *carried);
  zvPlugin* input = openMeasured(name, &wave);
  if (input == nullptr) return !stop_requested;
  const Format read = formatOf(wave);
  const int held = std::max(buffer_length_, file_block_length_);
  const int64_t offset = std::max<int64_t>(samplesOf(settings.offset, read.samp_freq, 1), 0);
  const zvconvert::Plan plan = zvconvert::planRoute(
      read, output_format_, 1.0, false,
      fadeFor(name, input, read, zvGetPluginTotalLength(input), offset, false));
  PumpJob job;
  job.name = name;
  job.reader = input;
  job.plan = &plan;
  job.offset = offset;
  job.block_count = read.num_channel > 0 ? held / read.num_channel * read.num_channel : 0;
  zvconvert::Stage stage;
  const bool staged = plan.route == zvconvert::Route::kStage;
  std::string why;
  bool going = true;
  if (read.samp_freq > 0.0 && job.block_count > 0 && zvconvert::whyNot(plan).empty() &&
      (!staged || stage.configure(plan, job.block_count / read.num_channel, &why))) {
    *carried = read;
    going = pump_.measure(job, staged ? &stage : nullptr, meter, settings.gain);
  }
  zvCloseFilePlugin(input);
  return going;
}

// The block an input's samples move in: for a file, the long block, in
// whole frames and at most a second of sound so that the running time
// still shows every second; else the "-buf" block. A rate change keeps
// "-buf", since the resampler's buffers grow with the block.
int Player::movingBlock(int block_count, int channels, double rate,
                        const zvconvert::Plan& plan) const {
  if (plan.resamples || output_device_ != ZV_PLUGIN_DEVICE_FILE) return block_count;
  // Whole frames of at most a second: the samples of one, cut to whole
  // frames below, hold floor(rate) of them.
  const double second = rate * channels;
  const int frames = static_cast<int>(std::min<double>(file_block_length_, second)) / channels;
  return std::max(block_count, frames * channels);
}

// The input through its plan's route; the block it moves in is the
// player's choice (movingBlock).
InputEnd Player::pump(const char* name, const Input& input, const zvconvert::Plan& plan) {
  PumpJob job;
  job.name = name;
  job.reader = input.reader;
  job.output = output_;
  job.plan = &plan;
  job.offset = input.offset;
  const Format& read = input.formats.read;
  job.block_count = movingBlock(input.block_count, read.num_channel, read.samp_freq, plan);
  job.piped = piped_.get();
  return pump_.run(job);
}

// Opens the input and checks what the route needs of it; its reader is
// left open only when it passed.
InputEnd Player::openCheckedInput(const char* name, Input* input) {
  zvInitWaveInfo(&input->wave);
  setFormat(&input->wave, input->formats.offered);
  zvInitSongInfo(&input->song);
  input->reader = openInput(name, &input->wave, &input->song);
  if (input->reader == nullptr) return stop_requested ? InputEnd::kStopped : InputEnd::kFailed;
  if (char* type = xzvGetPluginFileDescription(input->reader)) {
    input->description = type;
    xzvFree(type);
  }
  const InputEnd end = checkInput(name, input);
  if (end != InputEnd::kConverted) {
    zvCloseFilePlugin(input->reader);
    input->reader = nullptr;
  }
  return end;
}

// The read format, length, block and offset of an input just opened; the
// format is carried to the next input even when this one fails.
InputEnd Player::checkInput(const char* name, Input* input) {
  // A stop that came while the input was opening: nothing of it is written.
  if (stop_requested) return InputEnd::kStopped;
  const Format read = formatOf(input->wave);
  // Blocks are counted in channels and time in the rate: neither can be 0.
  if (read.num_channel <= 0 || read.samp_freq <= 0.0) {
    zvWarning("This file has no channels or no sampling rate: %s\n", name);
    return InputEnd::kFailed;
  }
  input->formats.read = read;
  input->total_length = zvGetPluginTotalLength(input->reader);
  carried_ = read;
  traceInputFormat(read, settings.gain);
  input->block_count = (buffer_length_ / read.num_channel) * read.num_channel;
  // A block shorter than one frame would read nothing and end the input
  // as if it were empty.
  if (input->block_count == 0) {
    zvWarning("The block of %d samples (-buf) is shorter than one frame of %d channels: %s\n",
              buffer_length_, read.num_channel, name);
    return InputEnd::kFailed;
  }
  // A negative offset plays from the start, and the time shows it so.
  input->offset = std::max<int64_t>(samplesOf(settings.offset, read.samp_freq, 1), 0);
  if (input->offset > 0 && input->total_length > 0 && input->offset >= input->total_length) {
    warnNothingAfterOffset(name, input->total_length, read.samp_freq, settings.offset);
    return InputEnd::kFailed;
  }
  return InputEnd::kConverted;
}

// Open the input, plan its route, open the output or keep it, pump, close.
InputEnd Player::playFile(const char* name) {
  Input input;
  input.formats.offered = carried_;
  piped_.reset();
  InputEnd end = openCheckedInput(name, &input);
  if (input.reader == nullptr) return end;
  zvconvert::Plan plan;
  if (!routeOutput(name, &input, &plan)) {
    zvCloseFilePlugin(input.reader);
    return stop_requested ? InputEnd::kStopped : InputEnd::kFailed;
  }
  nameUnknownOptions(input.reader);
  if (!settings.quiet)
    showInput(name, input.description, input.formats.read, input.song, input.total_length);
  traceInputPlugin(zvGetPluginName(input.reader));
  traceTotalLength(input.total_length);
  end = pump(name, input, plan);
  traceMainLoopDone();
  zvCloseFilePlugin(input.reader);
  piped_.reset();
  if (writesFile()) showOutput(shown_type_, output_format_);
  if (writesFile() && levels.normalise) showNormalisingGain(levels, normalising_);
  showClipping(output_);
  if (!writesFile()) showMeasured();
  return end;
}

void Player::closeOutput() {
  if (output_ == nullptr) return;
  char plugin[ZV_OPTION_VALUE_SIZE];
  zvStrCopy(plugin, sizeof plugin, writer_[0] != '\0' ? writer_ : zvGetPluginName(output_));
  const bool closed = zvCloseFilePlugin(output_) == ZV_TRUE;
  output_ = nullptr;
  if (closed) return;
  // The writer finishes the file's header when it closes it.
  if (output_device_ == ZV_PLUGIN_DEVICE_FILE)
    zvError(1, "Can't close output file: %s\n", settings.output);
  // A device that could not play out what it held lost the end.
  const char* reason = zvGetCloseFailureReason();
  zvError(1, "Playback through %s failed: %s\n", plugin,
          reason[0] != '\0' ? reason : "the device gave no reason");
}

void Player::closeOutputStopped() {
  if (output_ == nullptr || output_device_ != ZV_PLUGIN_DEVICE_AUDIO) return closeOutput();
  zvFreePlugin(output_);
  output_ = nullptr;
}

// "-buf" doubles. An empty block would move nothing, and a length whose
// bytes the allocator cannot count is refused rather than turned into a
// smaller block. Earlier versions saved lengths below 1: one read from a
// setup file gives way to the default instead of refusing every run.
void checkBufferLength(const zvOptions* options) {
  std::int32_t& buffer_length = settings.buffer_length;
  const int entry = flagEq(options, "-buf");
  if (buffer_length < 1 && options->given[entry] != 1) {
    zvWarning("The saved buffer_length %ld is below 1; %s is used\n",
              static_cast<long>(buffer_length), settings.table[entry].default_value);
    convertOptionValue(&settings.table[entry], settings.table[entry].default_value, 0);
  }
  if (buffer_length < 1)
    zvUsageError("-buf must be at least 1: %ld", static_cast<long>(buffer_length));
  if (buffer_length > INT_MAX / static_cast<int>(sizeof(double)))
    zvError(1, "The buffer length is too large: %ld\n", static_cast<long>(buffer_length));
}

// Samples of a block an input moves in when it is written to a file as it
// is read and "-buf" is not given: 64 KiB of 16-bit samples, one system
// call's read and write in place of dozens for the 1024 samples a device
// is fed in. There is no device to keep fed, and the bytes written are the
// same.
constexpr int kFileBlockLength = 32768;

int fileBlockLength(const zvOptions* options) {
  if (!writesFile() || options->given[flagEq(options, "-buf")] == 1) return 0;
  return settings.buffer_length < kFileBlockLength ? kFileBlockLength : 0;
}

// The input files still to be taken.
std::vector<const char*> inputList(const zvOptions* options) {
  std::vector<const char*> inputs;
  for (int i = options->file_index; i < options->file_count && options->files[i] != nullptr; ++i)
    inputs.push_back(options->files[i]);
  return inputs;
}

bool isOneOfTheInputs(const zvOptions* options, const char* name) {
  for (int i = options->file_index; i < options->file_count; ++i) {
    if (options->files[i] != nullptr && platformIsSameFile(name, options->files[i])) return true;
  }
  return false;
}

// Whether the settings written at the end to the file named would land
// on the sound output: through any name of it, or the standard output it
// writes to ("-" and "stdout" then reach the error stream instead).
bool isTheOutput(const char* name) {
  if (!writesFile()) return false;
  if (!writesStandardOutput()) return platformNamesSameFile(name, settings.output);
  const char* base = zvGetBaseName(name);
  const bool redirected =
      base != nullptr && (std::strcmp(base, "-") == 0 || std::strcmp(base, "stdout") == 0);
  return !redirected && platformIsStandardOutput(name);
}

// Writing over one of the inputs, samples or settings, would destroy it,
// and settings written over the output would destroy the sound just
// made: the run is refused before anything is opened.
void checkOutputsAreNoInputs(const zvOptions* options) {
  if (writesFile() && isOneOfTheInputs(options, settings.output))
    zvError(1, "The output file is one of the input files: %s\n", settings.output);
  if (isGiven(settings.oparam)) {
    if (isOneOfTheInputs(options, settings.oparam))
      zvError(1, "The output parameter file is one of the input files: %s\n", settings.oparam);
    if (isTheOutput(isSetupFileName(settings.oparam) ? zv_setup_file : settings.oparam))
      zvError(1, "The output parameter file is the output file: %s\n", settings.oparam);
  } else if (zv_setup_file != nullptr && isTheOutput(zv_setup_file)) {
    zvError(1, "The output file is the setup file: %s\n", settings.output);
  }
}

// A -path from the command line is saved as the directories it named,
// which a later run started elsewhere finds the same.
void keepPluginPathAbsolute(const zvOptions* options) {
  const int entry = flagEq(options, "-path");
  if (options->given[entry] != 1 || !isGiven(settings.plugin_path)) return;
  const std::string absolute = absolutePathList(settings.plugin_path);
  convertOptionValue(&settings.table[entry], absolute.empty() ? nullptr : absolute.c_str(), 0);
}

// Settings are saved after a run that converted or played something: one
// that failed every input would pass on what made it fail.
void saveSettings(zvOptions* options, bool done_any) {
  if (!done_any) {
    if (isGiven(settings.oparam))
      zvWarning("Nothing was converted or played: no settings are written to %s\n",
                settings.oparam);
    return;
  }
  keepPluginPathAbsolute(options);
  if (isGiven(settings.oparam)) {
    zvMessage("Output Parameter File: %s\n", settings.oparam);  // fixed text
    zvWriteSetup(settings.oparam, options);
  } else {
    zvSaveSetup();
  }
}

// Ctrl-C and a polite kill stop after the current block, so that an
// output file is closed with everything written so far. A second one ends
// the process at once: whoever asks twice does not want to wait for a
// library that retries what a signal interrupted.
void onStopSignal(int signal_number) {
  if (stop_requested) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  stop_requested = 1;
}

// Without SA_RESTART the signal also cuts short an open or a read that
// waits, on a FIFO without a writer say, and the run can stop.
void installStopHandlers() { platformOnStopSignals(onStopSignal); }

// The settings the command line leaves to be taken: the saved note, the
// debug level, the -iparam file and the plugin path; then the checks that
// refuse a run before anything is opened.
void takeSettings(int argc, char** argv, zvOptions* options, const std::string& saved_note) {
  if (!settings.quiet) std::fputs(saved_note.c_str(), zvGetStderr());
  zvSetDebugLevel(settings.debug);
  zvSetPluginRefusalsTold(settings.quiet ? ZV_FALSE : ZV_TRUE);
  if (isGiven(settings.iparam)) {
    zvMessage("Input Parameter File: %s\n", settings.iparam);  // fixed text
    zvReadSetup(settings.iparam, options);
  }
  if (isGiven(settings.plugin_path)) {
    tracePluginSearchPathOption(settings.plugin_path);
    zvAppendPluginSearchPath(settings.plugin_path);
  }
  takeFilesPastPluginValues(argc, argv, options);
  checkBufferLength(options);
  checkConversionOptions(options);
  levels = readLevelOptions(settings.loudness, settings.norm, settings.ceiling, settings.quiet);
  checkOutputsAreNoInputs(options);
  // Sound on the standard output leaves no room there for the file
  // information, the output block or anything else printed.
  if (writesStandardOutput()) zvSetStdStreams(stdin, stderr, stderr);
}

// Plays or converts the inputs from name on, ends the output and saves
// the settings: the run's exit status. A failed input leaves the others
// alone, and the status tells of it.
int playInputs(Player& player, zvOptions* options, const char* name) {
  bool failed = false, done_any = false;
  InputEnd end = InputEnd::kConverted;
  for (; name != nullptr && end != InputEnd::kStopped; name = zvGetFile(options)) {
    end = player.playFile(name);
    failed = failed || end == InputEnd::kFailed;
    done_any = done_any || end == InputEnd::kConverted;
  }
  if (end == InputEnd::kStopped) {
    player.closeOutputStopped();
    return kStoppedStatus;
  }
  // No input opened to show its plugins' options: the help still comes,
  // and a run that asked for it saves nothing.
  if (settings.help) printHelp(nullptr, settings.output_plugin, ZV_PLUGIN_DEVICE_AUDIO);
  player.showMeasured();
  player.closeOutput();
  saveSettings(options, done_any);
  return failed ? kInputFailedStatus : 0;
}

int playerMain(int argc, char** argv) {
  // Without a setup file none is read, and none is saved; a file asked
  // for by name (-iparam, -oparam) still is.
  if (!asksForNoSetup(settings, argc, argv)) zvSetSetup("~/.wavry");
  help_status = helpExitStatus(settings, argc, argv);
  constexpr int kNumOption = sizeof settings.table / sizeof settings.table[0];
  zvOptions* options = _zvGetOptions(argc, argv, kNumOption, settings.table, 1, kFileLabels);
  const std::string saved_note = savedSettingsNote(settings, zv_setup_file);
  zvIgnoreUnknownOption(options, 1);
  zvGetOptionsValue(argc, argv, options);
  if (settings.version) {
    zvPrintProgramVersion("wavry");
    return 0;
  }
  takeSettings(argc, argv, options, saved_note);
  Player player(argc, argv, options, settings.buffer_length, fileBlockLength(options),
                inputList(options));
  const char* name = zvGetFile(options);
  if (name == nullptr) {
    if (settings.help) printHelp(nullptr, settings.output_plugin, ZV_PLUGIN_DEVICE_AUDIO);
    nameFilesTakenAsOptions(argc, argv, options);
    zvError(1, "Not enough files.\n");  // fixed text
  }
  if (settings.info) return showFileInfo(name, options, argc, argv, settings.json == 1);
  if (levels.normalise && !player.spoolStreams()) return stop_requested ? kStoppedStatus : 1;
  return playInputs(player, options, name);
}

}  // namespace

int main(int argc, char** argv) {
  if (zvIsPluginScannerCall(argc, argv)) return zvRunPluginScanner(argc, argv);
  zvSetStdStreams(stdin, stdout, stderr);
  installStopHandlers();
  return playerMain(argc, argv);
}
