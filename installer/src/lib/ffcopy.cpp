// The installer's file copy over the DOS file services.
#include "installer/src/lib/ffcopy.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/files.h"

namespace {
constexpr uint16_t kKeptAttributes =
    kDosAttributeArchive | kDosAttributeHidden | kDosAttributeReadOnly | kDosAttributeSystem;

// The largest block the heap is asked for. The copy counts its buffer in an unsigned 16-bit
// word, and a DOS read or write moves at most that many bytes at once; the host heap gives
// such a block whenever it gives anything, so its size is chosen rather than measured: 32 KB,
// the largest power of two the word can hold. Writes of whole, aligned 32 KB pieces fill the
// host's file cache page by page, which makes the copy a good deal faster than the 63 KB
// (64512 bytes) the largest word would give, whose pieces straddle the cache's pages.
constexpr uint32_t kLargestHeapBlock = 0x8000;

// The buffer starts on a page of its own. The host copies between its file cache and the
// buffer; a buffer that starts a few bytes past a page boundary, as a heap block easily does,
// makes those copies stumble over every page (measured: the whole copy 1.7 times slower).
constexpr size_t kBufferAlignment = 4096;

void* TakeBuffer(uint16_t BlockSize) {
  // aligned_alloc wants a size that is a whole number of alignments.
  size_t size = (BlockSize + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
  return std::aligned_alloc(kBufferAlignment, size);
}

bool SameFile(const char* a, const char* b) {
  std::string first, second;
  return DosTrueName(a, &first) == kDosOk && DosTrueName(b, &second) == kDosOk && first == second;
}

// The directory part of a file name with its final separator, or its drive ("C:"), or
// nothing: what a name beside the file begins with.
std::string DirectoryOf(const char* name) {
  const char* cut = nullptr;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') cut = p + 1;
  }
  if (cut == nullptr && name[0] != '\0' && name[1] == ':') cut = name + 2;
  return cut == nullptr ? std::string() : std::string(name, static_cast<size_t>(cut - name));
}

constexpr const char* kWorkStem = "ZEPCOPY";
constexpr const char* kAsideStem = "ZEPOLD";

// A name in `directory` that names no file yet and is not the destination itself, such as
// "ZEPCOPY0.$$$"; false when all ten are taken.
bool FreeNameBeside(const std::string& directory, const char* stem, const char* DstFile, std::string* name) {
  for (char digit = '0'; digit <= '9'; ++digit) {
    std::string candidate = directory + stem + digit + ".$$$";
    uint16_t attributes = 0;
    if (DosGetAttributes(candidate.c_str(), &attributes) != kDosFileNotFound) continue;
    if (SameFile(candidate.c_str(), DstFile)) continue;
    *name = candidate;
    return true;
  }
  return false;
}

// Removes a work file, also when the copy had already made it read-only.
void DiscardFile(const std::string& name) {
  DosSetAttributes(name.c_str(), 0);
  DosDeleteFile(name.c_str());
}

// The destination must be a file that may be replaced, or no file yet.
bool MayCreate(const char* DstFile) {
  uint16_t attributes = 0;
  uint16_t status = DosGetAttributes(DstFile, &attributes);
  if (status == kDosFileNotFound) return true;
  return status == kDosOk && (attributes & (kDosAttributeReadOnly | kDosAttributeDirectory)) == 0;
}

// The new name written out. A host file system that cannot commit a directory still has the
// rename in hand; the copy is not failed for it.
void CommitDirectoryOf(const char* DstFile) {
  std::string directory = DirectoryOf(DstFile);
  DosCommitDirectory(directory.empty() ? "." : directory.c_str());
}

// Puts the whole work file in the destination's place. DOS renames only onto a free name, so
// the old file is first moved aside and removed only once the new one stands in its place;
// when that fails the old file is put back.
bool PutInPlace(const std::string& workName, const char* DstFile) {
  uint16_t attributes = 0;
  if (DosGetAttributes(DstFile, &attributes) == kDosFileNotFound) {
    if (DosRenameFile(workName.c_str(), DstFile) != kDosOk) return false;
    CommitDirectoryOf(DstFile);
    return true;
  }
  std::string asideName;
  if (!FreeNameBeside(DirectoryOf(DstFile), kAsideStem, DstFile, &asideName)) return false;
  if (DosRenameFile(DstFile, asideName.c_str()) != kDosOk) return false;
  if (DosRenameFile(workName.c_str(), DstFile) != kDosOk) {
    DosRenameFile(asideName.c_str(), DstFile);
    return false;
  }
  CommitDirectoryOf(DstFile);
  DiscardFile(asideName);
  return true;
}

// Gives the work file the source's length before the data goes in, the DOS way (seek to the
// length, write nothing), so that the disk gives the whole file its space at once rather than
// piece by piece with every write; on the host this spares the file system its reservation
// page by page, a good part of the cost of a large copy. The seek reaches no further than its
// signed 32-bit offset; a longer file simply goes without. The data then goes in from the
// start, and whether the disk had the space shows, as ever, in the counts of its writes.
uint16_t ReserveLength(uint16_t OutFileHandle, const void* Buff, uint32_t FileSize) {
  if (FileSize > static_cast<uint32_t>(INT32_MAX)) return kFFCopyDone;
  uint32_t position = 0;
  uint16_t written = 0;
  if (DosSeekFile(OutFileHandle, static_cast<int32_t>(FileSize), kDosSeekFromStart, &position) != kDosOk ||
      DosWriteFile(OutFileHandle, Buff, 0, &written) != kDosOk ||
      DosSeekFile(OutFileHandle, 0, kDosSeekFromStart, &position) != kDosOk) {
    return kFFCopyWriteError;
  }
  return kFFCopyDone;
}

// Moves the data through the buffer; 0 or the result code of the failure. A source that
// ended before the length it had at the start leaves the reserved rest cut off.
uint16_t CopyData(uint16_t InFileHandle, uint16_t OutFileHandle, void* Buff, uint16_t BlockSize, uint32_t FileSize) {
  uint64_t copied = 0;
  for (;;) {
    uint16_t ReadByte = 0;
    if (DosReadFile(InFileHandle, Buff, BlockSize, &ReadByte) != kDosOk) return kFFCopySourceReadError;
    if (ReadByte == 0) break;
    uint16_t written = 0;
    // A short count is how DOS reports a full disk.
    if (DosWriteFile(OutFileHandle, Buff, ReadByte, &written) != kDosOk || written != ReadByte) {
      return kFFCopyWriteError;
    }
    copied += ReadByte;
  }
  uint16_t written = 0;
  if (copied < FileSize && DosWriteFile(OutFileHandle, Buff, 0, &written) != kDosOk) return kFFCopyWriteError;
  return kFFCopyDone;
}

// The buffer: as large as the heap gives, no larger than the file, whole kilobytes from
// 1024 bytes up. 0 for an empty file.
uint16_t BufferSize(uint32_t FileSize) {
  uint32_t size = FileSize < kLargestHeapBlock ? FileSize : kLargestHeapBlock;
  if (size >= 1024) size -= size % 1024;
  return static_cast<uint16_t>(size);
}

// Steps 2 to 8 of the copy into the open work file; the handles are closed and the buffer
// freed on every path.
uint16_t CopyIntoWorkFile(uint16_t InFileHandle, uint16_t OutFileHandle) {
  uint32_t FileSize = 0;
  uint32_t ignored = 0;
  if (DosSeekFile(InFileHandle, 0, kDosSeekFromEnd, &FileSize) != kDosOk ||
      DosSeekFile(InFileHandle, 0, kDosSeekFromStart, &ignored) != kDosOk) {
    FFC_Close(nullptr, InFileHandle, OutFileHandle);
    return kFFCopySourceReadError;
  }
  uint16_t BlockSize = BufferSize(FileSize);
  void* Buff = nullptr;
  if (FileSize != 0) {
    Buff = BlockSize != 0 ? TakeBuffer(BlockSize) : nullptr;
    if (Buff == nullptr) {
      FFC_Close(nullptr, InFileHandle, OutFileHandle);
      return kFFCopyNoMemory;
    }
    uint16_t result = ReserveLength(OutFileHandle, Buff, FileSize);
    if (result == kFFCopyDone) result = CopyData(InFileHandle, OutFileHandle, Buff, BlockSize, FileSize);
    if (result != kFFCopyDone) {
      FFC_Close(Buff, InFileHandle, OutFileHandle);
      return result;
    }
  }
  uint16_t InFileDate = 0;
  uint16_t InFileTime = 0;
  if (DosGetFileTime(InFileHandle, &InFileDate, &InFileTime) != kDosOk) {
    FFC_Close(Buff, InFileHandle, OutFileHandle);
    return kFFCopySourceReadError;
  }
  // Set through the handle before closing, so that closing keeps them.
  if (DosSetFileTime(OutFileHandle, InFileDate, InFileTime) != kDosOk) {
    FFC_Close(Buff, InFileHandle, OutFileHandle);
    return kFFCopyWriteError;
  }
  // Committed before it takes the destination's name: renamed first and written out later,
  // a power cut could leave the destination's name on an empty file.
  if (DosCommitFile(OutFileHandle) != kDosOk) {
    FFC_Close(Buff, InFileHandle, OutFileHandle);
    return kFFCopyWriteError;
  }
  // The work file's close is looked at: what it could not write out is a failed copy.
  uint16_t closed = DosCloseFile(OutFileHandle);
  FFC_Close(Buff, InFileHandle, kFFCopyNoHandle);
  return closed == kDosOk ? kFFCopyDone : kFFCopyWriteError;
}
}  // namespace

void FFC_Close(void* Buff, uint16_t InFileHandle, uint16_t OutFileHandle) {
  std::free(Buff);
  if (InFileHandle != kFFCopyNoHandle) DosCloseFile(InFileHandle);
  if (OutFileHandle != kFFCopyNoHandle) DosCloseFile(OutFileHandle);
}

void FFCopyRemoveLeftovers(const char* directory) {
  // By its text in upper case: another spelling of the same directory costs one more look.
  std::string key = directory;
  for (char& c : key) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  static std::set<std::string> cleaned;
  if (!cleaned.insert(key).second) return;
  for (const char* stem : {kWorkStem, kAsideStem}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      std::string name = std::string(directory) + stem + digit + ".$$$";
      uint16_t attributes = 0;
      if (DosGetAttributes(name.c_str(), &attributes) == kDosOk && (attributes & kDosAttributeDirectory) == 0) {
        DiscardFile(name);
      }
    }
  }
}

uint16_t FFCopy(const char* DstFile, const char* SrcFile) {
  uint16_t InFileHandle = kFFCopyNoHandle;
  if (DosOpenFile(SrcFile, kDosOpenRead, &InFileHandle) != kDosOk) return kFFCopySourceOpenError;
  FFCopyRemoveLeftovers(DirectoryOf(DstFile).c_str());
  std::string workName;
  uint16_t OutFileHandle = kFFCopyNoHandle;
  if (SameFile(DstFile, SrcFile) || !MayCreate(DstFile) ||
      !FreeNameBeside(DirectoryOf(DstFile), kWorkStem, DstFile, &workName) ||
      DosCreateFile(workName.c_str(), 0, &OutFileHandle) != kDosOk) {
    FFC_Close(nullptr, InFileHandle, kFFCopyNoHandle);
    return kFFCopyCreateError;
  }
  uint16_t result = CopyIntoWorkFile(InFileHandle, OutFileHandle);
  if (result != kFFCopyDone) {
    DiscardFile(workName);
    return result;
  }
  uint16_t InFileAttribute = 0;
  if (DosGetAttributes(SrcFile, &InFileAttribute) != kDosOk) {
    DiscardFile(workName);
    return kFFCopySourceReadError;
  }
  uint16_t OutFileAttribute = InFileAttribute & kKeptAttributes;
  if (DosSetAttributes(workName.c_str(), OutFileAttribute) != kDosOk || !PutInPlace(workName, DstFile)) {
    DiscardFile(workName);
    return kFFCopyWriteError;
  }
  return kFFCopyDone;
}
