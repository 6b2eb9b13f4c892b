// The search behind zvGetHomeDir, taking the program's directory as given,
// so that its fallbacks can be exercised where the real program directory
// is writable.
#pragma once

// Fills home (size bytes) with the program directory when the process may
// read and write it, else with the documents folder, else with the home
// directory of the user's password-database entry; it keeps the program
// directory when none of those can be had.
void findHomeDir(char* home, int size, const char* program_dir);
