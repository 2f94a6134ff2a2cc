// int 16h over the key queue: order, the peek of a waiting key, script mode, and what
// happens when no key can come.
#include "pc/bios/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "pc/bios/key_codes.h"
#include "support/screen_test.h"

namespace {
using KeyboardTest = ScreenTest;

// Checks where a key read gets its key: first from the queue, then from the front end, and, when
// neither can give one, from nowhere, which runs the exhausted handler and ends the program. Reads
// that end the process run inside gtest's exit and death checks, which use a child process, so the
// test run goes on.
TEST_F(KeyboardTest, QueuedKeysComeFirstThenTheFrontEnd) {
  BiosQueueKey(kBiosKeyEsc);
  BiosQueueKey(0x1E61);
  ScriptKeys({kBiosKeyUp});
  EXPECT_EQ(BiosReadKey(), kBiosKeyEsc);
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  // Both queued keys were read without a single wait; only the third read has to turn to the front
  // end.
  EXPECT_EQ(WaitCount(), 0u);
  EXPECT_EQ(BiosReadKey(), kBiosKeyUp);
  EXPECT_EQ(WaitCount(), 1u);
}

TEST_F(KeyboardTest, KeyWaitingPeeksWithoutTaking) {
  uint16_t key = 0;
  EXPECT_FALSE(BiosKeyWaiting(&key));
  BiosQueueKey(kBiosKeyEnter);
  EXPECT_TRUE(BiosKeyWaiting(&key));
  EXPECT_EQ(key, kBiosKeyEnter);
  EXPECT_TRUE(BiosKeyWaiting(&key));
  EXPECT_EQ(BiosReadKey(), kBiosKeyEnter);
  EXPECT_FALSE(BiosKeyWaiting(&key));
}

TEST_F(KeyboardTest, PolledKeysOfTheFrontEndAreQueued) {
  // The second function never gives a key, so the Del read at the end is the one the peek took
  // from the third. The object is static so that the pointer handed over outlives the test body.
  static const FrontEnd kTyping{
      [] {}, [](uint16_t*) { return false; },
      [](uint16_t* key) {
        *key = kBiosKeyDel;
        return true;
      },
      [] {}, [] {}, [] {}};
  BiosSetFrontEnd(&kTyping);
  uint16_t key = 0;
  EXPECT_TRUE(BiosKeyWaiting(&key));
  EXPECT_EQ(key, kBiosKeyDel);
  EXPECT_EQ(BiosReadKey(), kBiosKeyDel);
}

TEST_F(KeyboardTest, ScriptModeNeverAsksTheFrontEnd) {
  ScriptKeys({kBiosKeyEnter});
  BiosSetScriptMode(true);
  uint16_t key = 0;
  // Enter is ready at the front end, yet script mode reports no key and the read goes to the
  // handler.
  EXPECT_FALSE(BiosKeyWaiting(&key));
  BiosSetKeysExhaustedHandler([] { _exit(3); });
  EXPECT_EXIT(BiosReadKey(), ::testing::ExitedWithCode(3), "");
}

TEST_F(KeyboardTest, ExhaustedKeysStopTheProgramWithAMessage) {
  EXPECT_DEATH(BiosReadKey(), "key script ran out");
  // A handler that comes back does not leave the program waiting.
  BiosSetKeysExhaustedHandler([] {});
  EXPECT_DEATH(BiosReadKey(), "key script ran out");
}

TEST_F(KeyboardTest, HeadlessFrontEndHasNoKeyboard) {
  BiosSetFrontEnd(nullptr);
  BiosSetKeysExhaustedHandler([] { _exit(3); });
  EXPECT_EXIT(BiosReadKey(), ::testing::ExitedWithCode(3), "");
}
}  // namespace
