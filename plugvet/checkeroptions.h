// The checker's option table and the variables it fills. The tests of the
// option machinery use this very table.
#pragma once

#include "zv/option.h"

struct CheckerOptions {
  char* plugin_search_path = nullptr;
  int info = 0;
  int version_id = 0;
  int list = 0;
  int json = 0;
  int debug = -1;
  int help = 0;
  int version = 0;

  // fixed texts, but for the project's own -list, -json, --help and --version
  zvOption table[9] = {
      {"-path", nullptr, "extra plugin search path", nullptr, ZV_TYPE_PATH, &plugin_search_path,
       nullptr},
      {"-i", "-info", "display information instead of short description", nullptr,
       ZV_TYPE_BOOLEAN, &info, nullptr},
      {"-v", "-vid", "display version ID", nullptr, ZV_TYPE_BOOLEAN, &version_id, "0"},
      {"-list", nullptr, "list every plugin on the search path", nullptr, ZV_TYPE_BOOLEAN, &list,
       "0"},
      {"-json", nullptr, "print the list and the reports as JSON", nullptr, ZV_TYPE_BOOLEAN,
       &json, "0"},
      {"-debug", nullptr, "debug level", nullptr, ZV_TYPE_INT, &debug, nullptr},
      {"-h", "-help", "display this message", nullptr, ZV_TYPE_BOOLEAN, &help, "0"},
      // The GNU spelling of -h, unlisted.
      {"--help", nullptr, nullptr, nullptr, ZV_TYPE_BOOLEAN, &help, nullptr},
      {"--version", nullptr, "display the version and exit", nullptr, ZV_TYPE_BOOLEAN, &version,
       "0"},
  };

  CheckerOptions() = default;
  CheckerOptions(const CheckerOptions&) = delete;
  CheckerOptions& operator=(const CheckerOptions&) = delete;
};
