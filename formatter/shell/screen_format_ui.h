// The format flows' questions, notices and progress answered by the screens: the dialogs,
// the label input, the partition editor, message boxes and the progress windows.
#pragma once

#include "formatter/core/format_ui.h"

const FormatUi* ScreenFormatUi();
