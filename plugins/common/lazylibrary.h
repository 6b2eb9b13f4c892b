// A shared library opened the first time something needs it. Every run
// test-loads every plugin, and most runs have no use for libsndfile,
// FFmpeg, ALSA or libsoxr, so none of them is linked: the headers give the
// types, and each library's functions are reached through a table of
// pointers filled on first use. Plugins and the host's conversion stage
// both compile this in, so it uses no C++ runtime and no host header.
#pragma once

#include <atomic>
#include <cstddef>

namespace zvplug {

// Why a library cannot be used, as the loader left it: the file that did
// not open and the loader's reason (nullptr when it gave none), or the
// symbol none of the files has (then file is the last one opened).
struct LoadFailure {
  const char* file;
  const char* symbol;
  const char* reason;
};

// A table's symbols and its fields from one list, X(name) for each
// function of the library's header:
//   struct Table { MY_FUNCTIONS(ZV_LAZY_POINTER) };
//   constexpr const char* kSymbols[] = {MY_FUNCTIONS(ZV_LAZY_NAME) nullptr};
#define ZV_LAZY_POINTER(name) decltype(&::name) name;
#define ZV_LAZY_NAME(name) #name,

// Whether Table holds exactly one pointer per name of symbols.
template <typename Table, std::size_t N>
constexpr bool tableFits(const char* const (&/*symbols*/)[N]) {
  return sizeof(Table) == (N - 1) * sizeof(void*);
}

// One library: what its user states, then what its first use keeps. Define
// it at namespace scope with constinit, so that nothing runs before main.
struct LazyLibrary {
  // The files to open, at least one and at most eight, in order, ended by
  // nullptr; all stay open for the rest of the run, as linked libraries
  // would.
  const char* const* files;
  // The symbols, ended by nullptr, each looked for in the files in order.
  const char* const* symbols;
  // Receives one address per symbol, in their order: a struct of as many
  // function pointers (both are one word on every platform with dlsym).
  // It stays zero when a symbol is missing.
  void* table;
  // Words a failure into text, once, in the user's own terms. Neither it
  // nor ready may load a library: first uses take one lock in turn.
  void (*explain)(const LoadFailure& failure, char* text, std::size_t size);
  // Run once the table is complete, before anyone else may use it; or
  // nullptr.
  void (*ready)() = nullptr;

  std::atomic<int> state{0};
  char failure[256] = "";
};

// The plain wording of a failure, for a library whose users need no more:
// "FILE lacks SYMBOL" or "FILE cannot be loaded: REASON".
void explainPlainly(const LoadFailure& failure, char* text, std::size_t size) noexcept;

// Opens the library on the first call, from whichever thread; true once
// every symbol is in its table. errno is left as it was: callers read it
// for the reason of the call that needed the library.
bool loadLibrary(LazyLibrary& library) noexcept;

// Why loadLibrary gave false; "" before it has.
inline const char* loadFailure(const LazyLibrary& library) noexcept { return library.failure; }

}  // namespace zvplug
