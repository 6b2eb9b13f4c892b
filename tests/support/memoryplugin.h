// An I/O plugin record that a test builds in memory, with a handle on it
// that needs no library: the test sets the record's fields and the
// plugin's state, then sees what the host called it with.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/hostdata.h"
#include "pluginio/pluginio.h"
#include "runtime/memory.h"

class MemoryPlugin {
 public:
  // A record of plugin_type with every entry this class provides; tests
  // clear the ones a case must lack. Only one MemoryPlugin may make
  // instances at a time.
  explicit MemoryPlugin(const char* plugin_type) {
    rec.head.plugin_type = plugin_type;
    rec.head.init_instance = initInstance;
    rec.head.free_instance = freeInstance;
    rec.get_samp_bit = getSampBit;
    rec.get_num_channel = getNumChannel;
    rec.get_error_text = getErrorText;
    rec.get_file_type_index = getFileTypeIndex;
    rec.set_file_type = setFileType;
    rec.get_current_position = getCurrentPosition;
    if (std::strncmp(plugin_type, "rw", 2) == 0) {
      rec.rw.write = write;
      rec.rw.set_total_length = setTotalLength;
      rec.rw.read = read;
      rec.rw.seek = seek;
      rec.rw.get_total_length = getTotalLength;
    } else if (std::strncmp(plugin_type, "output", 6) == 0) {
      rec.output.write = write;
      rec.output.set_total_length = setTotalLength;
    } else {
      rec.input.read = read;
      rec.input.seek = seek;
      rec.input.get_total_length = getTotalLength;
    }
    rec.head.host_data = &host;
    host.name = const_cast<char*>("memory");
    host.ref_count = 1;
    plugin = zvPlugin{&host, &rec.head, nullptr, nullptr, 0, 0, 0, 0, 0.0};
    current_ = this;
  }
  MemoryPlugin(const MemoryPlugin&) = delete;
  MemoryPlugin& operator=(const MemoryPlugin&) = delete;
  ~MemoryPlugin() {
    if (plugin.instance != nullptr) zvFreePluginInstance(&plugin);
    xzvFree(host.buffer);
    current_ = nullptr;
  }

  zvPlugin* handle() { return &plugin; }

  // Data read hands out: the bytes of the given samples, in order.
  template <typename Sample>
  void deliver(const std::vector<Sample>& samples) {
    delivered.resize(samples.size() * sizeof(Sample));
    std::memcpy(delivered.data(), samples.data(), delivered.size());
    delivered_sample_bytes = sizeof(Sample);
  }

  // What write received, as samples of the given type, all calls joined.
  template <typename Sample>
  std::vector<Sample> written() const {
    std::vector<Sample> samples(written_bytes.size() / sizeof(Sample));
    std::memcpy(samples.data(), written_bytes.data(), samples.size() * sizeof(Sample));
    return samples;
  }

  zvIoPluginRec rec{};
  zvPluginHost host{};
  zvPlugin plugin{};

  // The plugin's state, set by the test.
  int samp_bit = 16;
  int samp_bit_result = ZV_TRUE;
  int num_channel = 1;
  const char* error_text = nullptr;
  int type_index = 0;
  int64_t total_length = 0;
  std::vector<unsigned char> delivered;
  int delivered_sample_bytes = 2;
  // When set, what read returns instead of the number it delivered.
  bool read_result_set = false;
  int read_result = 0;
  // Bytes per sample write copies out of the host's buffer.
  int write_sample_bytes = 2;
  // Results of the write calls in turn; a call past the end takes all.
  std::vector<int> write_results;

  // What the host did.
  std::vector<int> read_lengths;
  std::vector<int> write_lengths;
  std::vector<const void*> write_data;
  std::vector<unsigned char> written_bytes;
  std::vector<std::string> calls;
  int instances_made = 0;

 private:
  static MemoryPlugin& self(void* instance) { return *static_cast<MemoryPlugin*>(instance); }

  static void* initInstance(const char*) {
    current_->instances_made++;
    return current_;
  }
  static int freeInstance(void*) { return ZV_TRUE; }
  static int getSampBit(void* instance, int* samp_bit) {
    self(instance).calls.push_back("get_samp_bit");
    *samp_bit = self(instance).samp_bit;
    return self(instance).samp_bit_result;
  }
  static int getNumChannel(void* instance, int* num_channel) {
    *num_channel = self(instance).num_channel;
    return ZV_TRUE;
  }
  static const char* getErrorText(void* instance) { return self(instance).error_text; }
  static int getFileTypeIndex(void* instance) {
    self(instance).calls.push_back("get_file_type_index");
    return self(instance).type_index;
  }
  static int setFileType(void* instance, int index) {
    self(instance).calls.push_back("set_file_type " + std::to_string(index));
    return ZV_TRUE;
  }
  static int64_t getCurrentPosition(void* instance) {
    self(instance).calls.push_back("get_current_position");
    return 12;
  }
  static int read(void* instance, void* data, int length) {
    MemoryPlugin& plugin = self(instance);
    plugin.read_lengths.push_back(length);
    const int available = static_cast<int>(plugin.delivered.size()) / plugin.delivered_sample_bytes;
    const int n = length < available ? length : available;
    std::memcpy(data, plugin.delivered.data(), static_cast<std::size_t>(n) * plugin.delivered_sample_bytes);
    return plugin.read_result_set ? plugin.read_result : n;
  }
  static int write(void* instance, const void* data, int length) {
    MemoryPlugin& plugin = self(instance);
    const std::size_t call = plugin.write_lengths.size();
    plugin.write_lengths.push_back(length);
    plugin.write_data.push_back(data);
    const auto* bytes = static_cast<const unsigned char*>(data);
    plugin.written_bytes.insert(plugin.written_bytes.end(), bytes,
                                bytes + static_cast<std::size_t>(length) * plugin.write_sample_bytes);
    return call < plugin.write_results.size() ? plugin.write_results[call] : length;
  }
  static int seek(void* instance, int64_t position) {
    self(instance).calls.push_back("seek " + std::to_string(position));
    return ZV_TRUE;
  }
  static int64_t getTotalLength(void* instance) {
    self(instance).calls.push_back("get_total_length");
    return self(instance).total_length;
  }
  static int setTotalLength(void* instance, int64_t length) {
    self(instance).calls.push_back("set_total_length " + std::to_string(length));
    return ZV_TRUE;
  }

  static inline MemoryPlugin* current_ = nullptr;
};
