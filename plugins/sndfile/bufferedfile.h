// Sound files opened by libsndfile through a stdio stream with a large
// buffer. libsndfile itself reads and writes its file descriptor once per
// call, and the host moves a block of about a thousand samples per call:
// the buffer turns those into one system call per 64 KiB. A codec's file
// is written unbuffered, since its encoder already writes large blocks.
#pragma once

#include <sndfile.h>

namespace zvsnd {

// A stream with its buffer.
struct BufferedStream;

// Opens path for mode (SFM_READ or SFM_WRITE) like sf_open; *stream
// receives the stream to give closeBuffered, or NULL when the file was
// opened by name because libsndfile needs the name for its format.
SNDFILE* openBuffered(const char* path, int mode, SF_INFO* info, BufferedStream** stream) noexcept;
// The same for reading path through opened, a descriptor of it at its
// start that the stream takes over (and closes, whatever comes of it).
SNDFILE* openBufferedFrom(int opened, const char* path, SF_INFO* info,
                          BufferedStream** stream) noexcept;

// Whether stream reads the file path names now, unchanged since it was
// opened: the same file, size and modification time. False for NULL.
bool isFileOf(const BufferedStream* stream, const char* path) noexcept;

// The descriptor stream reads; -1 for NULL.
int descriptorOf(const BufferedStream* stream) noexcept;

// Whether libsndfile reads the file of stream without some damaged LIST
// chunks of it (see riffcheck.h). False for NULL.
bool ignoresDamagedLists(const BufferedStream* stream) noexcept;

// sf_close, then the stream's close, which writes what is still buffered;
// 0 when both succeeded and every byte written reached the file. When some
// did not (a full disk, a file-size limit), the file is left readable:
// samples stored as they are keep their whole frames on the disk, which
// the header then counts; a codec's file is cut back to the end of its
// last write that got there whole, its length left unknown.
int closeBuffered(SNDFILE* file, BufferedStream* stream) noexcept;

}  // namespace zvsnd
