/* input_tone: an input plugin that plays a sine tone described by a small
   text file, "NAME.tone":

     # comment lines start with '#'
     frequency 440     tone frequency in Hz
     seconds 0.5       length
     rate 8000         sampling rate in Hz
     amplitude 0.5     peak, 0 to 1 of full scale

   Every key is optional; the values above are the defaults. The plugin
   delivers 16-bit mono samples. It is the smallest complete reader: the
   three exports, a record with the I/O fields, one instance per file, and
   one option, "-amp VALUE", which scales the file's amplitude (default
   1.0; the product must stay within 0 to 1). */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zv/pluginio.h>
#include <zv/pluginoptions.h>

static const double kTwoPi = 6.28318530717958647692;

typedef struct Tone {
  double frequency;
  double seconds;
  double rate;
  double amplitude;
  int64_t total_frames;
  int64_t position;
  /* The options: the host fills amp from the command line between
     get_options and set_options. */
  double amp;
  zvOption table[1];
  zvOptions options;
} Tone;

static void* toneInitInstance(const char* host_text) {
  (void)host_text;
  Tone* tone = calloc(1, sizeof *tone);
  if (tone == NULL) return NULL;
  tone->frequency = 440.0;
  tone->seconds = 0.5;
  tone->rate = 8000.0;
  tone->amplitude = 0.5;
  tone->table[0] = (zvOption){"-amp", NULL, "scales the tone's amplitude", "value",
                              ZV_TYPE_DOUBLE, &tone->amp, "1.0"};
  zvPluginOptionsInit(&tone->options, tone->table, 1);
  return tone;
}

static int toneFreeInstance(void* instance) {
  Tone* tone = instance;
  zvPluginOptionsRelease(&tone->options);
  free(tone);
  return ZV_TRUE;
}

/* The options object stays the instance's; the host only reads it. */
static zvOptions* toneGetOptions(void* instance, const char* host_text) {
  (void)host_text;
  return &((Tone*)instance)->options;
}

/* Takes back only its own object. A value the host could not read never
   reaches amp; one out of range makes open refuse the file. */
static int toneSetOptions(void* instance, zvOptions* options) {
  return options == &((Tone*)instance)->options ? ZV_TRUE : ZV_FALSE;
}

/* Chosen automatically for files named *.tone. */
static int toneIsSupported(const char* file_name) {
  const char* dot = strrchr(file_name, '.');
  return dot != NULL && strcmp(dot, ".tone") == 0;
}

static int toneSetFileType(void* instance, int index) {
  (void)instance;
  return index == 0 ? ZV_TRUE : ZV_FALSE;
}

static int toneGetFileTypeIndex(void* instance) {
  (void)instance;
  return 0;
}

static int toneGetSampBit(void* instance, int* samp_bit) {
  (void)instance;
  *samp_bit = 16;
  return ZV_TRUE;
}

static int toneGetNumChannel(void* instance, int* num_channel) {
  (void)instance;
  *num_channel = 1;
  return ZV_TRUE;
}

static int toneGetSampFreq(void* instance, double* samp_freq) {
  *samp_freq = ((Tone*)instance)->rate;
  return ZV_TRUE;
}

/* Takes one "key value" line; unknown keys and comments are passed over. */
static void readSetting(Tone* tone, const char* line) {
  char key[32];
  double value;
  if (line[0] == '#' || sscanf(line, "%31s %lf", key, &value) != 2) return;
  if (strcmp(key, "frequency") == 0) tone->frequency = value;
  if (strcmp(key, "seconds") == 0) tone->seconds = value;
  if (strcmp(key, "rate") == 0) tone->rate = value;
  if (strcmp(key, "amplitude") == 0) tone->amplitude = value;
}

static int valid(const Tone* tone) {
  const double peak = tone->amplitude * tone->amp;
  return tone->rate >= 1.0 && tone->rate <= 768000.0 && tone->seconds >= 0.0 &&
         tone->seconds <= 3600.0 && tone->amplitude >= 0.0 && tone->amplitude <= 1.0 &&
         peak >= 0.0 && peak <= 1.0;
}

static int toneOpen(void* instance, const char* file_name, const char* mode) {
  Tone* tone = instance;
  if (file_name == NULL || mode[0] != 'r') return ZV_PLUGIN_ERROR;
  FILE* file = fopen(file_name, "r");
  if (file == NULL) return ZV_PLUGIN_ERROR;
  char line[256];
  while (fgets(line, sizeof line, file) != NULL) readSetting(tone, line);
  fclose(file);
  if (!valid(tone)) return ZV_PLUGIN_ERROR;
  tone->total_frames = (int64_t)(tone->seconds * tone->rate);
  tone->position = 0;
  return 1;
}

static int toneClose(void* instance) {
  (void)instance;
  return ZV_TRUE;
}

/* Samples as int16_t on a full scale of 32768. */
static int toneRead(void* instance, void* data, int length) {
  Tone* tone = instance;
  int16_t* samples = data;
  int count = 0;
  const double step = kTwoPi * tone->frequency / tone->rate;
  while (count < length && tone->position < tone->total_frames) {
    const double value = tone->amplitude * tone->amp * sin(step * (double)tone->position);
    samples[count++] = (int16_t)lrint(value * 32767.0);
    tone->position++;
  }
  return count;
}

static int toneSeek(void* instance, int64_t position) {
  Tone* tone = instance;
  if (position < 0 || position > tone->total_frames) return ZV_FALSE;
  tone->position = position;
  return ZV_TRUE;
}

static int64_t toneGetTotalLength(void* instance) { return ((Tone*)instance)->total_frames; }

static const char* const types[] = {"tone", NULL};
static const char* const descriptions[] = {"Sine tone description", NULL};
static const char* const filters[] = {"*.tone", NULL};

static zvIoPluginRec rec = {
    .head = {.plugin_type = ZV_PLUGIN_TYPE_INPUT,
             .version_id = 1000,
             .priority = 1,
             .description = "Sine tone from a text description",
             .information = "input_tone: plays the sine tone a NAME.tone file describes\n"
                            "(frequency, seconds, rate, amplitude) as 16-bit mono.\n"
                            "Options:\n"
                            "  -amp VALUE          scales the amplitude of the file (default\n"
                            "                      1.0); the product must stay within 0 to 1\n",
             .init_instance = toneInitInstance,
             .free_instance = toneFreeInstance,
             .get_options = toneGetOptions,
             .set_options = toneSetOptions},
    .device_type = ZV_PLUGIN_DEVICE_FILE,
    .file_type_list = types,
    .file_desc_list = descriptions,
    .file_filter_list = filters,
    .is_supported = toneIsSupported,
    .set_file_type = toneSetFileType,
    .get_file_type_index = toneGetFileTypeIndex,
    .get_samp_bit = toneGetSampBit,
    .get_num_channel = toneGetNumChannel,
    .get_samp_freq = toneGetSampFreq,
    .open = toneOpen,
    .close = toneClose,
    .input = {.read = toneRead, .seek = toneSeek, .get_total_length = toneGetTotalLength},
};

ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void) { return &rec.head; }
ZV_PLUGIN_EXPORT int zvPluginSystemVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; }
ZV_PLUGIN_EXPORT int zvPluginSupportedVersion(void) { return ZV_PLUGIN_SYSTEM_VERSION; }
