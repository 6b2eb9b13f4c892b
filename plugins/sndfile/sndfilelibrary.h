// libsndfile, loaded when a plugin first calls one of its functions. The
// plugins call the sf_* functions of <sndfile.h> as if linked; this folder
// defines the ones they use, hidden in each plugin, and forwards them to
// the library. Without it, opening fails and sf_strerror(NULL) says why.
#pragma once

namespace zvsnd {

// NULL once libsndfile is loaded (loading it if not yet); otherwise why it
// cannot be, for as long as the plugin is loaded.
const char* sndfileFailure() noexcept;

}  // namespace zvsnd
