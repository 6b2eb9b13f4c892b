/* The record of input, output and read-write plugins: the head of
   <zv/plugin.h> followed by the I/O fields, with the same conventions
   (64-bit natural alignment, the offset of each field given before it,
   texts and lists owned by the plugin, "bool" a 32-bit int). The calling
   context tags are explained in <zv/plugin.h>.

   The kinds, by the head's plugin_type:
     input       "input 1.3"   reads files or a device (slots .input)
     output      "output 1.3"  writes files or plays on a device (.output)
     read-write  "rw 1.1"      both (.rw); never chosen automatically as a
                               reader, but reads when named
   The version and revision must be exactly these.

   A plugin defines one zvIoPluginRec and returns its head:

     static zvIoPluginRec rec = {
         .head = {.plugin_type = ZV_PLUGIN_TYPE_INPUT, ...},
         .device_type = ZV_PLUGIN_DEVICE_FILE,
         ...
         .input = {.read = myRead, .seek = mySeek,
                   .get_total_length = myTotalLength},
     };
     ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void) { return &rec.head; }

   The host reads an input or output record only up to offset 400; the
   slots from 400 on are read only from read-write records.

   Counts of samples count each channel's sample once; frames are
   interleaved. Sample data are in the plugin's data format, which
   <zv/sampledata.h> gives as functions.
   A reader delivers, by the file's samp_bit:
     16 or less                     int16_t
     17 to 32                       int32_t
     33 and above                   double
   A writer receives, by its samp_bit:
     below 24                       int16_t
     24 to 32                       int32_t
     33 with ZV_PLUGIN_FLOAT_DATA   float
     33 without it                  double
     34 to 63                       float
     64 and above                   double
   Integers travel at a scale of their own: 8 to 15 bits at 8-bit scale
   (64 is half), 16 to 23 bits at 16-bit scale, 24 to 31 bits at 24-bit
   scale (-8388608 to 8388607). A writer's integers are rounded half up
   and clipped: int16_t to its own range (so 8 to 15 bits get 1.0 as 128
   and limit their width themselves), 24 to 31 bits to -8388608 to
   8388607, 32 bits to int32_t's range. Floating point is on a full scale
   of -1.0 to 1.0 and keeps values beyond it both ways: a writer gets
   them unclipped, at a gain of 1.0 exactly as read. */
#ifndef ZV_PLUGINIO_H
#define ZV_PLUGINIO_H

#include <stdint.h>

#include "zv/export.h"
#include "zv/plugin.h"
#include "zv/songinfo.h"

/* plugin_type texts of the three I/O kinds. */
#define ZV_PLUGIN_TYPE_INPUT "input 1.3"
#define ZV_PLUGIN_TYPE_OUTPUT "output 1.3"
#define ZV_PLUGIN_TYPE_RW "rw 1.1"

/* device_type values. */
/* The plugin reads or writes files. */
#define ZV_PLUGIN_DEVICE_FILE 0
/* The plugin drives an audio device; open may get a NULL file name. */
#define ZV_PLUGIN_DEVICE_AUDIO 1

/* Open results. open returns 1 when it opened; any other value reaches the
   program unchanged, so a plugin may return one of these. The host itself
   reports the rest. */
/* Not an I/O plugin, or no open entry. */
#define ZV_PLUGIN_ERROR (-1)
/* The plugin could not be loaded. */
#define ZV_PLUGIN_ERROR_LOAD (-5)
/* No plugin was named and none accepts the file. */
#define ZV_PLUGIN_ERROR_NOT_FOUND (-6)
/* The plugin allows no further instance. */
#define ZV_PLUGIN_ERROR_INSTANTIATABLE (-7)
/* init_instance failed. */
#define ZV_PLUGIN_ERROR_INIT_INSTANCE (-8)
/* A writer on a file device does not know the requested file type. */
#define ZV_PLUGIN_ERROR_FILE_TYPE (-11)
/* A writer refused the sampling rate. */
#define ZV_PLUGIN_ERROR_SAMP_FREQ (-12)
/* A writer refused the bits per sample. */
#define ZV_PLUGIN_ERROR_SAMP_BIT (-13)
/* A writer refused the number of channels. */
#define ZV_PLUGIN_ERROR_NUM_CHANNEL (-14)

ZV_BEGIN_DECLS

/* Slots 376 to 400 of an input record. */
typedef struct zvInputPluginSlots {
  /* 376. [instance thread, instance, after open] Stores up to length
     samples at data in the data format (data holds length of them) and
     returns the number stored: 0 at the end, less than 0 on a read error
     (see get_error_text). A read that fails after storing some samples
     returns them, and the error on the next call. Any count may come,
     part of a frame included: the host keeps the rest of a frame for the
     next read. */
  int (*read)(void* instance, void* data, int length);
  /* 384. Optional. [instance thread, instance, after open] Moves the read
     position to a frame. */
  int (*seek)(void* instance, int64_t position);
  /* 392. Optional. [instance thread, instance, after open] Total length in
     frames; 0 or less when unknown. */
  int64_t (*get_total_length)(void* instance);
} zvInputPluginSlots;

/* Slots 376 to 400 of an output record, and of a read-write one. */
typedef struct zvOutputPluginSlots {
  /* 376. [instance thread, instance, after open] Takes length samples from
     data in the data format and returns the number taken; 0 or less ends
     the write as failed. */
  int (*write)(void* instance, const void* data, int length);
  /* 384. Reserved; set to NULL. */
  void* reserved384;
  /* 392. Optional. [instance thread, instance, before open] The expected
     length in frames, given only when the program knows it. Result not
     used. */
  int (*set_total_length)(void* instance, int64_t length);
} zvOutputPluginSlots;

/* Slots 376 to 424 of a read-write record: an output's, then an input's. */
typedef struct zvRwPluginSlots {
  /* 376. [instance thread, instance, after open] As zvOutputPluginSlots. */
  int (*write)(void* instance, const void* data, int length);
  /* 384. Reserved; set to NULL. */
  void* reserved384;
  /* 392. Optional. [instance thread, instance, before open] As
     zvOutputPluginSlots. */
  int (*set_total_length)(void* instance, int64_t length);
  /* 400. [instance thread, instance, after open] As zvInputPluginSlots. */
  int (*read)(void* instance, void* data, int length);
  /* 408. Optional. [instance thread, instance, after open] As
     zvInputPluginSlots. */
  int (*seek)(void* instance, int64_t position);
  /* 416. Optional. [instance thread, instance, after open] As
     zvInputPluginSlots. */
  int64_t (*get_total_length)(void* instance);
} zvRwPluginSlots;

/* Entries marked "Optional" may be NULL. A missing getter leaves the
   program's value as it was. A writer asked for a channel count, bits per
   sample or rate it has no setter for is refused; a reader is not. Every
   entry but is_supported gets an instance. */
typedef struct zvIoPluginRec {
  /* 0 to 112. The common head; plugin_type names the kind. */
  zvPluginRec head;
  /* 112. ZV_PLUGIN_DEVICE_FILE or ZV_PLUGIN_DEVICE_AUDIO; read without an
     instance. */
  int32_t device_type;
  /* 116. Padding; set to 0. */
  int32_t reserved116;
  /* 120. Names of the file types the plugin handles, NULL after the last.
     Index 0 is taken when a program asks for no particular type. */
  const char* const* file_type_list;
  /* 128. Optional. A description of each type, at the same index: as many
     entries as file_type_list, each may be NULL. Programs may select a
     type by its description. */
  const char* const* file_desc_list;
  /* 136. Optional. A file-name filter ("*.wav") of each type, at the same
     index, NULL after the last; it may be shorter than file_type_list.
     The types from its end on have the filter "*". */
  const char* const* file_filter_list;
  /* 144. Optional. [main thread, no instance] Whether the plugin can handle
     the named file (never NULL); 1 for yes. Asked when no plugin is named,
     to choose one. */
  int (*is_supported)(const char* file_name);
  /* 152. Optional. [instance thread, instance, before open] Selects the
     file type at index in file_type_list, or -1 when the requested type
     matched nothing; ZV_TRUE when the plugin takes it. */
  int (*set_file_type)(void* instance, int index);
  /* 160. Optional. [instance thread, instance, any time] Index of the
     current file type. */
  int (*get_file_type_index)(void* instance);
  /* 168. Optional. [instance thread, instance, after a read returned less
     than 0, after a format setter or open refused, or after a write took
     fewer samples than it was given or close failed] Why the last read,
     setter, open, write or close failed, as a text for the user ("lost sync",
     "Input/output error", "flac takes 8, 16 or 24 bits, not 32", "No such
     file or directory"), owned by the plugin and valid until the next call
     on the instance; NULL when the plugin cannot say. The host shows a text
     of its own when the entry is missing or gives NULL. */
  const char* (*get_error_text)(void* instance);
  /* 176. Optional. [instance thread, instance, before open] Hands a writer
     the song information to store; only valid during the call. Called only
     for mode "w" and when info_mask is not 0. Result not used. */
  int (*set_song_info)(void* instance, const zvSongInfo* song_info);
  /* 184. Optional. [instance thread, instance, after open] Fills the
     record with the file's song information. The host clears the record
     first unless it handed it to set_song_info. Result not used. */
  int (*get_song_info)(void* instance, zvSongInfo* song_info);
  /* 192. Optional. [instance thread, instance, after open] Stores the
     width of the sound before it was coded, which programs write by
     default when it differs from samp_bit: a lossy decoder delivers
     floating point (samp_bit 33) of what was 16-bit sound. Programs write
     samp_bit when the entry is missing or returns ZV_FALSE. */
  int (*get_source_samp_bit)(void* instance, int* samp_bit);
  /* 200. Optional. [instance thread, instance, after open] ZV_TRUE when
     get_total_length is an estimate (from a bit rate or a duration the
     file gives) rather than a count the file states; programs then warn
     when the input ends more than 1 % short of it. Missing: the length is
     exact, and a reader whose file ends before it returns a read error. */
  int (*is_length_estimate)(void* instance);
  /* 208. Reserved; set to NULL. */
  void* reserved208[2];
  /* 224. Optional. [instance thread, instance, before open] Device buffer
     size in bytes, given only when the program asks for one. Result not
     used. */
  int (*set_buffer_size)(void* instance, int bytes);
  /* 232. Optional. [instance thread, instance, any time] Stores the buffer
     size in bytes. Result not used. */
  int (*get_buffer_size)(void* instance, int* bytes);
  /* 240. Reserved; set to NULL. */
  void* reserved240[2];
  /* 256. Optional for a reader. [instance thread, instance, before open]
     Bits per sample (8 to 32, 33 for 32-bit floating point, 64 for 64-bit
     floating point); ZV_FALSE when not supported. */
  int (*set_samp_bit)(void* instance, int samp_bit);
  /* 264. [instance thread, instance, any time] Stores the bits per sample
     and returns ZV_TRUE; the host reads it after open to choose the data
     format, and moves no sample without it. */
  int (*get_samp_bit)(void* instance, int* samp_bit);
  /* 272. Optional for a reader. [instance thread, instance, before open]
     Number of channels; ZV_FALSE when not supported. */
  int (*set_num_channel)(void* instance, int num_channel);
  /* 280. Optional. [instance thread, instance, any time] Stores the number
     of channels. Result not used. */
  int (*get_num_channel)(void* instance, int* num_channel);
  /* 288. Optional for a reader. [instance thread, instance, before open]
     Sampling rate in Hz; ZV_FALSE when not supported. */
  int (*set_samp_freq)(void* instance, double samp_freq);
  /* 296. Optional. [instance thread, instance, any time] Stores the
     sampling rate. Result not used. */
  int (*get_samp_freq)(void* instance, double* samp_freq);
  /* 304. Reserved; set to NULL. */
  void* reserved304[2];
  /* 320. [instance thread, instance, before open] Opens the file or device
     once, after the setters and the plugin's options. mode is "r" or "w"
     (the program's text, passed on unchanged); file_name may be NULL for
     a device. 1 means opened; anything else is the error the program
     gets, and the instance is then destroyed without close. */
  int (*open)(void* instance, const char* file_name, const char* mode);
  /* 328. Optional. [instance thread, instance, after open] Closes it;
     non-zero means success. The instance is destroyed right after. */
  int (*close)(void* instance);
  /* 336. Reserved; set to NULL. */
  void* reserved336;
  /* 344. Optional. [instance thread, instance, after open] Current frame
     of the open file or of the device's playback; negative when unknown. */
  int64_t (*get_current_position)(void* instance);
  /* 352. Reserved; set to NULL. */
  void* reserved352[3];
  /* 376. The transfer slots of the kind. */
  union {
    /* "input 1.3": 376 to 400. */
    zvInputPluginSlots input;
    /* "output 1.3": 376 to 400. */
    zvOutputPluginSlots output;
    /* "rw 1.1": 376 to 424. */
    zvRwPluginSlots rw;
  };
} zvIoPluginRec;

ZV_END_DECLS

#endif
