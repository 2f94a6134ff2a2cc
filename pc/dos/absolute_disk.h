// int 25h, the absolute disk read, for the boot drive: its first sector is the boot sector
// of the file given with --boot-image, or a built-in FAT boot sector whose boot code is the
// project's own.
#pragma once
#include <cstdint>
#include <string>

// "--boot-image FILE": the file whose first sectors the boot drive reads. False with a
// message naming the file and why when it cannot be read. A null path goes back to the
// built-in boot sector.
bool DosSetBootImage(const char* path, std::string* error);

// int 25h large-disk form: drive 0 = A:. Reads `count` 512-byte sectors from `firstSector`.
// Returns 0 on success, else the device error code that int 25h leaves in AL
// (0x02 drive not ready, 0x08 sector not found, ...).
uint8_t DosAbsoluteRead(uint8_t drive, uint32_t firstSector, uint16_t count, uint8_t* buffer);

// Fault settings for tests: the next `reads` absolute reads of the boot drive fail with the
// int 25h device error `code` (0x02 drive not ready, as a floppy drive with its door open,
// 0x04 data error, 0x08 sector not found, ...); 0 reads clears it.
void DosSetBootDriveFault(uint32_t reads, uint8_t code);
inline void DosSetBootDriveNotReady(uint32_t reads) { DosSetBootDriveFault(reads, 0x02); }
