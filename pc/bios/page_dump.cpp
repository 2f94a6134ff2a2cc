// The text page written out as text.
#include "pc/bios/page_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "pc/bios/cp437.h"

std::string PageAsText(const TextPage& page) {
  std::string text;
  for (const auto& row : page.cells) {
    for (const TextCell& cell : row) AppendCp437AsUtf8(cell.character, &text);
    text.push_back('\n');
  }
  return text;
}

std::string PageAttributesAsHex(const TextPage& page) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const auto& row : page.cells) {
    for (const TextCell& cell : row) {
      // High nibble first, so attribute 0x07 becomes the digits 07.
      text.push_back(kDigits[cell.attribute >> 4]);
      text.push_back(kDigits[cell.attribute & 0x0F]);
    }
    text.push_back('\n');
  }
  return text;
}

// Tries the real open that writing needs, but without O_TRUNC, so an existing dump keeps its
// contents.
bool CheckDumpPath(const char* path, std::string* error) {
  // Has to be asked before the open, since O_CREAT makes the file and would hide whether it was
  // there.
  bool existed = access(path, F_OK) == 0;
  int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = std::string("cannot write the screen dump ") + path + ": " + std::strerror(errno);
    return false;
  }
  close(fd);
  if (!existed) unlink(path);
  return true;
}

bool DumpPage(const TextPage& page, const char* path, std::string* error) {
  // Mode w empties an existing file at once, so a write that fails later does not bring the old
  // dump back.
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    *error = std::string("cannot write the screen dump ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text = PageAsText(page);
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved before fclose, which may change errno.
  int writeErrno = errno;
  // Buffered text may reach the disk only here, so a full disk can show up first at the close. An
  // earlier write error keeps its own errno.
  if (std::fclose(file) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written) *error = std::string("cannot write the screen dump ") + path + ": " + std::strerror(writeErrno);
  return written;
}
