// The directories the system depends on, each cached in a process-wide
// buffer that holds any path the system takes.
#include "runtime/directories.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/traces.h"

namespace {

constexpr int kDirSize = ZV_PATH_SIZE;
// There are no drives here: the home directory is its path alone.
constexpr const char* kHomeDrive = "";

char current_dir[kDirSize];
char default_dir[kDirSize];
char home_dir[kDirSize];
char application_lib_dir[kDirSize];
char application_dir[kDirSize];

// The directory part of the running program's path.
void findProgramDir(char* dir, int size) {
  char program[kDirSize];
  if (!platformExecutablePath(program, kDirSize)) {
    zvStrCopy(dir, size, kRootDir);
    return;
  }
  char* separator = lastSeparator(program);
  if (separator != nullptr) separator[1] = '\0';
  zvStrCopy(dir, size, separator != nullptr ? program : "");
  removeTrailingSeparator(dir);
}

// The running program's file name without its directory and suffix.
bool findProgramName(char* name, int size) {
  char program[kDirSize];
  if (!platformExecutablePath(program, kDirSize)) return false;
  zvStrCopy(name, size, zvGetBaseName(program));
  zvRemoveSuffix(name, nullptr);
  return name[0] != '\0';
}

bool ensureDirectory(const char* path) {
  int is_dir = 0;
  if (path[0] != '\0' && zvGetFileInfo(path, &is_dir, nullptr) && is_dir) return true;
  return platformMakeDir(path);
}

enum class AppDirOutcome { Found, NotMade, NoPath, CompanyNotCreated };

// Builds the application directory's path in work (kDirSize bytes) and
// creates what create_mode asks for. A path that would not fit whole is
// never used: a cut name would be another directory.
AppDirOutcome findApplicationDir(char* work, const char* app_name, const char* company_name,
                                 int create_mode) {
  char program_name[kDirSize];
  if (app_name == nullptr || app_name[0] == '\0') {
    if (!findProgramName(program_name, kDirSize)) return AppDirOutcome::NoPath;
    app_name = program_name;
  }
  if (!platformAppDataDir(work, kDirSize)) return AppDirOutcome::NoPath;
  removeTrailingSeparator(work);
  // A fresh account may not have its application-data folder yet.
  if (create_mode != 0) ensureDirectory(work);
  if (company_name != nullptr && company_name[0] != '\0') {
    if (!appendPathPart(work, kDirSize, company_name)) return AppDirOutcome::NoPath;
    if (create_mode == 1 && !ensureDirectory(work)) return AppDirOutcome::CompanyNotCreated;
  }
  if (!appendPathPart(work, kDirSize, app_name)) return AppDirOutcome::NoPath;
  if (create_mode != 0 && !ensureDirectory(work)) return AppDirOutcome::NotMade;
  return AppDirOutcome::Found;
}

}  // namespace

void findHomeDir(char* home, int size, const char* program_dir) {
  // The program's directory stands in only when the user has no home: a
  // writable one (any build tree, every directory for root) would else
  // put the user's files beside the program.
  zvStrCopy(home, size, program_dir);
  char found[kDirSize];
  if (platformDocumentsDir(found, kDirSize)) {
    zvStrCopy(home, size, found);
    removeTrailingSeparator(home);
    return;
  }
  if (!platformPasswdHomeDir(found, kDirSize) || found[0] == '\0') return;
  zvStrCopy(home, size, kHomeDrive);
  zvStrCat(home, size, found);
  removeTrailingSeparator(home);
  traceHomeDir(kHomeDrive, found, home);
}

char* zvGetCurrentDir(void) {
  if (!platformCurrentDir(current_dir, kDirSize)) zvStrCopy(current_dir, kDirSize, kRootDir);
  removeTrailingSeparator(current_dir);
  return current_dir;
}

char* xzvGetCurrentDir(void) { return xzvStrClone(zvGetCurrentDir()); }

char* zvGetDefaultDir(void) {
  if (default_dir[0] == '\0') findProgramDir(default_dir, kDirSize);
  traceDefaultDir(default_dir);
  return default_dir;
}

char* zvGetHomeDir(void) {
  if (home_dir[0] == '\0') findHomeDir(home_dir, kDirSize, zvGetDefaultDir());
  return home_dir;
}

char* zvGetApplicationLibDir(void) {
  if (application_lib_dir[0] == '\0') zvStrCopy(application_lib_dir, kDirSize, zvGetDefaultDir());
  traceApplicationLibDir(application_lib_dir);
  return application_lib_dir;
}

// A directory that cannot be made is still the answer: settings kept there
// fail to open and say so. Another place would be shared with other users
// (the program's directory) or would hide the user's own settings.
int zvCreateApplicationDir(char* dir, int dir_size, int* created, const char* app_name,
                           const char* company_name, int create_mode) {
  char work[kDirSize];
  AppDirOutcome outcome = findApplicationDir(work, app_name, company_name, create_mode);
  if (outcome == AppDirOutcome::CompanyNotCreated) return 0;
  const char* result = outcome == AppDirOutcome::NoPath ? "" : work;
  traceApplicationDir(result);
  if (dir != nullptr && dir_size > 0) zvStrCopy(dir, dir_size, result);
  if (created != nullptr) *created = outcome == AppDirOutcome::Found ? 1 : 0;
  return 1;
}

char* zvGetApplicationDir(int* created) {
  if (application_dir[0] == '\0')
    zvCreateApplicationDir(application_dir, kDirSize, nullptr, "", "", 1);
  if (created != nullptr) *created = 0;
  return application_dir;
}

void resetDirectoryBuffers() {
  default_dir[0] = '\0';
  home_dir[0] = '\0';
  application_lib_dir[0] = '\0';
  application_dir[0] = '\0';
}
