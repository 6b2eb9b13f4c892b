// The plugin ABI as a C++ compiler sees it: the record head at its fixed
// 64-bit offsets, and the constants plugins are built against.
#include <cstddef>
#include <type_traits>

#include "zv/plugin.h"

// Repeats the layout checks for C++, then pins field widths, callback signatures and constant
// values, all at compile time. Standard layout is checked first because offsetof is only sure to
// be supported for such types.
static_assert(std::is_standard_layout_v<zvPluginRec>);
static_assert(offsetof(zvPluginRec, host_data) == 0);
static_assert(offsetof(zvPluginRec, reserved0) == 8);
static_assert(offsetof(zvPluginRec, plugin_type) == 16);
static_assert(offsetof(zvPluginRec, reserved1) == 24);
static_assert(offsetof(zvPluginRec, version_id) == 32);
static_assert(offsetof(zvPluginRec, priority) == 36);
static_assert(offsetof(zvPluginRec, plugin_flags) == 40);
static_assert(offsetof(zvPluginRec, reserved2) == 44);
static_assert(offsetof(zvPluginRec, init) == 48);
static_assert(offsetof(zvPluginRec, free) == 56);
static_assert(offsetof(zvPluginRec, description) == 64);
static_assert(offsetof(zvPluginRec, information) == 72);
static_assert(offsetof(zvPluginRec, init_instance) == 80);
static_assert(offsetof(zvPluginRec, free_instance) == 88);
static_assert(offsetof(zvPluginRec, get_options) == 96);
static_assert(offsetof(zvPluginRec, set_options) == 104);
// The head ends where the I/O fields begin.
static_assert(sizeof(zvPluginRec) == 112);

// Offsets alone cannot show a width, since a narrower field followed by padding would leave its
// neighbours in place.
static_assert(sizeof(decltype(zvPluginRec::version_id)) == 4);
static_assert(sizeof(decltype(zvPluginRec::plugin_flags)) == 4);
// A changed signature would keep the same offset and size, so the exact pointer types are
// compared.
static_assert(std::is_same_v<decltype(zvPluginRec::init), int (*)(const char*)>);
static_assert(std::is_same_v<decltype(zvPluginRec::free_instance), int (*)(void*)>);

static_assert(ZV_TRUE == 1 && ZV_FALSE == 0);
static_assert(ZV_PLUGIN_SYSTEM_VERSION == 1007);
static_assert(ZV_PLUGIN_OLDEST_SYSTEM_VERSION == 1003);
// Each flag is a single separate bit, so they can be combined in plugin_flags. Built plugins carry
// these values inside them.
static_assert(ZV_PLUGIN_THREAD_SAFE == 0x2);
static_assert(ZV_PLUGIN_THREAD_BY_THREAD == 0x40);
static_assert(ZV_PLUGIN_FLOAT_DATA == 0x2000);
