// The version gate every plugin library passes before its record is read.
#pragma once

// Whether the library was built for a plugin system this host accepts.
bool checkPluginVersion(void* library);
