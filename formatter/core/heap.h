// The formatter's heap. Every buffer the formatter takes (screen saves, reply and medium
// buffers) comes from here and goes back here, so that the "heap cannot give it" path of
// each routine can be run: a test makes the Nth request from now on fail, once or from
// then on, as a heap that has run dry would.
#pragma once
#include <cstddef>
#include <cstdint>

// `bytes` bytes, not cleared; null when the heap cannot give them.
uint8_t* HeapAllocate(size_t bytes);

// Gives a block back; null is ignored.
void HeapRelease(void* block);

// Fault setting: request number `nth` from now on (1 = the next one) fails; with
// `persistent` every request after it fails too. 0 clears the setting.
void HeapSetFault(uint32_t nth, bool persistent);

// Blocks handed out and not given back yet, so tests can see that every path frees.
size_t HeapBlocksInUse();
