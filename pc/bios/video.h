// The video BIOS (int 10h) services a text-mode program uses, on page 0 of the text page
// (text_page.h). Each routine is one function of int 10h, named by its AH value; the
// arguments are the registers it reads, the result the registers it sets.
//
// Only page 0 is kept: calls that name another page change nothing. Cells past the end
// of the page (a row of 25 or more) are not part of it: writes there are dropped and
// reads give a blank on 0x07. The page never scrolls.
#pragma once
#include <cstdint>

// AH=00h, AL = mode: the page is cleared to blanks on 0x07, the cursor goes home with the
// underline shape and page 0 is shown. Bit 7 of the mode keeps the page as it is.
void BiosSetVideoMode(uint8_t mode);

// AH=01h, CH = start line, CL = end line.
void BiosSetCursorShape(uint8_t start, uint8_t end);

// AH=02h, BH = page, DH = row, DL = column.
void BiosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column);

// AH=05h, AL = page.
void BiosSelectPage(uint8_t page);

// AH=08h, BH = page: the cell at the cursor; AH = attribute, AL = character.
uint16_t BiosReadCell(uint8_t page);

// AH=09h, BH = page, AL = character, BL = attribute, CX = count: the cell at the cursor
// and the count - 1 after it, row after row; the cursor does not move.
void BiosWriteCell(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count);

// AH=0Fh: AL = mode, AH = columns; BH = page.
uint16_t BiosGetVideoMode(uint8_t* page);

// AH=13h, AL = mode, BH = page, BL = attribute, CX = count, DH = row, DL = column,
// ES:BP = text. Mode bit 1: the text is character/attribute pairs (count counts the
// pairs), else every character gets BL. Mode bit 0: the cursor is left after the text,
// else it stays where it was. Text runs on into the next row at the end of a row. BEL
// (0x07) is not printed: it rings the bell and takes no cell.
void BiosWriteString(uint8_t mode, uint8_t page, uint8_t attribute, uint8_t row, uint8_t column,
                     const uint8_t* text, uint16_t count);

// How often the bell has rung since power-on (BEL written through AH=13h).
uint32_t BiosBellCount();
