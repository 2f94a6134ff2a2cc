// Code page 437, the PC's own character set, shown as Unicode: the glyphs the PC's video
// BIOS draws for every byte, control codes included.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point of the glyph for `byte` (0x00 shows as a blank).
uint32_t Cp437CodePoint(uint8_t byte);

// Appends the UTF-8 encoding of the glyph for `byte` to `out`.
void AppendCp437AsUtf8(uint8_t byte, std::string* out);
