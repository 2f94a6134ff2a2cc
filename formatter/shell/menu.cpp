// The key sets and the vertical menu with its highlight bar.
#include <algorithm>
#include <iterator>
#include <cstring>

#include "formatter/core/heap.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

const uint16_t* highlightPattern = nullptr;

namespace {
constexpr uint16_t kEndOfSet = 0;
constexpr uint16_t kEndOfPattern = 0xFFFF;

constexpr uint16_t kKeySets[][11] = {
    {kKeyEnter, kKeyEsc, kEndOfSet},
    {kKeyEnter, kEndOfSet},
    {kKeyEnter, kKeyEsc, 'S', 's', 'N', 'n', 'A', 'a', '1', '2', kEndOfSet},
    {kKeyEnter, kKeyEsc, 'A', 'a', kEndOfSet},
    {kKeyEnter, kKeyEsc, kKeyDel, kEndOfSet},
};

// The column that centres `width` cells in `span` cells, rounded down.
uint16_t CentreIn(uint16_t span, uint16_t width) { return span > width ? (span - width) / 2 : 0; }

bool IsGap(const char* item) { return item[0] == '\0'; }

struct MenuShape {
  uint16_t count;
  uint16_t width;  // the longest item
};

MenuShape MeasureMenu(const char* const* items) {
  MenuShape shape{};
  while (!(IsGap(items[shape.count]) && IsGap(items[shape.count + 1]))) {
    shape.width = static_cast<uint16_t>(std::max<size_t>(shape.width, std::strlen(items[shape.count])));
    ++shape.count;
  }
  return shape;
}

void DrawItems(const char* const* items, const MenuShape& shape, uint16_t x, uint16_t y, uint8_t attribute) {
  char blanks[kScreenColumns + 1];
  uint16_t width = std::min(shape.width, kScreenColumns);
  std::memset(blanks, ' ', width);
  blanks[width] = '\0';
  for (uint16_t i = 0; i < shape.count; ++i) {
    PutString(x, y + i, attribute, blanks);
    PutString(x, y + i, attribute, items[i]);
  }
}

// Paints the bar over one row and hands back what it covered.
uint8_t* Highlight(uint16_t x, uint16_t y, uint16_t width) {
  uint8_t* kept = SaveRect(x, y, width, 1);
  uint8_t character = 0;
  uint8_t first = 0;
  ReadCell(x, y, &character, &first);
  uint8_t swapped = static_cast<uint8_t>(first << 4 | first >> 4);
  const uint16_t* pattern = highlightPattern;
  if (pattern != nullptr && *pattern == kEndOfPattern) pattern = nullptr;
  for (uint16_t i = 0; i < width; ++i) {
    uint8_t attribute = swapped;
    if (pattern != nullptr) {
      attribute = static_cast<uint8_t>(*pattern & 0xFF);
      if (pattern[1] != kEndOfPattern) ++pattern;
    }
    uint8_t old = 0;
    ReadCell(x + i, y, &character, &old);
    PutCell(x + i, y, character, attribute);
  }
  return kept;
}

// The next item from `selection` in direction `step` (+1 or -1) that is not a gap,
// wrapping at both ends of the list.
uint16_t Move(const char* const* items, uint16_t count, uint16_t selection, int step) {
  int index = selection;
  for (uint16_t tries = 0; tries < count; ++tries) {
    index = (index + step + count) % count;
    if (!IsGap(items[index])) break;
  }
  return static_cast<uint16_t>(index);
}

// A selection the list cannot show starts on its first item that is not a gap.
uint16_t FirstSelection(const char* const* items, uint16_t count, uint16_t selection) {
  if (selection < count && !IsGap(items[selection])) return selection;
  return IsGap(items[0]) ? Move(items, count, 0, 1) : 0;
}
}  // namespace

uint16_t IsKeyInSet(uint16_t keySet, uint16_t key) {
  if (keySet >= std::size(kKeySets)) keySet = 0;
  for (const uint16_t* k = kKeySets[keySet]; *k != kEndOfSet; ++k) {
    if (*k == key) return 1;
  }
  return 0;
}

uint16_t RunMenu(uint16_t mode, uint16_t* selection, const char* const* items, uint16_t x, uint16_t y,
                 uint16_t keySet, uint8_t attribute) {
  MenuShape shape = MeasureMenu(items);
  if (x == kCentre) x = CentreIn(kScreenColumns, shape.width);
  if ((mode & kMenuItemsDrawn) == 0) DrawItems(items, shape, x, y, attribute);
  if (shape.count == 0) {
    // Nothing to choose from: only the key that ends the menu counts.
    uint16_t key = GetKey();
    while (IsKeyInSet(keySet, key) == 0) key = GetKey();
    highlightPattern = nullptr;
    return key;
  }
  uint16_t current = FirstSelection(items, shape.count, *selection);
  uint8_t* kept = Highlight(x, y + current, shape.width);
  uint16_t key = GetKey();
  while (IsKeyInSet(keySet, key) == 0) {
    if (key == kKeyUp || key == kKeyDown) {
      // The row comes back as it was; with no copy (the heap was full) the bar stays.
      RestoreRect(x, y + current, shape.width, 1, kept, 1);
      current = Move(items, shape.count, current, key == kKeyUp ? -1 : 1);
      kept = Highlight(x, y + current, shape.width);
    }
    key = GetKey();
  }
  HeapRelease(kept);
  *selection = current;
  highlightPattern = nullptr;
  return key;
}

uint16_t MenuInWindow(uint16_t mode, uint16_t* selection, const char* const* items, uint16_t column,
                      uint16_t row, const WindowRec* window, uint16_t keySet, uint8_t attribute) {
  if (column == kCentre) column = CentreIn(window->width, MeasureMenu(items).width);
  return RunMenu(mode, selection, items, window->x + column, window->y + row, keySet, attribute);
}
