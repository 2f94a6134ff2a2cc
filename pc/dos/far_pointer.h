// DOS far pointers (segment:offset, 32 bits) for buffers handed to a driver inside a
// packet. Host buffers cannot be named in 32 bits, so the stand-in keeps a table of the
// buffers a program has made addressable and gives each a far address: the segment names
// the table slot, the offset counts bytes into the buffer.
#pragma once
#include <cstddef>
#include <cstdint>

// Makes `size` bytes at `buffer` addressable; returns the far address (never 0), or 0 when
// the table is full. Release it once the request is done.
uint32_t DosFarAddress(void* buffer, size_t size);

// The host address of `length` bytes at `far`, or null when `far` is not a live address or
// the bytes reach past the end of its buffer.
void* DosFarResolve(uint32_t far, size_t length);

void DosFarRelease(uint32_t far);
