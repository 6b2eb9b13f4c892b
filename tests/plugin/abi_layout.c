/* The plugin record's layout as a C compiler sees it: the fixed 64-bit
   offsets that separately built plugins rely on. */
#include <stddef.h>

#include "zv/plugin.h"

/* Checks at compile time that the record's fields sit at fixed byte offsets, so a moved, added or
   resized field stops the build instead of making plugins read the wrong field. */
_Static_assert(offsetof(zvPluginRec, host_data) == 0, "host_data");
_Static_assert(offsetof(zvPluginRec, reserved0) == 8, "reserved0");
_Static_assert(offsetof(zvPluginRec, plugin_type) == 16, "plugin_type");
_Static_assert(offsetof(zvPluginRec, reserved1) == 24, "reserved1");
/* Four fields at 4-byte steps fill 32 to 48, so the init pointer lands on an 8-byte boundary
   without padding. */
_Static_assert(offsetof(zvPluginRec, version_id) == 32, "version_id");
_Static_assert(offsetof(zvPluginRec, priority) == 36, "priority");
_Static_assert(offsetof(zvPluginRec, plugin_flags) == 40, "plugin_flags");
_Static_assert(offsetof(zvPluginRec, reserved2) == 44, "reserved2");
_Static_assert(offsetof(zvPluginRec, init) == 48, "init");
_Static_assert(offsetof(zvPluginRec, free) == 56, "free");
_Static_assert(offsetof(zvPluginRec, description) == 64, "description");
_Static_assert(offsetof(zvPluginRec, information) == 72, "information");
_Static_assert(offsetof(zvPluginRec, init_instance) == 80, "init_instance");
_Static_assert(offsetof(zvPluginRec, free_instance) == 88, "free_instance");
_Static_assert(offsetof(zvPluginRec, get_options) == 96, "get_options");
_Static_assert(offsetof(zvPluginRec, set_options) == 104, "set_options");
/* The last pointer starts at 104 and takes 8 bytes, so no tail padding follows. */
_Static_assert(sizeof(zvPluginRec) == 112, "the head ends at 112, where the I/O fields begin");
