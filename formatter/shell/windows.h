// Framed windows over the painted background, the vertical menu with its highlight bar,
// the one-line input field, the key sets, and the fixed windows and dialogs built on them.
//
// A LineList is the text of a window: an array of NUL-terminated strings. Its first group
// is the run of non-empty strings from the first one, ended by an empty string; when the
// string after that one is not empty, a second group follows, again ended by an empty
// string, and the window shows a separator row between the groups. A list with one group
// therefore ends with two empty strings. Menu item lists end only at two empty strings in
// a row; a single empty string among the items is a gap the highlight never stops on.
#pragma once
#include <cstdint>

struct WindowRec {
  uint16_t x;       // screen column of the left frame
  uint16_t y;       // screen row of the top frame
  uint16_t width;   // columns, frames included; one more with a saved shadow
  uint16_t height;  // rows, frames included; one more with a saved shadow
  uint8_t* saved;   // the screen under the window (and its shadow), or null
};

// OpenWindow flags.
enum : uint16_t {
  kWindowShadow = 0x01,
  kWindowNoSave = 0x02,
};

// x = 255 centres a window, a menu or a field on the screen (or in its window).
constexpr uint16_t kCentre = 255;

// The attributes of the formatter's screens.
enum : uint8_t {
  kAttrBackground = 0x27,  // the shade 0xB1 that fills the screen
  kAttrWindow = 0x70,      // windows, menus, dialogs, input fields
  kAttrHotKey = 0x7F,      // the hot-key column of the format-type menu
  kAttrMessage = 0x4E,     // message boxes
  kAttrCritical = 0x5E,    // critical-error windows
  kAttrShadow = 0x80,
  kAttrListHighlight = 0xF0,  // the partition list's bar
};

constexpr uint8_t kBackgroundCharacter = 0xB1;

// The double-line frame set, by index: corners top-left, top-right, bottom-left,
// bottom-right, vertical, horizontal, cross, up-tee, down-tee, the right and the left end
// of a separator row.
extern const uint8_t kFrameCharacters[11];

// Draws a window of the list's size at (x, y) in `attribute`: a frame, the text rows
// padded with blanks, a separator row between the groups, and with kWindowShadow a black
// shadow one column right and one row down. Unless kWindowNoSave is given the screen
// under it (shadow included) is saved first; when the heap cannot hold it the window is
// drawn all the same and `saved` stays null. Rows below row 24 are off the page: what
// falls there is neither shown nor kept.
void OpenWindow(uint16_t flags, WindowRec* window, const char* const* lines, uint16_t x, uint16_t y,
                uint8_t attribute);

// Puts the saved screen back and releases it. A window that saved nothing stays.
void CloseWindow(WindowRec* window);

// PutString at (column, row) from the window's top-left frame corner.
void PutStringInWindow(uint16_t column, uint16_t row, const WindowRec* window, uint8_t attribute,
                       const char* text);

// Key sets for menus and fields: 0 Enter, Esc; 1 Enter; 2 Enter, Esc, S s N n A a 1 2;
// 3 Enter, Esc, A a; 4 Enter, Esc, Del. Any other number is set 0.
uint16_t IsKeyInSet(uint16_t keySet, uint16_t key);

// A list of attributes ended by 0xFFFF, set just before a menu: its bar is then painted
// cell by cell with them, the last repeating. The menu puts it back to null as it ends.
extern const uint16_t* highlightPattern;

// Mode bit 0: the items are already on screen.
enum : uint16_t { kMenuItemsDrawn = 0x01 };

// A vertical menu at (x, y), one item per row, every row as wide as the longest item. Up
// and Down move the bar (skipping gaps, wrapping at both ends); a key of `keySet` ends it
// with the bar left on screen and the index in *selection. Returns that key.
uint16_t RunMenu(uint16_t mode, uint16_t* selection, const char* const* items, uint16_t x, uint16_t y,
                 uint16_t keySet, uint8_t attribute);
// The same at (column, row) of a window; column 255 centres it over the window's stored width.
uint16_t MenuInWindow(uint16_t mode, uint16_t* selection, const char* const* items, uint16_t column,
                      uint16_t row, const WindowRec* window, uint16_t keySet, uint8_t attribute);

// EditField flags: what is refused, and whether the caller's text is kept. Letters always
// come out as capitals; bit 0 asks for that and changes nothing.
enum : uint16_t {
  kFieldCapitals = 0x01,
  kFieldNoLetters = 0x02,
  kFieldNoDigits = 0x04,
  kFieldNoUnderscore = 0x08,
  kFieldKeepText = 0x10,
};

// A one-line field of `width` cells at (x, y) over `buffer` (width + 1 bytes): takes
// letters, digits and "_" as the flags allow, and Backspace, until a key of `keySet`
// comes; returns that key with the buffer as `width` characters, blank-padded, and NUL.
uint16_t EditField(uint16_t flags, char* buffer, uint16_t x, uint16_t y, uint16_t width, uint16_t keySet,
                   uint8_t attribute);
uint16_t EditFieldInWindow(uint16_t flags, char* buffer, uint16_t column, uint16_t row, uint16_t width,
                           const WindowRec* window, uint16_t keySet, uint8_t attribute);

// The title bar at row 1; it saves nothing and stays until painted over.
void ShowTitle();

// "Formatting Now" with its bar (StepProgressBar) on row 13; the caller closes it.
void OpenProgressWindow(WindowRec* window);
// The same naming a partition (0..9); it keeps no record and stays until painted over.
void OpenPartitionProgressWindow(uint16_t partition);
// One more asterisk in the bar, starting again after twenty.
void StepProgressBar();

// The low-level format's window with its start and current time lines; the caller
// writes the times and closes it.
void OpenLowLevelWindow(WindowRec* window);

// The Super Floppy result with the free megabytes, every figure ending just before " MB";
// waits for a key.
void ShowSuperFloppyDone(uint16_t freeMegabytes);

// Dialogs and choice lists of ChoiceDialog.
enum : uint16_t {
  kDialogFormat = 0,
  kDialogLowLevelFormat = 1,
  kDialogDeletePartition = 2,
  kDialogChangeToNew = 3,
  kDialogQuitEditing = 4,
};
enum : uint16_t {
  kChoiceUnits = 1,
  kChoiceFormatTypes = 2,
  kChoiceExecuteAbort = 3,
  kChoiceYesNo = 4,
  kChoiceRegisterAbort = 5,
  kChoicePartitions = 6,
  kChoicePartitionEnd = 7,
};

// The six format-type items with the gap before the low-level entry (choice list 2).
extern const char* const kFormatTypeItems[];

// The lists that are made at run time (units, partitions) are handed in by their owners.
void SetChoiceList(uint16_t choiceList, const char* const* items);

// A centred dialog at row 10 with the list's menu under its text; 0 for Enter, 1 for Esc.
// Dialogs 0 and 1 name CurrentUnit's drive ("... in drive D:").
uint16_t ChoiceDialog(uint16_t dialog, uint16_t choiceList, uint16_t* selection);

// Asks for a volume label of `width` characters (letters made capital, digits, "_");
// returns 0 once Enter is pressed.
uint16_t InputDialog(char* buffer, uint16_t width);
// InputDialog of 11 characters: the buffer (12 bytes) comes back as 11 characters,
// blank-padded, and NUL.
uint16_t AskVolumeLabel(char* buffer);
