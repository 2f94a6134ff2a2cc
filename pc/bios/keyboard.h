// The keyboard BIOS (int 16h) over a key queue. Keys come from the queue first; a key
// script (key_script.h) fills it at start and then stands for the whole keyboard. Without
// a script, an empty queue asks the front end for a key.
//
// When no key can come any more (the script is used up, or the front end has no
// keyboard), the keys-exhausted handler runs; it must not return. The default one stops
// the process with a message saying so, which ends an in-process test at once instead of
// letting it hang.
#pragma once
#include <cstdint>

// AH=00h: waits for a key and takes it; AH = scan code, AL = character.
uint16_t BiosReadKey();

// AH=01h: true (ZF clear) with the next key in *key when one is waiting; the key stays
// queued.
bool BiosKeyWaiting(uint16_t* key);

void BiosQueueKey(uint16_t key);

// Empties the queue and leaves script mode.
void BiosClearKeys();

// In script mode the queued keys are all there is: once they are used up, the keyboard
// is exhausted even when the front end has one.
void BiosSetScriptMode(bool scripted);

using KeysExhaustedHandler = void (*)();
// Null puts back the default handler.
void BiosSetKeysExhaustedHandler(KeysExhaustedHandler handler);
