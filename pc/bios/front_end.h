// The front end that shows the text page and gives keys: a record of functions picked in
// one place. The terminal (pc/term) and the headless one (no display, no keyboard) are
// the same record with other functions.
#pragma once
#include <cstdint>

struct FrontEnd {
  // Brings the display up to date with the page.
  void (*repaint)();
  // Shows the page and blocks until a key comes: true with its BIOS key code, false when
  // no key can ever come (no keyboard, or it is gone).
  bool (*waitKey)(uint16_t* key);
  // A key that is already there, without waiting.
  bool (*pollKey)(uint16_t* key);
  // Called while the program polls something other than the keyboard (the clock); a
  // front end may redraw here, at a bounded rate.
  void (*idle)();
  // Sounds the bell.
  void (*bell)();
  // Gives the display back as it was before the program started.
  void (*restore)();
};

// Null puts back the headless front end.
void BiosSetFrontEnd(const FrontEnd* frontEnd);
const FrontEnd& BiosFrontEnd();

// No display and no keyboard: every wait for a key finds none.
const FrontEnd* HeadlessFrontEnd();
