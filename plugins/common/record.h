// Building a plugin's record and exporting it. A shipped I/O plugin states
// what is its own in an IoPlugin, naming only the entries it has; ioRecord
// makes the record from it, with what every shipped plugin shares.
#pragma once

#include <array>
#include <cstddef>

#include "plugins/common/entry.h"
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

// The head's entries that make and end instances.
struct InstanceEntries {
  decltype(zvPluginRec::init_instance) init_instance;
  decltype(zvPluginRec::free_instance) free_instance;
};

// The instance entries of an instance type made by create.
template <typename Instance>
inline constexpr InstanceEntries kInstancesOf{newInstance<Instance>, deleteInstance<Instance>};

// The file types a plugin lists, NULL-terminated (or NULL where the record
// allows it), and the entries that choose among them.
struct FileTypes {
  const char* const* names = nullptr;
  const char* const* descriptions = nullptr;
  const char* const* filters = nullptr;
  decltype(zvIoPluginRec::set_file_type) set_file_type = nullptr;
  decltype(zvIoPluginRec::get_file_type_index) get_file_type_index = nullptr;
};

// The lists of a plugin with one file type, which is always chosen.
constexpr FileTypes oneFileType(const char* const* names, const char* const* descriptions,
                                const char* const* filters = nullptr) {
  return {names, descriptions, filters, setOnlyFileType, onlyFileTypeIndex};
}

// The kinds we ship: readers, and writers or players.
enum class IoKind { Input, Output };

// The slots from 376 on of each kind, as far as a plugin fills them.
struct InputSlots {
  decltype(zvInputPluginSlots::read) read = nullptr;
  decltype(zvInputPluginSlots::seek) seek = nullptr;
  decltype(zvInputPluginSlots::get_total_length) get_total_length = nullptr;
};

struct OutputSlots {
  decltype(zvOutputPluginSlots::write) write = nullptr;
  decltype(zvOutputPluginSlots::set_total_length) set_total_length = nullptr;
};

// What an I/O plugin states of its own, in the record's order. The fields
// without a default must be given; an entry left out stays NULL, which
// tells the host the plugin cannot do it.
struct IoPlugin {
  // The head.
  IoKind kind;
  int device_type = ZV_PLUGIN_DEVICE_FILE;
  // Whether 33-bit samples come as float rather than double
  // (ZV_PLUGIN_FLOAT_DATA); only writers are handed float.
  bool float_data = false;
  int priority;
  const char* description;
  const char* information;
  InstanceEntries instances;
  decltype(zvPluginRec::get_options) get_options = nullptr;
  decltype(zvPluginRec::set_options) set_options = nullptr;
  // Files and what they carry.
  FileTypes file_types = {};
  decltype(zvIoPluginRec::is_supported) is_supported = nullptr;
  decltype(zvIoPluginRec::get_error_text) get_error_text = nullptr;
  decltype(zvIoPluginRec::set_song_info) set_song_info = nullptr;
  decltype(zvIoPluginRec::get_song_info) get_song_info = nullptr;
  decltype(zvIoPluginRec::get_source_samp_bit) get_source_samp_bit = nullptr;
  decltype(zvIoPluginRec::is_length_estimate) is_length_estimate = nullptr;
  decltype(zvIoPluginRec::set_buffer_size) set_buffer_size = nullptr;
  decltype(zvIoPluginRec::get_buffer_size) get_buffer_size = nullptr;
  // The sample format.
  decltype(zvIoPluginRec::set_samp_bit) set_samp_bit = nullptr;
  decltype(zvIoPluginRec::get_samp_bit) get_samp_bit = nullptr;
  decltype(zvIoPluginRec::set_num_channel) set_num_channel = nullptr;
  decltype(zvIoPluginRec::get_num_channel) get_num_channel = nullptr;
  decltype(zvIoPluginRec::set_samp_freq) set_samp_freq = nullptr;
  decltype(zvIoPluginRec::get_samp_freq) get_samp_freq = nullptr;
  // The open file or device.
  decltype(zvIoPluginRec::open) open = nullptr;
  decltype(zvIoPluginRec::close) close = nullptr;
  decltype(zvIoPluginRec::get_current_position) get_current_position = nullptr;
  // The slots of the plugin's kind; the other kind's are not used.
  InputSlots input = {};
  OutputSlots output = {};
};

namespace detail {

// Every shipped plugin is at version 1.0, and keeps all its state in its
// instances, so that any number of them may run on any threads.
inline constexpr int kVersionId = 1000;
inline constexpr unsigned kThreadMode = ZV_PLUGIN_THREAD_SAFE;

constexpr zvPluginRec headOf(const IoPlugin& plugin) {
  zvPluginRec head{};
  head.plugin_type = plugin.kind == IoKind::Input ? ZV_PLUGIN_TYPE_INPUT : ZV_PLUGIN_TYPE_OUTPUT;
  head.version_id = kVersionId;
  head.priority = plugin.priority;
  head.plugin_flags = kThreadMode | (plugin.float_data ? ZV_PLUGIN_FLOAT_DATA : 0u);
  head.description = plugin.description;
  head.information = plugin.information;
  head.init_instance = plugin.instances.init_instance;
  head.free_instance = plugin.instances.free_instance;
  head.get_options = plugin.get_options;
  head.set_options = plugin.set_options;
  return head;
}

constexpr void putFileEntries(const IoPlugin& plugin, zvIoPluginRec& rec) {
  rec.file_type_list = plugin.file_types.names;
  rec.file_desc_list = plugin.file_types.descriptions;
  rec.file_filter_list = plugin.file_types.filters;
  rec.is_supported = plugin.is_supported;
  rec.set_file_type = plugin.file_types.set_file_type;
  rec.get_file_type_index = plugin.file_types.get_file_type_index;
  rec.get_error_text = plugin.get_error_text;
  rec.set_song_info = plugin.set_song_info;
  rec.get_song_info = plugin.get_song_info;
  rec.get_source_samp_bit = plugin.get_source_samp_bit;
  rec.is_length_estimate = plugin.is_length_estimate;
  rec.set_buffer_size = plugin.set_buffer_size;
  rec.get_buffer_size = plugin.get_buffer_size;
}

constexpr void putStreamEntries(const IoPlugin& plugin, zvIoPluginRec& rec) {
  rec.set_samp_bit = plugin.set_samp_bit;
  rec.get_samp_bit = plugin.get_samp_bit;
  rec.set_num_channel = plugin.set_num_channel;
  rec.get_num_channel = plugin.get_num_channel;
  rec.set_samp_freq = plugin.set_samp_freq;
  rec.get_samp_freq = plugin.get_samp_freq;
  rec.open = plugin.open;
  rec.close = plugin.close;
  rec.get_current_position = plugin.get_current_position;
}

constexpr void putKindSlots(const IoPlugin& plugin, zvIoPluginRec& rec) {
  if (plugin.kind == IoKind::Input) {
    rec.input = {plugin.input.read, plugin.input.seek, plugin.input.get_total_length};
  } else {
    rec.output = {plugin.output.write, nullptr, plugin.output.set_total_length};
  }
}

}  // namespace detail

// The record of plugin; reserved fields and the entries it does not name
// are NULL.
constexpr zvIoPluginRec ioRecord(const IoPlugin& plugin) {
  zvIoPluginRec rec{};
  rec.head = detail::headOf(plugin);
  rec.device_type = plugin.device_type;
  detail::putFileEntries(plugin, rec);
  detail::putStreamEntries(plugin, rec);
  detail::putKindSlots(plugin, rec);
  return rec;
}

}  // namespace zvplug

// Defines the three exports of a plugin library over its record.
#define ZVPLUG_EXPORT_RECORD(record)                                                   \
  ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void) { return &(record).head; }        \
  ZV_PLUGIN_EXPORT int zvPluginSystemVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; } \
  ZV_PLUGIN_EXPORT int zvPluginSupportedVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; }
