/* One I/O fixture plugin (input, output or read-write) over a tiny file
   format, varied per case by the FIXTURE_* definitions that
   tests/plugins/CMakeLists.txt passes. When ZV_TEST_FREE_LOG names a file,
   every entry the host calls appends one line to it, "entry NAME" and the
   arguments, so that tests see what the host asked and in which order.

   The file format: a header line "zvf BITS CHANNELS RATE\n", then the
   samples in the data format of BITS. A reader reports the header's values
   whatever it was asked; a writer writes the header from what it was given,
   then the samples exactly as the host hands them over.

   A reader's header may go on, before its end, with what the reader is to
   do wrong, as pairs of a word and a number: "chunk N" stores at most N
   samples per read, as a pipe hands over what has arrived; "fail K" makes
   read number K (0 for the first) fail; "raise K" raises SIGINT in read
   number K, as a user's Ctrl-C would. */
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zv/pluginio.h"
#include "zv/sampledata.h"

#ifndef FIXTURE_NAME
#error "FIXTURE_NAME names the fixture"
#endif
/* The slots filled: FIXTURE_OUTPUT or FIXTURE_RW, else an input's. The
   type may still be set apart from them, as for a wrong version. */
#ifndef FIXTURE_TYPE
#if defined(FIXTURE_RW)
#define FIXTURE_TYPE ZV_PLUGIN_TYPE_RW
#elif defined(FIXTURE_OUTPUT)
#define FIXTURE_TYPE ZV_PLUGIN_TYPE_OUTPUT
#else
#define FIXTURE_TYPE ZV_PLUGIN_TYPE_INPUT
#endif
#endif
#ifndef FIXTURE_PRIORITY
#define FIXTURE_PRIORITY 0
#endif
#ifndef FIXTURE_FLAGS
#define FIXTURE_FLAGS 0
#endif
#ifndef FIXTURE_DEVICE
#define FIXTURE_DEVICE ZV_PLUGIN_DEVICE_FILE
#endif
/* is_supported accepts names ending in this; "" accepts every name. */
#ifndef FIXTURE_ACCEPTS
#define FIXTURE_ACCEPTS ".zvf"
#endif

/* What open returns when the file cannot be opened. */
#define FIXTURE_OPEN_FAILED (-20)

static FILE* openLog(const char* entry) {
  const char* log = getenv("ZV_TEST_FREE_LOG");
  if (log == NULL || *log == '\0') return NULL;
  FILE* file = fopen(log, "a");
  if (file != NULL) fprintf(file, "%s %s", entry, FIXTURE_NAME);
  return file;
}

static void logEntry(const char* entry) {
  FILE* file = openLog(entry);
  if (file == NULL) return;
  fputc('\n', file);
  fclose(file);
}

__attribute__((format(printf, 2, 3))) static void logCall(const char* entry, const char* format,
                                                           ...) {
  FILE* file = openLog(entry);
  if (file == NULL) return;
  va_list args;
  va_start(args, format);
  fputc(' ', file);
  vfprintf(file, format, args);
  va_end(args);
  fputc('\n', file);
  fclose(file);
}

static const char* shown(const char* text) { return text != NULL ? text : "(null)"; }

/* --- File types --- */

#if defined(FIXTURE_NAMES_ONLY)
/* No descriptions and no filters. */
static const char* const kTypes[] = {"zvf", "raw", NULL};
#define FIXTURE_DESCRIPTIONS NULL
#define FIXTURE_FILTERS NULL
#elif defined(FIXTURE_SPARSE_LISTS)
/* A description missing for the second type; filters for the first only. */
static const char* const kTypes[] = {"zvf", "raw", "pcm", NULL};
static const char* const kDescriptions[] = {"ZV test format", NULL, "Plain samples", NULL};
static const char* const kFilters[] = {"*.zvf", NULL};
#define FIXTURE_DESCRIPTIONS kDescriptions
#define FIXTURE_FILTERS kFilters
#elif defined(FIXTURE_HOSTILE_TEXTS)
/* Texts no terminal or JSON reader should take as they are: a byte that
   is no UTF-8, escape sequences, quotes and a C1 control. */
static const char* const kTypes[] = {"zv\"f\xff", "\x1b[31mred", NULL};
static const char* const kDescriptions[] = {"quote \" backslash \\", "C1 \xc2\x9b" "2J", NULL};
#define FIXTURE_DESCRIPTIONS kDescriptions
#define FIXTURE_FILTERS NULL
#elif defined(FIXTURE_TYPES_LENGTH)
/* More types than any list may hold before its NULL. */
static const char* const kTypes[FIXTURE_TYPES_LENGTH + 1] = {[0 ... FIXTURE_TYPES_LENGTH - 1] =
                                                                 "zvf"};
#define FIXTURE_DESCRIPTIONS NULL
#define FIXTURE_FILTERS NULL
#else
static const char* const kTypes[] = {"zvf", "raw", NULL};
static const char* const kDescriptions[] = {"ZV test format", "Headerless samples", NULL};
static const char* const kFilters[] = {"*.zvf", "*.raw", NULL};
#define FIXTURE_DESCRIPTIONS kDescriptions
#define FIXTURE_FILTERS kFilters
#endif

/* --- Instances --- */

typedef struct Instance {
  FILE* file;
  int writing;
  int type_index;
  int samp_bit;
  int num_channel;
  double samp_freq;
  int buffer_size;
  long header_size;
  int64_t frames_done;
  int blocks_written;
  /* Options: the write of block number fail_block (0 for the first)
     returns fail_result instead of writing. */
  int fail_block;
  int fail_result;
  /* What the file's header asks of the reader: 0 for no limit, -1 for no
     such read. */
  int read_chunk;
  int fail_read;
  int raise_read;
  int reads_done;
  /* FIXTURE_SHARED_OPTION: a third option, "-shared-option", of that type
     code, which another fixture may declare with another. */
  int shared;
  zvOption table[3];
  zvOptions options;
  /* An estimated total length, and the width of the sound before it was
     coded, that a reader's header gives; 0 when it gives none. */
  int estimate;
  int source_samp_bit;
} Instance;

static void* initInstance(const char* host_text) {
  (void)host_text;
#ifdef FIXTURE_INSTANCE_FAILS
  return NULL;
#else
  Instance* instance = calloc(1, sizeof *instance);
  if (instance == NULL) return NULL;
  instance->samp_bit = 16;
  instance->num_channel = 1;
  instance->samp_freq = 8000.0;
  instance->fail_block = -1;
  instance->fail_read = -1;
  instance->raise_read = -1;
  instance->table[0] = (zvOption){"-iofixture-fail-block", NULL, "write block that fails",
                                  "block", ZV_TYPE_INT, &instance->fail_block, "-1"};
  instance->table[1] = (zvOption){"-iofixture-fail-result", NULL, "what the failing write returns",
                                  "result", ZV_TYPE_INT, &instance->fail_result, "0"};
#ifdef FIXTURE_NEGATIVE_COUNTS
  /* Counts no table has: the host must read them as none. */
  instance->options.num_option = -2;
  instance->options.num_file = -3;
#elif defined(FIXTURE_SHARED_OPTION)
  instance->table[2] = (zvOption){"-shared-option", NULL, "an option of two fixtures", "value",
                                  FIXTURE_SHARED_OPTION, &instance->shared, NULL};
  instance->options.num_option = 3;
#else
  instance->options.num_option = 2;
#endif
  instance->options.table = instance->table;
  instance->options.arg_index = 1;
  logEntry("init_instance");
  return instance;
#endif
}

static int freeInstance(void* opaque) {
  Instance* instance = opaque;
  if (instance->file != NULL) fclose(instance->file);
  free(instance);
  logEntry("free_instance");
  return ZV_TRUE;
}

static zvOptions* getOptions(void* opaque, const char* host_text) {
  (void)host_text;
  return &((Instance*)opaque)->options;
}

static int setOptions(void* opaque, zvOptions* options) {
  Instance* instance = opaque;
#ifdef FIXTURE_SHARED_OPTION
  logCall("set_options", "fail_block=%d fail_result=%d shared=%d", instance->fail_block,
          instance->fail_result, instance->shared);
#else
  logCall("set_options", "fail_block=%d fail_result=%d", instance->fail_block,
          instance->fail_result);
#endif
  return options == &instance->options ? ZV_TRUE : ZV_FALSE;
}

/* --- Selection and format --- */

static int isSupported(const char* file_name) {
  logCall("is_supported", "%s", shown(file_name));
  const size_t length = strlen(file_name);
  const size_t suffix = strlen(FIXTURE_ACCEPTS);
  return length >= suffix && strcmp(file_name + length - suffix, FIXTURE_ACCEPTS) == 0;
}

static int setFileType(void* opaque, int index) {
  logCall("set_file_type", "%d", index);
  if (index < 0) return ZV_FALSE;
  ((Instance*)opaque)->type_index = index;
  return ZV_TRUE;
}

static int getFileTypeIndex(void* opaque) { return ((Instance*)opaque)->type_index; }

static int setSongInfo(void* opaque, const zvSongInfo* song_info) {
  (void)opaque;
  logCall("set_song_info", "0x%x %s", (unsigned)song_info->info_mask, song_info->title);
  return ZV_TRUE;
}

static int getSongInfo(void* opaque, zvSongInfo* song_info) {
  logCall("get_song_info", "0x%x", (unsigned)song_info->info_mask);
  if (!((Instance*)opaque)->writing) {
    song_info->info_mask |= ZV_SONG_INFO_TITLE;
    strcpy(song_info->title, "Fixture song");
  }
  return ZV_TRUE;
}

static int setBufferSize(void* opaque, int bytes) {
  logCall("set_buffer_size", "%d", bytes);
  ((Instance*)opaque)->buffer_size = bytes;
  return ZV_TRUE;
}

static int getBufferSize(void* opaque, int* bytes) {
  *bytes = ((Instance*)opaque)->buffer_size;
  return ZV_TRUE;
}

static int setSampBit(void* opaque, int samp_bit) {
  logCall("set_samp_bit", "%d", samp_bit);
#ifdef FIXTURE_REFUSE_BITS
  (void)opaque;
  return ZV_FALSE;
#else
  ((Instance*)opaque)->samp_bit = samp_bit;
  return ZV_TRUE;
#endif
}

static int getSampBit(void* opaque, int* samp_bit) {
  *samp_bit = ((Instance*)opaque)->samp_bit;
  return ZV_TRUE;
}

static int setNumChannel(void* opaque, int num_channel) {
  logCall("set_num_channel", "%d", num_channel);
#ifdef FIXTURE_REFUSE_CHANNELS
  (void)opaque;
  return ZV_FALSE;
#else
  ((Instance*)opaque)->num_channel = num_channel;
  return ZV_TRUE;
#endif
}

static int getNumChannel(void* opaque, int* num_channel) {
  *num_channel = ((Instance*)opaque)->num_channel;
  return ZV_TRUE;
}

static int setSampFreq(void* opaque, double samp_freq) {
  logCall("set_samp_freq", "%g", samp_freq);
#ifdef FIXTURE_REFUSE_RATE
  (void)opaque;
  return ZV_FALSE;
#else
  ((Instance*)opaque)->samp_freq = samp_freq;
  return ZV_TRUE;
#endif
}

static int getSampFreq(void* opaque, double* samp_freq) {
  *samp_freq = ((Instance*)opaque)->samp_freq;
  return ZV_TRUE;
}

/* Bytes per sample in the data format: what a reader delivers, or what a
   writer with the fixture's flags is handed. */
static int sampleBytes(const Instance* instance) {
  const int bits = instance->samp_bit;
  return zvSampleDataBytes(instance->writing ? zvWriterSampleData(bits, FIXTURE_FLAGS)
                                             : zvReaderSampleData(bits));
}

/* --- Open files --- */

/* Takes the rest of a reader's header line after its rate: word and
   number pairs, then the line's end. 0 for anything else. */
static int readMisbehaviour(Instance* instance) {
  char line[128];
  if (fgets(line, sizeof line, instance->file) == NULL || strchr(line, '\n') == NULL) return 0;
  const char* at = line;
  char word[16];
  int value = 0;
  int used = 0;
  while (sscanf(at, " %15s %d%n", word, &value, &used) == 2) {
    at += used;
    if (strcmp(word, "chunk") == 0) {
      instance->read_chunk = value;
    } else if (strcmp(word, "fail") == 0) {
      instance->fail_read = value;
    } else if (strcmp(word, "raise") == 0) {
      instance->raise_read = value;
    } else if (strcmp(word, "estimate") == 0) {
      instance->estimate = value;
    } else if (strcmp(word, "source") == 0) {
      instance->source_samp_bit = value;
    } else {
      return 0;
    }
  }
  return strspn(at, " \n") == strlen(at);
}

/* The transfer entries; each kind's record takes only some of them. */
#define SLOT_ENTRY __attribute__((unused))

SLOT_ENTRY static int openFile(void* opaque, const char* file_name, const char* mode) {
  Instance* instance = opaque;
  logCall("open", "%s %s", shown(file_name), mode);
  if (file_name == NULL) return ZV_TRUE; /* a device */
  instance->writing = mode[0] == 'w';
  instance->file = fopen(file_name, instance->writing ? "wb" : "rb");
  if (instance->file == NULL) return FIXTURE_OPEN_FAILED;
  if (instance->writing) {
    fprintf(instance->file, "zvf %d %d %g\n", instance->samp_bit, instance->num_channel,
            instance->samp_freq);
  } else if (fscanf(instance->file, "zvf %d %d %lf", &instance->samp_bit,
                    &instance->num_channel, &instance->samp_freq) != 3 ||
             !readMisbehaviour(instance)) {
    fclose(instance->file);
    instance->file = NULL;
    return FIXTURE_OPEN_FAILED;
  }
  instance->header_size = ftell(instance->file);
  return ZV_TRUE;
}

#ifndef FIXTURE_NO_CLOSE
static int closeFile(void* opaque) {
  Instance* instance = opaque;
  logEntry("close");
  int closed = instance->file == NULL || fclose(instance->file) == 0;
  instance->file = NULL;
  return closed;
}
#endif

static int64_t getCurrentPosition(void* opaque) { return ((Instance*)opaque)->frames_done; }

SLOT_ENTRY static int readSamples(void* opaque, void* data, int length) {
  Instance* instance = opaque;
  logCall("read", "%d", length);
  if (instance->file == NULL) return -1;
  const int read_number = instance->reads_done++;
  if (read_number == instance->raise_read) raise(SIGINT);
  if (read_number == instance->fail_read) return -1;
  if (instance->read_chunk > 0 && length > instance->read_chunk) length = instance->read_chunk;
  const size_t got = fread(data, (size_t)sampleBytes(instance), (size_t)length, instance->file);
  instance->frames_done += (int64_t)got / instance->num_channel;
  return (int)got;
}

#ifndef FIXTURE_NO_ERROR_TEXT
static const char* getErrorText(void* opaque) {
  const Instance* instance = opaque;
  return instance->reads_done > instance->fail_read && instance->fail_read >= 0
             ? "the fixture was told to fail"
             : NULL;
}
#endif

SLOT_ENTRY static int writeSamples(void* opaque, const void* data, int length) {
  Instance* instance = opaque;
  logCall("write", "%d", length);
  if (instance->blocks_written++ == instance->fail_block) return instance->fail_result;
  if (instance->file == NULL) return length; /* a device takes everything */
  const size_t put = fwrite(data, (size_t)sampleBytes(instance), (size_t)length, instance->file);
  instance->frames_done += (int64_t)put / instance->num_channel;
  return (int)put;
}

SLOT_ENTRY static int seekFrame(void* opaque, int64_t position) {
  Instance* instance = opaque;
  logCall("seek", "%ld", (long)position);
  if (instance->file == NULL) return ZV_FALSE;
  const long frame = (long)sampleBytes(instance) * instance->num_channel;
  if (fseek(instance->file, instance->header_size + (long)position * frame, SEEK_SET) != 0) {
    return ZV_FALSE;
  }
  instance->frames_done = position;
  return ZV_TRUE;
}

static int isLengthEstimate(void* opaque) { return ((Instance*)opaque)->estimate > 0; }

static int getSourceSampBit(void* opaque, int* samp_bit) {
  const Instance* instance = opaque;
  if (instance->source_samp_bit <= 0) return ZV_FALSE;
  *samp_bit = instance->source_samp_bit;
  return ZV_TRUE;
}

SLOT_ENTRY static int64_t getTotalLength(void* opaque) {
  Instance* instance = opaque;
  logEntry("get_total_length");
  if (instance->file == NULL) return 0;
  if (instance->estimate > 0) return instance->estimate;
  if (instance->num_channel <= 0) return -1; /* a header without channels */
  const long here = ftell(instance->file);
  fseek(instance->file, 0, SEEK_END);
  const long end = ftell(instance->file);
  fseek(instance->file, here, SEEK_SET);
  return (end - instance->header_size) / ((long)sampleBytes(instance) * instance->num_channel);
}

SLOT_ENTRY static int setTotalLength(void* opaque, int64_t length) {
  (void)opaque;
  logCall("set_total_length", "%ld", (long)length);
  return ZV_TRUE;
}

/* --- The record --- */

static zvIoPluginRec fixture_rec = {
    .head =
        {
            .plugin_type = FIXTURE_TYPE,
            .version_id = 1000,
            .priority = FIXTURE_PRIORITY,
            .plugin_flags = FIXTURE_FLAGS,
#ifdef FIXTURE_HOSTILE_TEXTS
            .description = "hostile \xff\x1b]0;title\x07 \"quoted\" \\ \xed\xa0\x80 \xc3\xa9",
            .information = "line \x1b[2J\n\tnext \xc0\xaf\n",
#else
            .description = "I/O fixture " FIXTURE_NAME,
            .information = "I/O fixture " FIXTURE_NAME "\nbuilt for the plugin I/O tests.\n",
#endif
            .init_instance = initInstance,
            .free_instance = freeInstance,
            .get_options = getOptions,
            .set_options = setOptions,
        },
    .device_type = FIXTURE_DEVICE,
    .file_type_list = kTypes,
    .file_desc_list = FIXTURE_DESCRIPTIONS,
    .file_filter_list = FIXTURE_FILTERS,
    .is_supported = isSupported,
    .set_file_type = setFileType,
    .get_file_type_index = getFileTypeIndex,
#ifndef FIXTURE_NO_ERROR_TEXT
    .get_error_text = getErrorText,
#endif
    .set_song_info = setSongInfo,
    .get_song_info = getSongInfo,
    .get_source_samp_bit = getSourceSampBit,
    .is_length_estimate = isLengthEstimate,
    .set_buffer_size = setBufferSize,
    .get_buffer_size = getBufferSize,
    .set_samp_bit = setSampBit,
    .get_samp_bit = getSampBit,
    .set_num_channel = setNumChannel,
    .get_num_channel = getNumChannel,
    .set_samp_freq = setSampFreq,
    .get_samp_freq = getSampFreq,
#ifndef FIXTURE_NO_OPEN
    .open = openFile,
#endif
#ifndef FIXTURE_NO_CLOSE
    .close = closeFile,
#endif
    .get_current_position = getCurrentPosition,
#if defined(FIXTURE_NO_TRANSFER)
    /* The slots of the kind left empty. */
#elif defined(FIXTURE_RW)
    .rw = {.write = writeSamples,
           .set_total_length = setTotalLength,
           .read = readSamples,
           .seek = seekFrame,
           .get_total_length = getTotalLength},
#elif defined(FIXTURE_OUTPUT)
    .output = {.write = writeSamples, .set_total_length = setTotalLength},
#else
    .input = {.read = readSamples, .seek = seekFrame, .get_total_length = getTotalLength},
#endif
};

ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void) { return &fixture_rec.head; }
ZV_PLUGIN_EXPORT int zvPluginSystemVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; }
ZV_PLUGIN_EXPORT int zvPluginSupportedVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; }
