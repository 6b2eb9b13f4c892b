/* Which container carries a sample of each width between the host and an
   I/O plugin: the one rule behind every data-format table, for readers and
   for writers, as inline functions that plugins may call too.

   Integers travel at their own scale inside the container: an 8-bit file's
   64 and a 24-bit file's 4194304 are both half scale. Floating point is on
   a full scale of -1.0 to 1.0 and may go beyond it. */
#ifndef ZV_SAMPLEDATA_H
#define ZV_SAMPLEDATA_H

#include <stdint.h>

#include "zv/plugin.h"

/* samp_bit of 32-bit and of 64-bit floating point. */
#define ZV_SAMP_BIT_FLOAT 33
#define ZV_SAMP_BIT_DOUBLE 64

/* The containers. */
typedef enum zvSampleData {
  ZV_SAMPLE_INT16 = 0, /* int16_t */
  ZV_SAMPLE_INT32 = 1, /* int32_t */
  ZV_SAMPLE_FLOAT = 2, /* float */
  ZV_SAMPLE_DOUBLE = 3 /* double */
} zvSampleData;

/* constexpr in C++, so that a plugin can choose its types at compile time. */
#ifdef __cplusplus
#define ZV_SAMPLE_DATA_FUNCTION constexpr inline
#else
#define ZV_SAMPLE_DATA_FUNCTION static inline
#endif

/* What a reader delivers for a file of samp_bit: 16 or less int16_t, 17 to
   32 int32_t, 33 and above double. */
ZV_SAMPLE_DATA_FUNCTION zvSampleData zvReaderSampleData(int samp_bit) {
  if (samp_bit <= 16) return ZV_SAMPLE_INT16;
  if (samp_bit <= 32) return ZV_SAMPLE_INT32;
  return ZV_SAMPLE_DOUBLE;
}

/* What a writer of samp_bit receives, plugin_flags being its record's:
   below 24 int16_t, 24 to 32 int32_t, 33 float with ZV_PLUGIN_FLOAT_DATA
   and double without it, 34 to 63 float, 64 and above double. */
ZV_SAMPLE_DATA_FUNCTION zvSampleData zvWriterSampleData(int samp_bit, uint32_t plugin_flags) {
  if (samp_bit < 24) return ZV_SAMPLE_INT16;
  if (samp_bit <= 32) return ZV_SAMPLE_INT32;
  if (samp_bit == ZV_SAMP_BIT_FLOAT)
    return (plugin_flags & ZV_PLUGIN_FLOAT_DATA) != 0 ? ZV_SAMPLE_FLOAT : ZV_SAMPLE_DOUBLE;
  return samp_bit < ZV_SAMP_BIT_DOUBLE ? ZV_SAMPLE_FLOAT : ZV_SAMPLE_DOUBLE;
}

/* Bytes one sample takes in the container: 2, 4, 4 or 8. */
ZV_SAMPLE_DATA_FUNCTION int zvSampleDataBytes(zvSampleData data) {
  switch (data) {
    case ZV_SAMPLE_INT16: return 2;
    case ZV_SAMPLE_INT32: return 4;
    case ZV_SAMPLE_FLOAT: return 4;
    case ZV_SAMPLE_DOUBLE: return 8;
  }
  return 0;
}

#undef ZV_SAMPLE_DATA_FUNCTION

#endif
