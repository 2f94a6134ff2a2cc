// Control characters of a host name escaped for one line of text.
#include "pc/modrv/shown_name.h"

#include <cstdio>

namespace {
void AppendHex(std::string* out, unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", c);
  *out += text;
}
}  // namespace

std::string ModrvShownName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t at = 0; at < name.size(); ++at) {
    auto c = static_cast<unsigned char>(name[at]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(&out, c);
    } else if (c == 0xC2 && at + 1 < name.size() && static_cast<unsigned char>(name[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[at + 1]) <= 0x9F) {
      // U+0080 to U+009F: CSI (U+009B) among them starts an escape sequence on some terminals.
      AppendHex(&out, c);
      AppendHex(&out, static_cast<unsigned char>(name[++at]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
