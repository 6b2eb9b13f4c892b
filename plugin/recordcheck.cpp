// What the host checks in a record before it runs any of the plugin's
// entries: a host_data field that only the host has written, texts and
// lists that end, and the entries the record's kind cannot work without.
// A record that fails is refused with the field named, and never read
// again.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "plugin/load.h"
#include "plugin/loaderror.h"
#include "plugin/registry.h"
#include "zv/pluginio.h"

namespace {

// Bounds past which a text or a list is taken as never ending: far beyond
// what any plugin needs, near enough that the host does not walk on into
// whatever memory follows.
constexpr std::size_t kTypeTextLimit = 256;
constexpr std::size_t kTextLimit = 4096;
constexpr std::size_t kInformationLimit = 65536;
constexpr int kListLimit = 1024;

bool textEnds(const char* text, std::size_t limit) {
  return text == nullptr || std::memchr(text, '\0', limit) != nullptr;
}

bool refuseText(const char* field, std::size_t limit) {
  setPluginLoadError(ZV_LOAD_BAD_RECORD, "%s does not end within %zu bytes", field, limit);
  return false;
}

bool textsEnd(const zvPluginRec* rec) {
  if (rec->plugin_type == nullptr) {
    setPluginLoadError(ZV_LOAD_BAD_RECORD, "plugin_type is NULL");
    return false;
  }
  if (!textEnds(rec->plugin_type, kTypeTextLimit)) return refuseText("plugin_type", kTypeTextLimit);
  if (!textEnds(rec->description, kTextLimit)) return refuseText("description", kTextLimit);
  if (!textEnds(rec->information, kInformationLimit)) {
    return refuseText("information", kInformationLimit);
  }
  return true;
}

// The entries of a NULL-terminated list before its NULL, or -1 (with the
// refusal recorded) when it has none within kListLimit entries or one of
// its texts does not end.
int listLength(const char* const* list, const char* field) {
  if (list == nullptr) return 0;
  for (int i = 0; i < kListLimit; ++i) {
    if (list[i] == nullptr) return i;
    if (!textEnds(list[i], kTextLimit)) {
      setPluginLoadError(ZV_LOAD_BAD_RECORD, "an entry of %s does not end within %zu bytes", field,
                         kTextLimit);
      return -1;
    }
  }
  setPluginLoadError(ZV_LOAD_BAD_RECORD, "%s has no NULL within %d entries", field, kListLimit);
  return -1;
}

// The description list has no end of its own: one entry per type.
bool listsEnd(const zvIoPluginRec* io) {
  const int types = listLength(io->file_type_list, "file_type_list");
  if (types < 0 || listLength(io->file_filter_list, "file_filter_list") < 0) return false;
  for (int i = 0; io->file_desc_list != nullptr && i < types; ++i) {
    if (!textEnds(io->file_desc_list[i], kTextLimit)) {
      setPluginLoadError(ZV_LOAD_BAD_RECORD,
                         "an entry of file_desc_list does not end within %zu bytes", kTextLimit);
      return false;
    }
  }
  return true;
}

struct Entry {
  const char* name;
  bool present;
};

bool entriesPresent(const zvPluginRec* rec, std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) {
    if (!entry.present) {
      setPluginLoadError(ZV_LOAD_BAD_RECORD, "a record of type \"%s\" without %s", rec->plugin_type,
                         entry.name);
      return false;
    }
  }
  return true;
}

// The entries every I/O kind moves samples with, then those of its own
// transfer slots.
bool ioEntriesPresent(zvPluginRec* rec) {
  zvPlugin view{nullptr, rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  const auto* io = reinterpret_cast<const zvIoPluginRec*>(rec);
  const bool input = zvEqPluginType(&view, ZV_PLUGIN_TYPE_INPUT) == ZV_TRUE;
  const bool output = zvEqPluginType(&view, ZV_PLUGIN_TYPE_OUTPUT) == ZV_TRUE;
  const bool rw = zvEqPluginType(&view, ZV_PLUGIN_TYPE_RW) == ZV_TRUE;
  if (!input && !output && !rw) return true;
  if (!entriesPresent(rec, {{"init_instance", rec->init_instance != nullptr},
                            {"open", io->open != nullptr},
                            {"get_samp_bit", io->get_samp_bit != nullptr}})) {
    return false;
  }
  if (input && !entriesPresent(rec, {{"read", io->input.read != nullptr}})) return false;
  if (output && !entriesPresent(rec, {{"write", io->output.write != nullptr}})) return false;
  if (rw && !entriesPresent(
                rec, {{"read", io->rw.read != nullptr}, {"write", io->rw.write != nullptr}})) {
    return false;
  }
  return listsEnd(io);
}

}  // namespace

bool checkPluginRecord(zvPluginRec* rec) {
  // Set, it would be taken for host data of ours; only a record the
  // registry holds, reached again through another name, may carry it.
  if (rec->host_data != nullptr && !zvIsPluginInMemory(rec)) {
    setPluginLoadError(ZV_LOAD_HOST_DATA_SET, "%s", "");
    return false;
  }
  if (!textsEnd(rec)) return false;
  // An instance that can be made must be destroyable.
  if (rec->init_instance != nullptr &&
      !entriesPresent(rec, {{"free_instance", rec->free_instance != nullptr}})) {
    return false;
  }
  return ioEntriesPresent(rec);
}
