#include "plugins/input_ffmpeg/avdescription.h"

#include <cstdio>
#include <string_view>

#include "plugins/common/text.h"

namespace zvav {

namespace {

struct CodecName {
  AVCodecID id;
  const char* name;
};

// The names users know the codecs by; FFmpeg's own long names are longer
// ("AAC (Advanced Audio Coding)").
constexpr CodecName kCodecNames[] = {
    {AV_CODEC_ID_AAC, "AAC"},       {AV_CODEC_ID_ALAC, "ALAC"},   {AV_CODEC_ID_FLAC, "FLAC"},
    {AV_CODEC_ID_OPUS, "Opus"},     {AV_CODEC_ID_VORBIS, "Vorbis"}, {AV_CODEC_ID_MP3, "MP3"},
    {AV_CODEC_ID_MP2, "MP2"},       {AV_CODEC_ID_AC3, "AC-3"},    {AV_CODEC_ID_EAC3, "E-AC-3"},
    {AV_CODEC_ID_WMAV1, "WMA 1"},   {AV_CODEC_ID_WMAV2, "WMA 2"}, {AV_CODEC_ID_WMAPRO, "WMA Pro"},
    {AV_CODEC_ID_WMALOSSLESS, "WMA Lossless"}, {AV_CODEC_ID_DTS, "DTS"},
    {AV_CODEC_ID_TRUEHD, "TrueHD"},
};

struct ContainerName {
  std::string_view format;  // libavformat's short name of the demuxer
  const char* name;
};

// Demuxers of a bare stream are none: the codec says it all.
constexpr ContainerName kContainerNames[] = {
    {"mov,mp4,m4a,3gp,3g2,mj2", "MPEG-4"}, {"matroska,webm", "Matroska"}, {"ogg", "Ogg"},
    {"asf", "ASF"}, {"avi", "AVI"}, {"flv", "FLV"}, {"mpegts", "MPEG-TS"}, {"mpeg", "MPEG-PS"},
    {"caf", "CAF"}, {"wav", "WAV"}, {"aiff", "AIFF"}, {"aac", nullptr}, {"ac3", nullptr},
    {"eac3", nullptr}, {"mp3", nullptr}, {"flac", nullptr}, {"dts", nullptr}, {"truehd", nullptr},
};

const char* codecName(const AVCodecContext& codec) {
  for (const CodecName& known : kCodecNames) {
    if (known.id == codec.codec_id) return known.name;
  }
  if (codec.codec != nullptr && codec.codec->long_name != nullptr) return codec.codec->long_name;
  return codec.codec != nullptr ? codec.codec->name : "an unnamed codec";
}

// The profile's name from the decoder's list, or NULL.
const char* profileName(const AVCodecContext& codec) {
  if (codec.codec == nullptr || codec.codec->profiles == nullptr) return nullptr;
  for (const AVProfile* profile = codec.codec->profiles; profile->profile != FF_PROFILE_UNKNOWN;
       ++profile) {
    if (profile->profile == codec.profile) return profile->name;
  }
  return nullptr;
}

// The container's name, or NULL for a bare stream.
const char* containerName(const AVFormatContext& container) {
  const AVInputFormat* format = container.iformat;
  if (format == nullptr || format->name == nullptr) return nullptr;
  // One demuxer reads both; WebM is the Matroska of the web, named by its
  // files' extension.
  if (std::string_view(format->name) == "matroska,webm" && container.url != nullptr &&
      zvplug::hasExtension(container.url, "webm"))
    return "WebM";
  for (const ContainerName& known : kContainerNames) {
    if (known.format == format->name) return known.name;
  }
  return format->long_name != nullptr ? format->long_name : format->name;
}

}  // namespace

void describeFile(const AVFormatContext& container, const AVCodecContext& codec,
                  std::span<char> text) noexcept {
  if (text.empty()) return;
  const char* profile = profileName(codec);
  const char* holder = containerName(container);
  std::snprintf(text.data(), text.size(), "%s%s%s%s%s%s", codecName(codec),
                profile != nullptr ? " (" : "", profile != nullptr ? profile : "",
                profile != nullptr ? ")" : "", holder != nullptr ? " in " : "",
                holder != nullptr ? holder : "");
}

}  // namespace zvav
