// printf-style output with typed insert images.
#include "installer/src/lib/msg_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/dos/console.h"

namespace {
constexpr int kLargestField = 512;

struct Conversion {
  std::string flags;
  // -1 means not given, which differs from 0: precision 0 cuts a text to nothing, -1 leaves it
  // whole.
  int width = -1;
  int precision = -1;
  bool shortLength = false;
  char letter = 0;
};

// The images in the order the conversions take them.
struct ImageQueue {
  const MsgImage* images;
  int next;
};

// Past the last image `next` stays put and an empty image comes back, so a format with too many
// conversions never reads beyond the array.
MsgImage NextImage(ImageQueue& queue) {
  return queue.next < kImageCount ? queue.images[queue.next++] : MsgImage{};
}

// A text image met by a numeric conversion counts as 0, so its address is never printed.
int32_t AsNumber(const MsgImage& image) { return image.kind == kImageNumber ? image.number : 0; }

int ClampField(long value) { return value > kLargestField ? kLargestField : static_cast<int>(value); }

// Reads digits or "*" at `p`; -1 when there are none.
int ReadField(const char*& p, ImageQueue& images, bool* leftFromStar) {
  if (*p == '*') {
    ++p;
    int32_t value = AsNumber(NextImage(images));
    // A negative width from "*" means left-justified: -12 sets the flag and gives 12. INT32_MIN
    // has no positive counterpart, so it becomes INT32_MAX, which ClampField cuts to 512.
    if (value < 0 && leftFromStar != nullptr) {
      *leftFromStar = true;
      value = value == INT32_MIN ? INT32_MAX : -value;
    }
    return value < 0 ? -1 : ClampField(value);
  }
  if (*p < '0' || *p > '9') return -1;
  long value = 0;
  while (*p >= '0' && *p <= '9') {
    // Growth stops once the value passes 512, so a long run of digits cannot overflow, yet every
    // digit is consumed: 99999 stops at 999 and returns 512.
    if (value <= kLargestField) value = value * 10 + (*p - '0');
    ++p;
  }
  return ClampField(value);
}

void WritePadded(const std::string& body, const Conversion& c) {
  bool left = c.flags.find('-') != std::string::npos;
  // The sizes are compared as int before subtracting, so an absent width (-1) or a longer body
  // gives no padding instead of a wrapped count.
  std::string pad(c.width > static_cast<int>(body.size()) ? static_cast<size_t>(c.width) - body.size() : 0, ' ');
  std::string out = left ? body + pad : pad + body;
  DosConsoleWrite(out.data(), out.size());
}

void WriteText(const MsgImage& image, const Conversion& c) {
  std::string body;
  if (image.kind == kImageText && image.text != nullptr) {
    body = image.text;
  } else if (image.kind == kImageNumber) {
    body = std::to_string(image.number);  // a number given for text shows as its digits
  } else {
    body = "(null)";
  }
  // Cutting comes before padding: "%5.2s" with "abc" writes three blanks and "ab". "(null)" is cut
  // the same way.
  if (c.precision >= 0 && body.size() > static_cast<size_t>(c.precision)) body.resize(static_cast<size_t>(c.precision));
  WritePadded(body, c);
}

void WriteNumber(const MsgImage& image, const Conversion& c) {
  // The conversion is rebuilt from its parsed parts, so snprintf sees only clamped fields, which
  // `text` has room for, and a length letter that matches the argument passed.
  std::string spec = "%" + c.flags;
  if (c.width >= 0) spec += std::to_string(c.width);
  if (c.precision >= 0) spec += "." + std::to_string(c.precision);
  int32_t value = AsNumber(image);
  char text[kLargestField * 2 + 32];
  if (c.letter == 'c') {
    spec += 'c';
    std::snprintf(text, sizeof text, spec.c_str(), static_cast<unsigned char>(value));
    // A %c of code 0 writes its NUL, as printf does.
    size_t length = static_cast<size_t>(c.width > 1 ? c.width : 1);
    DosConsoleWrite(text, length);
    return;
  }
  if (c.letter == 'd' || c.letter == 'i') {
    spec += 'l';
    spec += c.letter;
    // With h only the low 16 bits count: 70000 prints as 4464.
    long number = c.shortLength ? static_cast<int16_t>(value) : value;
    std::snprintf(text, sizeof text, spec.c_str(), number);
  } else {
    spec += 'l';
    spec += c.letter;
    // The cast to 32 bits comes before widening, so -1 prints as 4294967295 even where long has 64
    // bits, and as 65535 with h.
    unsigned long number = c.shortLength ? static_cast<uint16_t>(value) : static_cast<uint32_t>(value);
    std::snprintf(text, sizeof text, spec.c_str(), number);
  }
  DosConsoleWrite(text, std::strlen(text));
}

// Parses one conversion after its "%"; false when the text ends before its letter.
bool ParseConversion(const char*& p, ImageQueue& images, Conversion* c) {
  // strchr also finds the terminating NUL of its set, so the end of the text must be tested first.
  while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) {
    if (c->flags.find(*p) == std::string::npos) c->flags += *p;
    ++p;
  }
  bool left = false;
  // Images are taken in reading order: "%*.*d" uses one for the width, one for the precision, then
  // one for the value.
  c->width = ReadField(p, images, &left);
  if (left && c->flags.find('-') == std::string::npos) c->flags += '-';
  if (*p == '.') {
    ++p;
    c->precision = ReadField(p, images, nullptr);
    // A dot without digits means precision 0.
    if (c->precision < 0) c->precision = 0;
  }
  while (*p != '\0' && std::strchr("hlLFN", *p) != nullptr) {
    if (*p == 'h') c->shortLength = true;
    ++p;
  }
  if (*p == '\0') return false;
  c->letter = *p++;
  return true;
}
}  // namespace

void WriteWithImages(const char* format, const MsgImage images[kImageCount]) {
  ImageQueue queue{images, 0};
  const char* p = format;
  while (*p != '\0') {
    const char* plain = p;
    while (*p != '\0' && *p != '%') ++p;
    if (p > plain) DosConsoleWrite(plain, static_cast<size_t>(p - plain));
    if (*p == '\0') break;
    const char* start = p++;
    if (*p == '%') {
      DosConsoleWrite("%", 1);
      ++p;
      continue;
    }
    Conversion c;
    bool complete = ParseConversion(p, queue, &c);
    if (complete && c.letter == 's') {
      WriteText(NextImage(queue), c);
    } else if (complete && std::strchr("diuoxXc", c.letter) != nullptr) {
      WriteNumber(NextImage(queue), c);
    } else {
      // No value image is taken here, so "%f %d" with the single image 7 writes "%f 7"; images
      // already used by "*" stay used.
      DosConsoleWrite(start, static_cast<size_t>(p - start));
    }
  }
}
