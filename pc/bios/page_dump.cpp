// The text page written out as text.
#include "pc/bios/page_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
      text.push_back(kDigits[cell.attribute >> 4]);
      text.push_back(kDigits[cell.attribute & 0x0F]);
    }
    text.push_back('\n');
  }
  return text;
}

bool DumpPage(const TextPage& page, const char* path, std::string* error) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    *error = std::string("cannot write the screen dump ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text = PageAsText(page);
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int writeErrno = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written) *error = std::string("cannot write the screen dump ") + path + ": " + std::strerror(writeErrno);
  return written;
}
