// Page 0 of the colour text mode: 80x25 cells of character and attribute, the cursor
// and the video mode. This record is the truth of what is on screen; the video services
// (video.h) change it, front ends draw it and tests read it cell by cell.
#pragma once
#include <cstdint>

constexpr int kPageColumns = 80;
constexpr int kPageRows = 25;
constexpr int kPageCells = kPageColumns * kPageRows;

struct TextCell {
  uint8_t character;
  uint8_t attribute;
};

struct TextPage {
  TextCell cells[kPageRows][kPageColumns];
  uint8_t cursorColumn;
  uint8_t cursorRow;
  uint8_t cursorStart;  // scan lines of the cursor shape
  uint8_t cursorEnd;
  uint8_t videoMode;
  uint8_t activePage;
};

// The page as it is now.
const TextPage& BiosPage();

// The page as it stood just before the last mode set cleared it: what a program showed
// last before it restored the screen on its way out.
const TextPage& BiosPageBeforeModeSet();

// A counter that moves on every change of the page, so a front end redraws only when
// something changed.
uint32_t BiosPageVersion();

// The cursor is drawn when its shape has start <= end and bit 5 of the start (the
// "cursor off" bit) is clear.
bool BiosCursorVisible(const TextPage& page);

// Power-on state: mode 3, a blank page (blanks on 0x07), the underline cursor at (0, 0);
// also empties the key queue and puts back the headless front end (front_end.h).
void BiosReset();

// For the video services: the page to change. Every caller that changes it must call
// BiosPageChanged() afterwards.
TextPage& BiosMutablePage();
void BiosPageChanged();
// Keeps the page as it stands before a mode set clears it.
void BiosKeepPageBeforeModeSet();
