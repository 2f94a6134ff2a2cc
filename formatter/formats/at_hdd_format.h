// The AT hard-disk type format: a master boot record, one primary partition and logical
// partitions in a chain of extended boot records, a FAT volume in every new partition, laid
// out in the partition editor; on a medium that already carries it, the leading partitions
// are kept and only what was edited changes.
#pragma once
#include <cstdint>

// Result 1 = the user left the editor without formatting (nothing written), 0 = done,
// otherwise the status of a failure already shown.
uint16_t AtHddFormat(uint16_t drive, uint16_t existing);
