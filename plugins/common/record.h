// Building a plugin's record and exporting it.
#pragma once

#include <array>
#include <cstddef>

#include "zv/pluginio.h"

namespace zvplug {

// The NULL-terminated list of one text field of a table, for the record's
// file_type_list, file_desc_list and file_filter_list.
template <typename Entry, std::size_t N>
constexpr std::array<const char*, N + 1> listOf(const std::array<Entry, N>& table,
                                                const char* Entry::*field) {
  std::array<const char*, N + 1> list{};
  for (std::size_t i = 0; i < N; ++i) list[i] = table[i].*field;
  return list;
}

// The head every shipped I/O plugin shares: kind, version, thread mode and
// texts. The plugin fills in its own entries after it.
constexpr zvIoPluginRec ioRecord(const char* plugin_type, int device_type, unsigned flags,
                                 int priority, const char* description,
                                 const char* information) {
  zvIoPluginRec rec{};
  rec.head.plugin_type = plugin_type;
  rec.head.version_id = 1000;
  rec.head.priority = priority;
  rec.head.plugin_flags = flags;
  rec.head.description = description;
  rec.head.information = information;
  rec.device_type = device_type;
  return rec;
}

}  // namespace zvplug

// Defines the three exports of a plugin library over its record.
#define ZVPLUG_EXPORT_RECORD(record)                                                   \
  ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void) { return &(record).head; }        \
  ZV_PLUGIN_EXPORT int zvPluginSystemVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; } \
  ZV_PLUGIN_EXPORT int zvPluginSupportedVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; }
