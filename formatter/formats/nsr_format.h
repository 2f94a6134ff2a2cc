// The NSR format: an ECMA-167 volume structure whose partitions each hold a FAT volume,
// laid out in the partition editor; an NSR volume already on the medium is read back and
// edited, and only its main sequence from the unallocated space descriptor on is rewritten.
#pragma once
#include <cstdint>

// `existing` 2: the medium carries an NSR volume. Result 1 = the user left the editor
// (nothing written), 0 = done, otherwise the status of a failure already shown.
uint16_t NsrFormat(uint16_t drive, uint16_t existing);
