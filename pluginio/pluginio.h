/* The plugin I/O layer: input, output and read-write plugins, the host's
   description of a sound file, finding a plugin for a file and opening it,
   moving samples as doubles, and song information.

   Every operation accepts a NULL handle and returns its failure value.
   Operations that call a plugin entry make the handle's instance first when
   it has none (zvInitPluginInstance), and fail as if the entry were missing
   when that is refused. Nothing here takes a lock; the programs call it
   from their one thread. */
#ifndef ZV_PLUGINIO_PLUGINIO_H
#define ZV_PLUGINIO_PLUGINIO_H

#include <stdint.h>
#include <stdio.h>

#include "plugin/plugin.h"
#include "zv/pluginio.h"
#include "zv/songinfo.h"

ZV_BEGIN_DECLS

/* Room for the texts of a zvWaveInfo, terminator included. */
#define ZV_WAVE_INFO_TYPE_SIZE 32
#define ZV_WAVE_INFO_DESC_SIZE 128
#define ZV_WAVE_INFO_FILTER_SIZE 32

/* What a program asks of a plugin when it opens a file, and what the plugin
   reports back. Owned by the caller; plugins never see it. */
typedef struct zvWaveInfo {
  /* File type name or description to select; afterwards the plugin's
     current type name. "help" here or in file_desc asks for the list of
     supported types. */
  char file_type[ZV_WAVE_INFO_TYPE_SIZE];
  /* File type description to select; afterwards the current type's. */
  char file_desc[ZV_WAVE_INFO_DESC_SIZE];
  /* Afterwards the current type's file-name filter. */
  char file_filter[ZV_WAVE_INFO_FILTER_SIZE];
  /* Device buffer size in bytes; 0 or less leaves the plugin's own. */
  int32_t buffer_size;
  /* Bits per sample: 8 to 32, 33 for 32-bit and 64 for 64-bit floating
     point. */
  int32_t samp_bit;
  int32_t num_channel;
  /* Sampling rate in Hz. */
  double samp_freq;
  /* Total length in frames; for a writer the expected length, 0 or less
     when unknown. */
  int64_t length;
} zvWaveInfo;

/* --- Kinds (queries.cpp) --- */

/* "input 1.3". */
int zvIsInputPlugin(zvPlugin* plugin);
/* "output 1.3" or "rw 1.1". */
int zvIsOutputPlugin(zvPlugin* plugin);
/* "rw 1.1". */
int zvIsRwPlugin(zvPlugin* plugin);
/* Any of the three; traces why not. */
int zvIsIoPlugin(zvPlugin* plugin);

/* --- Queries and setters (queries.cpp) --- */

/* device_type, read without an instance; -1 for a handle that is not an
   I/O plugin. */
int zvGetPluginDeviceType(zvPlugin* plugin);
/* Entry index of file_type_list / file_desc_list (not copies); NULL past
   the end, for a plugin without get_file_type_index, and for a NULL
   description. */
const char* zvGetPluginFileTypeByIndex(zvPlugin* plugin, int index);
const char* zvGetPluginFileDescriptionByIndex(zvPlugin* plugin, int index);
/* What get_samp_bit returns (storing the bits per sample), or 0. */
int zvGetPluginSampleBit(zvPlugin* plugin, int* samp_bit);
/* The width to write the open file's sound at by default: what
   get_source_samp_bit stores when the plugin has the entry and it returns
   ZV_TRUE, else what get_samp_bit stores. What that entry returns, or 0. */
int zvGetPluginSourceSampleBit(zvPlugin* plugin, int* samp_bit);
/* Bytes / bits per sample of the plugin's data format: 2, 4 or 8 / 16, 32
   or 64. zvGetPluginDataSampleBit stores 16 when the plugin cannot say. */
int zvGetPluginDataSampleByte(zvPlugin* plugin, int* bytes);
int zvGetPluginDataSampleBit(zvPlugin* plugin, int* bits);
/* Selects the type named or described by type (any letter case; NULL or
   empty for the first); returns what set_file_type returns, or 0. */
int zvSetPluginFileType(zvPlugin* plugin, const char* type);
/* Index of the type named or described by type in an I/O record's lists,
   the lowest when several match; 0 for NULL or empty, -1 for no match or
   a NULL record. */
int zvFindPluginRecFileTypeIndex(const zvPluginRec* rec, const char* type);
/* The current type's name, description (its name when the plugin has no
   description list) and file-name filter ("*" when it has none for the
   type), as new texts; NULL on failure. */
char* xzvGetPluginFileType(zvPlugin* plugin);
char* xzvGetPluginFileDescription(zvPlugin* plugin);
char* xzvGetPluginFileFilter(zvPlugin* plugin);
/* Total length in frames of an input or read-write plugin's open file;
   -1 on failure. */
int64_t zvGetPluginTotalLength(zvPlugin* plugin);
/* Whether that length is an estimate (is_length_estimate); ZV_FALSE when
   the plugin does not say so. */
int zvIsPluginLengthEstimate(zvPlugin* plugin);
/* Moves an input or read-write plugin's read position; 0 on failure. */
int zvSeekPlugin(zvPlugin* plugin, int64_t position);
/* Current frame of the file or of the device's playback; -1 on failure. */
int64_t zvGetPluginCurrentPosition(zvPlugin* plugin);
/* Why the plugin's last read, write or close failed, as get_error_text
   says (owned by the plugin, valid until its next call); NULL when it
   cannot say. */
const char* zvGetPluginErrorText(zvPlugin* plugin);
/* Hands length samples in the plugin's data format to an output or
   read-write plugin; what write returns, 0 for no samples, -1 on failure. */
int zvWritePlugin(zvPlugin* plugin, const void* data, int length);
/* Empty texts, buffer size and length 0, 16 bits, 1 channel, 8000 Hz. */
int zvInitWaveInfo(zvWaveInfo* wave_info);

/* --- Finding a plugin and opening files (open.cpp) --- */

/* The plugin file path (new text) of the first plugin, by priority 0 to 4
   and then plugin file list order, of device_type whose kind suits mode
   ("r": input, "w": output or read-write) and whose is_supported accepts
   file_name; NULL when none does. */
char* xzvFindSuitablePlugin(int device_type, const char* file_name, const char* mode);
/* Loads plugin_name (NULL or empty: the plugin xzvFindSuitablePlugin
   finds), sets the file type, format and song information asked for in
   wave_info and song_info, applies the command line to the plugin's
   options, opens file_name in mode and reads the plugin's view back into
   both records. Stores 1 or a ZV_PLUGIN_ERROR_* code (or open's own
   result) in error. A file type of "help" prints the supported types and
   ends the program with status 1. */
zvPlugin* zvOpenFilePlugin(const char* plugin_name, const char* file_name, const char* mode,
                           int device_type, zvWaveInfo* wave_info, zvSongInfo* song_info,
                           int argc, char* const* argv, int* error);
/* Why the last zvOpenFilePlugin returned NULL, for the user's message:
   the plugin it tried, by name (empty when none was found), and the reason
   (the load refusal; a plugin of another kind or device; what the plugin's
   get_error_text says of its refused setter or open, such as the values a
   file type takes or the system's error for the file; else what the error
   code says, with the value refused). Both are empty after an open that
   succeeded; valid until the next open. */
const char* zvGetOpenFailurePlugin(void);
const char* zvGetOpenFailureReason(void);
/* Closes, destroys the instance and releases the handle; ZV_TRUE only when
   close succeeded. */
int zvCloseFilePlugin(zvPlugin* plugin);
/* Why the last zvCloseFilePlugin failed, as the plugin's get_error_text
   said after its close (a device that could not play out what it held);
   empty when it closed or said nothing. Valid until the next close. */
const char* zvGetCloseFailureReason(void);

/* --- Samples (samples.cpp; the conversions in sampleconvert.cpp) --- */

/* Reads up to length samples of an input or read-write plugin into data
   as doubles on a full scale of -1.0 to 1.0; the count read, 0 at the end,
   less than 0 on a read error (what read returned; -1 when the plugin
   cannot be read at all). The count may end inside a frame. */
int zvReadPluginDouble(zvPlugin* plugin, double* data, int length);
/* Writes length doubles times weight in the plugin's data format (integers
   clipped, counted for zvTakePluginClipCount, and rounded half up;
   floating point beyond full scale kept as it is), through the plugin
   library's work buffer, in blocks of whole frames of the plugin's channel
   count; the sum of what write returned, or the first failing result, 0
   for no samples, -1 on failure. data is not changed. */
int zvWritePluginDoubleWeighted(zvPlugin* plugin, const double* data, int length, double weight);
/* The two above for a path that never makes doubles. zvReadPluginSamples
   reads as zvReadPluginDouble does but leaves the samples in the plugin's
   data format (zvReaderSampleData of the file's bits, <zv/sampledata.h>),
   and stores the file's bits at samp_bit; data must hold length samples of
   that format. zvWritePluginSamplesWeighted writes such samples, read from
   a file of source_samp_bit, as zvWritePluginDoubleWeighted would write
   their doubles, with the same results, in one pass; at weight 1.0 samples
   already in the writer's data format are handed over as they are. */
int zvReadPluginSamples(zvPlugin* plugin, void* data, int length, int* samp_bit);
int zvWritePluginSamplesWeighted(zvPlugin* plugin, const void* data, int length,
                                 int source_samp_bit, double weight);
/* zvWritePluginSamplesWeighted with dither on the way: to each sample,
   widened as zvReadPluginDouble widens it, noise[i] * noise_scale is
   added before the weight, as a conversion stage that only dithers adds
   its noise to those doubles. The writer gets what writing the dithered
   doubles with zvWritePluginDoubleWeighted gives, without a block of
   doubles; noise holds length values. */
int zvWritePluginSamplesDithered(zvPlugin* plugin, const void* data, int length,
                                 int source_samp_bit, double weight, const int32_t* noise,
                                 double noise_scale);
/* Samples that writes through an output or read-write plugin changed by
   limiting them to an integer format's range (rounding beyond it), since
   it was opened or last asked; then counting starts anew. Stores at peak
   (when not NULL) the largest magnitude before the limit in the blocks
   that clipped, on a full scale of 1.0, or 0.0 when none did. Floating
   point is never clipped. */
int64_t zvTakePluginClipCount(zvPlugin* plugin, double* peak);
/* Full-scale factor of samp_bit: 128, 32768, 8388608 or 2147483648 for 8,
   16, 24 and 32 bits and up, 1.0 otherwise. */
double zvGetDoubleNormalizeFactor(int samp_bit);
/* Converts count doubles times weight into the data format of samp_bit at
   output (which holds count samples of it); count, or 0 for NULL areas or
   no samples. */
int zvDoubleToSampleData(const double* source, int count, void* output, int samp_bit,
                         double weight);

/* --- Song information (songinfo.cpp) --- */

/* Clears the record. */
int zvInitSongInfo(zvSongInfo* song_info);
/* Prints the items present, one line each after prefix, in a fixed order,
   on stream (the error stream when NULL). */
int zvShowSongInfoV2(const zvSongInfo* song_info, const char* prefix, FILE* stream);
int zvShowSongInfo(const zvSongInfo* song_info, const char* prefix, FILE* stream);

ZV_END_DECLS

#endif
