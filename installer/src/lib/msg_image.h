// Insert images: the values filled into a message's printf-style conversions. A message
// comes from the message file, which is outside input, so the images carry their kind and
// the conversions read them by kind: a conversion can never read more than was given, nor
// read a number as an address. A missing image reads as null: "(null)" for %s, 0 otherwise.
#pragma once
#include <cstdint>

enum : uint8_t {
  kImageNone = 0,
  kImageText = 1,
  kImageNumber = 2,
};

struct MsgImage {
  uint8_t kind = kImageNone;
  const char* text = nullptr;
  int32_t number = 0;
};

inline MsgImage TextImage(const char* text) { return MsgImage{kImageText, text, 0}; }
inline MsgImage NumberImage(int32_t number) { return MsgImage{kImageNumber, nullptr, number}; }

constexpr int kImageCount = 8;

// Writes `format` to the console as printf would with the eight images in turn: "%%" is
// one "%"; d i u o x X c s take the next image, with flags, width, precision and the length
// letters h l L F N (DOS far and near) as printf knows them; "*" takes an image as a width or
// precision. A conversion it does not carry out (%n, %p, floating point, or one cut off by
// the end of the text) is written as it stands. Widths and precisions above 512 count as 512.
void WriteWithImages(const char* format, const MsgImage images[kImageCount]);
