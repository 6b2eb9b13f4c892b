// Arbitrary bytes as a setup file read into a table of every type code,
// then as a command line applied to it as a plugin's table and as the
// program's own (whose refusals end the run), its files taken again, then
// the table written back and printed as usage lines: nothing may overrun,
// leak or crash, and no variable ever holds what its type refuses.
//
// Input: the setup text, then a zero byte, then the arguments, one a line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "options/options.h"
#include "options/setup.h"
#include "options/usage.h"
#include "runtime/diagnostics.h"
#include "runtime/platform.h"

namespace {

struct Variables {
  int boolean = 0;
  char* text = nullptr;
  int integer = 0;
  std::int16_t shorter = 0;
  int longer = 0;
  float single = 0.0f;
  double real = 0.0;
  char character = 'c';
  char array[ZV_OPTION_VALUE_SIZE] = "";
  int alt = 0;
  int unknown = 0;
  char* path = nullptr;
};

// Every type code, one unknown code and an entry without variable.
std::vector<zvOption> tableFor(Variables& v) {
  return {
      {"-b", "+b", "boolean", "boolean|x", ZV_TYPE_BOOLEAN, &v.boolean, "True"},
      {"-t", nullptr, "text", "text", ZV_TYPE_STRING, &v.text, "a|@b"},
      {"-i", "-int", "int", "int", ZV_TYPE_INT, &v.integer, "3"},
      {"-s", nullptr, "short", "short", ZV_TYPE_SHORT, &v.shorter, "-2"},
      {"-l", nullptr, "long", "long", ZV_TYPE_LONG, &v.longer, "99"},
      {"-f", nullptr, "float", "float", ZV_TYPE_FLOAT, &v.single, "0.5"},
      {"-d", nullptr, "double", "double", ZV_TYPE_DOUBLE, &v.real, "1e300"},
      {"-c", nullptr, "char", "char", ZV_TYPE_CHAR, &v.character, "#"},
      {"-a", nullptr, "array", "array", ZV_TYPE_CHAR_ARRAY, v.array, "x y"},
      {"-L", nullptr, "alt", "alt", ZV_TYPE_LONG_ALT, &v.alt, "-1"},
      {"-u", nullptr, "unknown", "unknown", 0x2a, &v.unknown, nullptr},
      {"-n", nullptr, "none", "none", ZV_TYPE_NONE, nullptr, nullptr},
      {"-p", nullptr, "path", "path", ZV_TYPE_PATH, &v.path, "a|@b"},
  };
}

// What a refusal leaves in place is all a variable can hold: finite
// numbers, texts within their room.
void checkHeldValues(const Variables& v) {
  fuzz::check(std::isfinite(v.single) && std::isfinite(v.real));
  fuzz::check(std::strlen(v.array) < ZV_OPTION_VALUE_SIZE);
  fuzz::check(v.path == nullptr || std::strlen(v.path) < static_cast<std::size_t>(ZV_PATH_SIZE));
}

// The command line as the program's own: a refused value ends the run
// with a usage error, which the target survives.
void applyAsProgram(int argc, char* const* argv, zvOptions* options) {
  zvOptions* const saved_current = zv_current_options;
  zv_current_options = options;
  fuzz::runUnlessEnded([&] { zvGetOptionsValue(argc, argv, options); });
  zv_current_options = saved_current;
}

// The files taken again, every unknown option with an odd second byte
// taking a value: the list stays within the arguments and ends in NULL.
void retakeFiles(int argc, char* const* argv, zvOptions* options) {
  zvIgnoreUnknownOption(options, 1);
  zvRetakeFiles(
      argc, argv, options, [](const char* option, void*) { return option[1] & 1; }, nullptr);
  fuzz::check(options->file_count <= (argc > 0 ? argc - 1 : 0));
  fuzz::check(options->files == nullptr || options->files[options->file_count] == nullptr);
}

void exercise(std::FILE* setup, const std::vector<std::string>& arguments, std::FILE* sink) {
  Variables v;
  std::vector<zvOption> table = tableFor(v);
  const ArgVector args(arguments.begin(), arguments.end());

  zvSetStdStreams(setup, sink, sink);
  zvOptions* options = _zvGetOptions(args.argc(), args.argv(), static_cast<int>(table.size()),
                                     table.data(), 0, nullptr);
  zvReadSetup("-", options);
  checkHeldValues(v);
  zvUpdateOptionsValue(args.argc(), args.argv(), options);
  checkHeldValues(v);
  applyAsProgram(args.argc(), args.argv(), options);
  checkHeldValues(v);
  retakeFiles(args.argc(), args.argv(), options);
  zvWriteSetup("-", options);
  zvPrintOptions(options);
  freeOptions(options, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An object that stays current, so that the fuzzed ones are never
  // registered for the end of the process.
  static zvOptions* current = _zvGetOptions(0, nullptr, 0, nullptr, 0, nullptr);
  (void)current;

  const void* split = std::memchr(data, '\0', size);
  const std::size_t setup_size =
      split != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(split) - data)
                       : size;
  std::string setup_text(reinterpret_cast<const char*>(data), setup_size);
  setup_text += '\n';  // fmemopen cannot open an empty buffer
  std::FILE* setup = fmemopen(setup_text.data(), setup_text.size(), "r");
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (setup != nullptr && sink != nullptr) {
    const std::size_t rest = setup_size < size ? setup_size + 1 : size;
    exercise(setup, fuzz::argumentsOf(data + rest, size - rest), sink);
  }
  if (setup != nullptr) std::fclose(setup);
  if (sink != nullptr) std::fclose(sink);
  return 0;
}
