/* The I/O record and the song-information record as a C compiler sees
   them: every field at its fixed 64-bit offset and of its size. */
#include <stddef.h>

#include "zv/pluginio.h"
#include "zv/songinfo.h"

#define FIELD_SIZE(type, field) sizeof(((type*)0)->field)
#define CHECK_FIELD(type, field, offset, size)                          \
  _Static_assert(offsetof(type, field) == (offset), #field " offset"); \
  _Static_assert(FIELD_SIZE(type, field) == (size), #field " size")
#define CHECK_NESTED(type, member, offset) \
  _Static_assert(offsetof(type, member) == (offset), #member " offset")
#define CHECK_SIZE(type, size) _Static_assert(sizeof(type) == (size), #type " size")
#define CHECK_ALIGN(type, alignment) \
  _Static_assert(_Alignof(type) == (alignment), #type " alignment")

#include "abi_fields.h"
