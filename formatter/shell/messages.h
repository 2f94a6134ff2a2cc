// Message boxes and notices on the screen: every failure the formatter reports goes
// through ShowMessage with a message number, every completed action and the closing
// reboot reminder through ShowNotice with a notice number. Both leave the screen as it was.
#pragma once
#include <cstdint>

#include "formatter/core/message_texts.h"

// The message's box, centred at row 10 in yellow on red, with the bell; waits for any key.
void ShowMessage(uint16_t number);

// The notice's box, centred at row 10 in black on grey; waits for any key.
void ShowNotice(uint16_t number);
