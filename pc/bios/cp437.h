// Code page 437, the PC's character set, as Unicode: one table for every glyph the text
// page can show, shared by the terminal front end and the page dump.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point of the glyph the PC shows for `character`; the control codes
// show their graphic glyphs (0x01 is a face, 0x07 a bullet), 0x00 shows as a blank.
char32_t Cp437ToUnicode(uint8_t character);

// The same glyph as UTF-8, appended to `out`.
void AppendCp437AsUtf8(uint8_t character, std::string* out);

// The byte of code page 437 that shows `code`: ASCII for itself, a glyph of 0x80..0xFF for
// its code point; -1 for a code point the code page has no glyph for. The glyphs of the
// control codes are not taken back: typed, they must not become controls.
int UnicodeToCp437(char32_t code);
