// Recording why zvOpenFilePlugin failed, for zvGetOpenFailurePlugin and
// zvGetOpenFailureReason (declared in pluginio/pluginio.h).
#pragma once

#include "pluginio/pluginio.h"

// Forgets the reason of an earlier open.
void clearOpenFailure();
// Records why the open of the plugin loaded as name (NULL when none was
// found) ended with error. plugin is the handle, still loaded, or NULL when
// it could not be loaded; wave_info is what the caller asked for, or NULL.
void recordOpenFailure(const char* name, zvPlugin* plugin, const char* mode, int device_type,
                       const zvWaveInfo* wave_info, int error);
