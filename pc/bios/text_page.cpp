// Page 0 of the colour text mode and its power-on state.
#include "pc/bios/text_page.h"

#include "pc/bios/front_end.h"
#include "pc/bios/keyboard.h"

namespace {
TextPage MakeBlankPage() {
  // The empty braces zero the cursor position and the active page, which are not set below.
  TextPage page{};
  for (auto& row : page.cells) {
    for (auto& cell : row) cell = TextCell{0x20, 0x07};
  }
  page.cursorStart = 6;
  page.cursorEnd = 7;
  page.videoMode = 3;
  return page;
}

TextPage current = MakeBlankPage();
TextPage beforeModeSet = MakeBlankPage();
uint32_t version = 0;
}  // namespace

const TextPage& BiosPage() { return current; }
const TextPage& BiosPageBeforeModeSet() { return beforeModeSet; }
uint32_t BiosPageVersion() { return version; }

bool BiosCursorVisible(const TextPage& page) {
  // Shape 6 to 7 is visible; 0x26 to 7 has bit 5 set and 8 to 7 is reversed, so both are hidden.
  return (page.cursorStart & 0x20) == 0 && page.cursorStart <= page.cursorEnd;
}

void BiosReset() {
  current = MakeBlankPage();
  beforeModeSet = current;
  // Counts on instead of returning to 0, so a front end that remembers the last version it drew
  // still sees a change.
  ++version;
  BiosClearKeys();
  BiosSetKeysExhaustedHandler(nullptr);
  BiosSetFrontEnd(nullptr);
}

TextPage& BiosMutablePage() { return current; }
void BiosPageChanged() { ++version; }
void BiosKeepPageBeforeModeSet() { beforeModeSet = current; }
