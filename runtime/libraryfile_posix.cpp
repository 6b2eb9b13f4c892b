// The check of a library file's ELF layout against the file's size.
#include "runtime/libraryfile.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Whether offset + size stays within limit, without overflow.
bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  // Subtracting only after offset <= limit keeps the difference from wrapping. With limit 100,
  // offset 90 and size 20, the test is 20 <= 10 and fails.
  return offset <= limit && size <= limit - offset;
}

// A short read counts as failure, so a range cut off by the end of the file gives false.
bool readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

template <typename Header, typename ProgramHeader>
bool segmentsInFile(int fd, std::uint64_t file_size) {
  Header header;
  if (!readAt(fd, &header, sizeof header, 0)) return false;
  // Entries of another size cannot be read as ProgramHeader, so such a file passes only when it
  // declares none.
  if (header.e_phentsize != sizeof(ProgramHeader)) return header.e_phnum == 0;
  const std::uint64_t table_size = std::uint64_t{header.e_phnum} * sizeof(ProgramHeader);
  // Checked before the table is allocated and read.
  if (!within(header.e_phoff, table_size, file_size)) return false;
  std::vector<ProgramHeader> table(header.e_phnum);
  if (table_size != 0 && !readAt(fd, table.data(), table_size, header.e_phoff)) return false;
  for (const ProgramHeader& segment : table) {
    // p_filesz is compared, not p_memsz: the part of a segment beyond its file bytes is
    // zero-filled memory and needs nothing in the file.
    if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz, file_size))
      return false;
  }
  return true;
}

bool segmentsInOpenFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  unsigned char ident[EI_NIDENT];
  // A file too short for the identification bytes, or without the ELF magic, is left to the
  // loader.
  if (!readAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return true;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (ident[EI_CLASS] == ELFCLASS64) return segmentsInFile<Elf64_Ehdr, Elf64_Phdr>(fd, size);
  if (ident[EI_CLASS] == ELFCLASS32) return segmentsInFile<Elf32_Ehdr, Elf32_Phdr>(fd, size);
  return true;
}

}  // namespace

bool librarySegmentsInFile(const char* path) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;  // the loader gives the reason
  const bool fits = segmentsInOpenFile(fd);
  close(fd);
  return fits;
}
