// The formatter's screen and keyboard layer: small routines over the video BIOS (int 10h)
// on page 0 of the 80x25 colour text mode, the keyboard BIOS (int 16h), and the few DOS
// services the formatter needs beside the device driver (version, boot drive, time of
// day, absolute disk read: formatter/core/dos_services.h). Coordinates are (column, row)
// from 0, column first.
#pragma once
#include <cstdint>

#include "formatter/core/dos_services.h"
#include "pc/bios/text_page.h"

// The columns of the text page the screens draw on.
constexpr uint16_t kScreenColumns = kPageColumns;

// Key codes as GetKey hands them out: the character with a zero high byte, or for a key
// without one (arrows, Del, function keys) its scan code in the high byte.
enum : uint16_t {
  kKeyBackspace = 0x0008,
  kKeyEnter = 0x000D,
  kKeyEsc = 0x001B,
  kKeyUp = 0x4800,
  kKeyDown = 0x5000,
  kKeyDel = 0x5300,
};

// Keeps the current video mode, sets mode 3, hides the cursor and shows page 0.
void InitScreen();
// Shows the cursor and sets the mode InitScreen kept, which clears the screen.
void RestoreScreen();

uint8_t GetVideoMode();
void SetVideoMode(uint8_t mode);
void SetDisplayPage(uint8_t page);
// The underline cursor (lines 6 to 7), and no cursor (start 0x14 below end 0).
void ShowCursor();
void HideCursor();
void SetCursorPos(uint16_t column, uint16_t row);

// One attribute for every character; the cursor is left after the text. An empty string
// writes nothing.
void PutString(uint16_t column, uint16_t row, uint8_t attribute, const char* text);
void ReadCell(uint16_t column, uint16_t row, uint8_t* character, uint8_t* attribute);
// Writes one cell; the cursor stays at (column, row).
void PutCell(uint16_t column, uint16_t row, uint8_t character, uint8_t attribute);
// All 2000 cells of the screen.
void FillScreen(uint8_t character, uint8_t attribute);

// The cells of a rectangle, row after row, character then attribute, in a buffer taken
// from the heap (heap.h); null when the heap cannot give width x height x 2 bytes.
uint8_t* SaveRect(uint16_t column, uint16_t row, uint16_t width, uint16_t height);
// Writes a saved rectangle back, one row per call; then gives a non-null buffer back to
// the heap when `freeBuffer` is non-zero.
void RestoreRect(uint16_t column, uint16_t row, uint16_t width, uint16_t height, uint8_t* buffer,
                 uint16_t freeBuffer);
// Gives every cell of the rectangle the attribute, keeping its character.
void PaintRectAttr(uint16_t column, uint16_t row, uint16_t width, uint16_t height, uint8_t attribute);

// Sounds the bell (BEL written at (0, 0)).
void Beep();

// Waits for a key; see the key codes above.
uint16_t GetKey();
