// Arbitrary command lines parsed with the player's own option table, with
// unknown options refused and ignored: a wrong argument or a refused value
// may end the run with the usage, but nothing may overrun, leak or crash,
// no more files may be handed out than there were arguments, every number
// is finite and every file name is one of the arguments, whole.
//
// Input: byte 0 picks whether unknown options are ignored (its low bit);
// the rest is the arguments, one a line.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "options/options.h"
#include "runtime/diagnostics.h"
#include "wavry/playeroptions.h"

namespace {

constexpr int kNumOption = sizeof(PlayerOptions{}.table) / sizeof(zvOption);
const char* const kFileLabels[] = {"<input file...>"};

// A file name setting is none or one of the arguments as it was typed.
void checkWholeName(const char* name, const std::vector<std::string>& texts) {
  fuzz::check(name == nullptr || std::find(texts.begin(), texts.end(), name) != texts.end());
}

void checkSettings(const PlayerOptions& settings, const std::vector<std::string>& texts) {
  fuzz::check(std::isfinite(settings.offset) && std::isfinite(settings.length) &&
              std::isfinite(settings.gain) && std::isfinite(settings.interval));
  for (const char* name : {settings.output, settings.iparam, settings.oparam, settings.plugin_path})
    checkWholeName(name, texts);
}

void parse(const std::vector<std::string>& texts, int ignore_unknown) {
  PlayerOptions settings;
  const ArgVector args(texts.begin(), texts.end());
  const int argc = args.argc();
  zvOptions* options =
      _zvGetOptions(argc, args.argv(), kNumOption, settings.table, 1, kFileLabels);
  // Stands in as the current object, so that the usage shows this table.
  zvOptions* const saved_current = zv_current_options;
  zv_current_options = options;
  fuzz::runUnlessEnded([&] {
    zvIgnoreUnknownOption(options, ignore_unknown);
    zvGetOptionsValue(argc, args.argv(), options);
    int files = 0;
    for (const char* file = zvGetFile(options); file != nullptr; file = zvGetFile(options))
      fuzz::check(++files < argc);
    checkSettings(settings, texts);
  });
  zv_current_options = saved_current;
  freeOptions(options, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An object that stays current, so that the fuzzed ones are never
  // registered for the end of the process.
  static zvOptions* current = _zvGetOptions(0, nullptr, 0, nullptr, 0, nullptr);
  (void)current;
  static std::FILE* sink = std::fopen("/dev/null", "w");
  zvSetStdStreams(nullptr, sink, sink);
  if (size == 0) return 0;
  std::vector<std::string> texts = fuzz::argumentsOf(data + 1, size - 1);
  parse(texts, data[0] & 1);
  return 0;
}
