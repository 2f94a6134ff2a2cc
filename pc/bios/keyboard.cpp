// int 16h over a key queue, with the front end as the keyboard behind it.
#include "pc/bios/keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "pc/bios/front_end.h"

namespace {
std::deque<uint16_t> queue;
bool scriptMode = false;

[[noreturn]] void StopOnExhaustedKeys() {
  std::fprintf(stderr, "key script ran out: the program waited for a key that no script or keyboard gives\n");
  std::abort();
}

KeysExhaustedHandler exhausted = StopOnExhaustedKeys;

[[noreturn]] void KeysExhausted() {
  exhausted();
  // A handler that returns would leave the program waiting for a key that cannot come.
  StopOnExhaustedKeys();
}
}  // namespace

uint16_t BiosReadKey() {
  const FrontEnd& frontEnd = BiosFrontEnd();
  if (queue.empty()) {
    uint16_t key = 0;
    if (scriptMode || !frontEnd.waitKey(&key)) KeysExhausted();
    return key;
  }
  // The display shows what the program shows while it takes a scripted key.
  frontEnd.repaint();
  uint16_t key = queue.front();
  queue.pop_front();
  return key;
}

bool BiosKeyWaiting(uint16_t* key) {
  uint16_t typed = 0;
  if (queue.empty() && !scriptMode && BiosFrontEnd().pollKey(&typed)) queue.push_back(typed);
  if (queue.empty()) return false;
  *key = queue.front();
  return true;
}

void BiosQueueKey(uint16_t key) { queue.push_back(key); }

void BiosClearKeys() {
  queue.clear();
  scriptMode = false;
}

void BiosSetScriptMode(bool scripted) { scriptMode = scripted; }

void BiosSetKeysExhaustedHandler(KeysExhaustedHandler handler) {
  exhausted = handler != nullptr ? handler : StopOnExhaustedKeys;
}
