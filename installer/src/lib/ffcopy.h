// The installer's file copy: one file onto another with its date, time and attributes, on
// the DOS file services. It copies the package and the system files and their backups.
//
// The destination is written under a work name in its own directory and takes the place of
// the old file only once it is whole, so a copy that fails (a full disk, a read error)
// leaves the destination as it was and no work file behind. The work file is given the
// source's length before the data goes in, so that the disk gives it all its space at once.
// It is committed to the disk before it takes the destination's name, and the directory
// after, so that a power cut leaves the old file or the whole new one, never a part.
//
// A copy that a kill cut short leaves its work file (ZEPCOPY0.$$$ to ZEPCOPY9.$$$) or the old
// file it had moved aside (ZEPOLD0.$$$ to ZEPOLD9.$$$) in the destination's directory. They
// are the copy's own: the first copy of a later run into that directory removes them.
#pragma once
#include <cstdint>

enum : uint16_t {
  kFFCopyDone = 0,
  kFFCopySourceOpenError = 0x0F01,   // the source cannot be opened
  kFFCopySourceReadError = 0x0F02,   // its length, data, date and time, or attributes cannot be read
  kFFCopyCreateError = 0x0F03,       // the destination cannot be created
  kFFCopyWriteError = 0x0F04,        // its data, date and time, or attributes cannot be written
  kFFCopyNoMemory = 0x1F01,          // no memory for the copy buffer
};

// A handle that is not open, for FFC_Close.
constexpr uint16_t kFFCopyNoHandle = 0xFFFF;

// Copies `SrcFile` onto `DstFile` (destination first). The destination gets the source's
// bytes, date and time, and of its attributes archive, hidden, read-only and system.
// A destination that is read-only, or that names the same file as the source, is not
// created (0x0F03): copying a file onto itself would empty it.
uint16_t FFCopy(const char* DstFile, const char* SrcFile);

// Removes what copies cut short left in `directory` ("C:\\MOTOOLS\\", "C:\\" or "C:"): once
// per directory and run, for within a run every copy removes its own.
void FFCopyRemoveLeftovers(const char* directory);

// Frees `Buff` when there is one and closes both handles (kFFCopyNoHandle: none).
void FFC_Close(void* Buff, uint16_t InFileHandle, uint16_t OutFileHandle);
