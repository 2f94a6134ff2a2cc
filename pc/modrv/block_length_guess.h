// The block length an existing image says it was made with. An image file carries no block
// length of its own, so one made with 512-byte blocks and opened again without block= would
// be served as 2048-byte blocks, and its volume would look like nothing. Three signs name a
// length: a FAT boot sector at the start (its bytes per sector), a partition table whose
// first partition's boot sector gives it, and a volume descriptor anchor at block 256. A
// fourth rules lengths out: a partition table whose entries overrun the medium at some
// lengths and fit it at others (a layout cut before its first volume was written still has
// its table, laid out at its own length to the medium's end).
#pragma once
#include <cstdint>
#include <string>

struct BlockLengthGuess {
  uint32_t length;   // the one length the signs agree on; 0 when none or several fit
  std::string sign;  // the first sign that gave it ("its boot sector"), or, when the signs
                     // point at different lengths, what each says ("its boot sector says
                     // 512, its NSR anchor at block 256 says 2048")
  bool ambiguous;
};

// Reads the image behind `fd` (of `bytes` bytes) with pread and tells which of 512, 1024 and
// 2048 fits it.
BlockLengthGuess GuessBlockLength(int fd, uint64_t bytes);
