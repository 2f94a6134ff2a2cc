// The yes/no question.
#include "installer/src/lib/getyn.h"

#include "installer/src/lib/answers.h"
#include "installer/src/lib/msgf_if.h"

AnswerYN GetYesNo(char DefaultKey, const char* Section, const char* SubSection, MsgImage InsertImage1,
                  MsgImage InsertImage2) {
  char KeyBuff[256];
  for (;;) {
    MessageDisplay(Section, SubSection, InsertImage1, InsertImage2);
    // The console keeps what fits of a longer answer and tells its whole length, so an
    // answer too long for KeyBuff still counts as the wrong answer it is.
    // Taking the defaults, a question without one is answered yes.
    size_t length = ReadAnswerLine(KeyBuff, sizeof KeyBuff, DefaultKey != 0 ? "" : "y");
    if (length == 0) {
      if (DefaultKey == 'Y' || DefaultKey == 'y') return 1;
      if (DefaultKey != 0) return 0;
    } else if (length == 1) {
      if (KeyBuff[0] == 'Y' || KeyBuff[0] == 'y') return 1;
      if (KeyBuff[0] == 'N' || KeyBuff[0] == 'n') return 0;
    }
    AnswerRefused();
  }
}
