// The FAT volume builder: the one place where a FAT12 or FAT16 volume is laid down (boot
// sector with its parameter block, both FATs, root directory), its label written, and the
// boot drive's boot code copied onto a medium. Every routine returns a 16-bit status
// (formatter/core/status.h) and frees what it takes on every path.
#pragma once
#include <cstdint>

// Whether the block a new volume's boot sector goes to still holds what was there before.
enum FatOldBootSector : uint8_t {
  kFatClearOldBootSector,    // it may: a zero block goes there first
  kFatOldBootSectorCleared,  // a zero block was written there (WriteZeroBlock) and synced
};

// Writes an empty volume of `volumeBlocks` blocks from `startBlock` on `drive`, its boot
// sector jumping (EB 3C 90) to the boot program of volume_boot.h. `formatType`
// 1 (Super Floppy) fixes the geometry fields at 25 sectors and 1 head; other callers give
// `heads` and `sectorsPerTrack`. `label` is 11 characters and a NUL; 11 blanks give the
// boot sector "NO NAME    " and no label entry. *freeMegabytes is set only on success. The
// new boot sector is written last, after a zero block in its place, and the medium is synced
// after the zero block and again before the boot sector: a volume cut by a failed write or a
// power cut is no volume, never a boot sector over FATs that did not reach the medium. The
// caller syncs once more before it says the volume is made. Result 0, 0xF001 or 0xF003;
// and, with nothing written, 0xF006 for a volume of 1024 MB or more, 0xF007 for one too
// small for a cluster (fat_layout.h, whose FatVolumeMessage gives the message a flow shows
// for each).
uint16_t BuildFatVolume(uint16_t drive, uint32_t startBlock, uint32_t volumeBlocks, uint16_t reservedBlocks,
                        uint16_t formatType, const char* label, uint16_t* freeMegabytes, uint16_t heads,
                        uint16_t sectorsPerTrack, FatOldBootSector oldBootSector = kFatClearOldBootSector);


// Starts a new run of volume serials: the next volume reads the clock again and counts from
// the first place. The program makes all its volumes in one run; a test starts one per case.
void StartVolumeSerialRun();

// Puts `label` into the volume whose boot sector is at `startBlock`, just written by
// BuildFatVolume: the boot sector cleared, the label entry into the first root block, the
// boot sector with the label, each behind a sync, so that a cut leaves no volume rather than
// one whose two labels differ. A blank label leaves the volume as it was made (nothing is
// read or written). Result 0, 0xF001, 0xF002 or 0xF003.
uint16_t WriteVolumeLabel(uint16_t drive, uint32_t startBlock, const char* label);

// Fills the first 32 bytes of `entry` with the volume-label directory entry. Result 0.
uint16_t MakeLabelEntry(uint8_t* entry, const char* label);

// Copies the boot drive's boot code into the boot sector at `bootBlock` on `drive` and
// points its jump at the code: the boot drive's own jump when it leads into the code area,
// else EB 3C 90. A boot drive whose sector is not a FAT12/FAT16 one is skipped. Result 0
// (copied, or skipped), 0xF001, 0xF002 (also for a boot-drive read failure other than not
// ready) or 0xF003.
uint16_t CopyBootCode(uint16_t drive, uint32_t bootBlock);

// 1 when `block` looks like a FAT boot sector, else 0.
uint16_t IsFatBootSector(const uint8_t* block);
