// The option records are built by separately compiled plugins; their 64-bit
// layouts must never move.
#include <cstddef>

#include "zv/option.h"

// Compile-time checks that stop the build when a record's size, a member's offset or a type code
// changes; nothing here runs.
static_assert(sizeof(zvOption) == 56);
static_assert(offsetof(zvOption, flag) == 0);
static_assert(offsetof(zvOption, long_flag) == 8);
static_assert(offsetof(zvOption, description) == 16);
static_assert(offsetof(zvOption, label) == 24);
static_assert(offsetof(zvOption, type) == 32);
// The two-byte type ends at 34, so six bytes of padding precede the pointer at 40.
static_assert(sizeof(zvOption::type) == 2);
static_assert(offsetof(zvOption, value) == 40);
static_assert(offsetof(zvOption, default_value) == 48);

// The last member starts at 68 and takes four bytes, which gives 72 with no tail padding.
static_assert(sizeof(zvOptions) == 72);
static_assert(offsetof(zvOptions, program_name) == 0);
static_assert(offsetof(zvOptions, help_number) == 8);
static_assert(offsetof(zvOptions, num_option) == 12);
static_assert(offsetof(zvOptions, table) == 16);
static_assert(offsetof(zvOptions, table_owned) == 24);
static_assert(offsetof(zvOptions, num_file) == 28);
static_assert(offsetof(zvOptions, file_labels) == 32);
static_assert(offsetof(zvOptions, files) == 40);
static_assert(offsetof(zvOptions, given) == 48);
static_assert(offsetof(zvOptions, arg_index) == 56);
static_assert(offsetof(zvOptions, file_count) == 60);
static_assert(offsetof(zvOptions, file_index) == 64);
static_assert(offsetof(zvOptions, ignore_unknown) == 68);
static_assert(sizeof(zvOptions::help_number) == 4 && sizeof(zvOptions::ignore_unknown) == 4);

// Records carry these codes as plain numbers, so renumbering one would make existing records name
// another type.
static_assert(ZV_TYPE_NONE == 0 && ZV_TYPE_BOOLEAN == 1 && ZV_TYPE_STRING == 2 &&
              ZV_TYPE_INT == 3 && ZV_TYPE_SHORT == 4 && ZV_TYPE_LONG == 5 && ZV_TYPE_FLOAT == 6 &&
              ZV_TYPE_DOUBLE == 7 && ZV_TYPE_CHAR == 8 && ZV_TYPE_CHAR_ARRAY == 9 &&
              ZV_TYPE_LONG_ALT == 10 && ZV_TYPE_PATH == 11);
// Counts the terminator: a text of 191 bytes still fits.
static_assert(ZV_OPTION_VALUE_SIZE == 192);
