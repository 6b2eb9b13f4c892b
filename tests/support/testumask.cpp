// Linked into every test program: the files and directories the tests make
// get the modes of a 022 umask, whatever the user's. The host refuses
// plugins that their group may write, and a umask of 002, usual with
// per-user groups, would make every plugin a test copies so.
#include <sys/stat.h>

namespace {

const mode_t umask_before_tests = ::umask(022);

}  // namespace
