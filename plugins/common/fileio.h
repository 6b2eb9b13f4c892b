// The writers' file descriptors: bytes written whole, and an unlinked
// temporary file for a writer whose format goes back to finish its header
// and whose output is a pipe: the file is written there and copied to the
// pipe at the end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvplug {

// Writes all of bytes, again where a signal cut a write short, unless the
// system refuses; how many it wrote.
std::size_t writeAll(int fd, const std::uint8_t* bytes, std::size_t size) noexcept;

// A new file open for reading and writing in $TMPDIR, else /tmp, gone once
// closed (O_TMPFILE where the file system has it, else made and unlinked
// at once); -1 with errno set when none can be made.
int openTemporaryFile() noexcept;

// Copies the whole file from, read from its start, to the end of to;
// false when some of it did not get there.
bool copyWholeFile(int from, int to) noexcept;

}  // namespace zvplug
