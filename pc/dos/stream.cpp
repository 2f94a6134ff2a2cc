// Buffered text and binary streams over DOS file handles.
#include "pc/dos/stream.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "pc/dos/dos_errors.h"
#include "pc/dos/files.h"

// Keeps up to 40 streams in a fixed table and moves bytes between callers and DOS handles through
// two 512-byte buffers per stream. Opening claims a free slot and closing resets it. Reads pass
// through GetCharacter and PeekByte, writes through PrepareWrite, PutByte and WriteOut. Only one
// buffer holds data at a time: a write first gives back what was read ahead, and a read from the
// file first sends out pending writes. Tell and seek depend on this to work out the logical
// position.
struct DosStream {
  bool used = false;
  uint16_t handle = 0;
  bool text = true;
  bool canRead = false;
  bool canWrite = false;
  bool append = false;
  bool eof = false;
  bool error = false;
  std::array<uint8_t, 512> readBuffer{};
  size_t readPosition = 0;  // next unread byte of readBuffer
  size_t readEnd = 0;       // bytes of readBuffer filled from the file
  std::array<uint8_t, 512> writeBuffer{};
  size_t writeLength = 0;
};

namespace {
constexpr uint8_t kCtrlZ = 0x1A;
std::array<DosStream, 40> streams;
bool flushAtExitRegistered = false;

// Empties the write buffer into the file, going round again after a partial write. In append mode
// it first moves to the end, since reads or seeks may have left the handle elsewhere.
bool WriteOut(DosStream* stream) {
  size_t sent = 0;
  if (stream->writeLength > 0 && stream->append) {
    uint32_t end = 0;
    DosSeekFile(stream->handle, 0, kDosSeekFromEnd, &end);
  }
  while (sent < stream->writeLength) {
    uint16_t done = 0;
    uint16_t status = DosWriteFile(stream->handle, stream->writeBuffer.data() + sent,
                                   static_cast<uint16_t>(stream->writeLength - sent), &done);
    // A write that succeeds but moves no bytes counts as a failure, or the loop would never end.
    // The pending bytes are then dropped, so closing does not try them again.
    if (status != kDosOk || done == 0) {
      stream->error = true;
      stream->writeLength = 0;
      return false;
    }
    sent += done;
  }
  stream->writeLength = 0;
  return true;
}

// Gives back to the file what was read ahead, so the handle stands at the logical position.
bool DropReadAhead(DosStream* stream) {
  // With 512 bytes filled and 100 consumed, 412 are unread and the handle moves back by 412.
  size_t unread = stream->readEnd - stream->readPosition;
  stream->readPosition = stream->readEnd = 0;
  if (unread == 0) return true;
  uint32_t position = 0;
  return DosSeekFile(stream->handle, -static_cast<int32_t>(unread), kDosSeekFromCurrent, &position) == kDosOk;
}

// The next byte without taking it, or -1 at the end of the file or on a read error.
int PeekByte(DosStream* stream) {
  if (stream->readPosition == stream->readEnd) {
    // Pending writes belong before the bytes about to be read, so they must reach the file first.
    if (stream->writeLength > 0 && !WriteOut(stream)) return -1;
    uint16_t done = 0;
    stream->readPosition = stream->readEnd = 0;
    if (DosReadFile(stream->handle, stream->readBuffer.data(), stream->readBuffer.size(), &done) != kDosOk) {
      stream->error = true;
      return -1;
    }
    if (done == 0) {
      stream->eof = true;
      return -1;
    }
    stream->readEnd = done;
  }
  return stream->readBuffer[stream->readPosition];
}

// The next character as the program sees it: text mode drops a CR before LF and ends the
// file at Ctrl-Z, which stays unread so every later read meets it again.
int GetCharacter(DosStream* stream) {
  int c = PeekByte(stream);
  if (c < 0) return -1;
  if (!stream->text) {
    ++stream->readPosition;
    return c;
  }
  if (c == kCtrlZ) {
    stream->eof = true;
    return -1;
  }
  // The CR is taken before the peek, which would otherwise return the CR itself. The peek may also
  // refill the buffer, which is harmless because c already holds the character.
  ++stream->readPosition;
  if (c == '\r' && PeekByte(stream) == '\n') {
    ++stream->readPosition;
    return '\n';
  }
  if (c == '\r') stream->eof = false;  // a CR at the very end is still a character
  return c;
}

bool PutByte(DosStream* stream, uint8_t byte) {
  // A full buffer goes out only when another byte arrives, so 512 bytes can stay pending.
  if (stream->writeLength == stream->writeBuffer.size() && !WriteOut(stream)) return false;
  stream->writeBuffer[stream->writeLength++] = byte;
  return true;
}

bool PrepareWrite(DosStream* stream) {
  if (!stream->canWrite) {
    stream->error = true;
    return false;
  }
  if (stream->readEnd != 0 && !DropReadAhead(stream)) {
    stream->error = true;
    return false;
  }
  return true;
}
}  // namespace

DosStream* DosStreamOpen(const char* path, const char* mode, uint16_t* error) {
  uint16_t ignored = 0;
  if (error == nullptr) error = &ignored;
  // strchr also matches the terminating zero, so an empty mode needs its own test.
  if (mode == nullptr || std::strchr("rwa", mode[0]) == nullptr || mode[0] == '\0') {
    *error = kDosInvalidAccessCode;
    return nullptr;
  }
  // The search covers the rest of the mode, so "r+b" and "rb+" mean the same.
  bool update = std::strchr(mode + 1, '+') != nullptr;
  DosStream* stream = nullptr;
  for (DosStream& candidate : streams) {
    if (!candidate.used) {
      stream = &candidate;
      break;
    }
  }
  if (stream == nullptr) {
    *error = kDosTooManyOpenFiles;
    return nullptr;
  }
  uint16_t handle = 0;
  uint16_t status;
  if (mode[0] == 'r') {
    status = DosOpenFile(path, update ? kDosOpenReadWrite : kDosOpenRead, &handle);
  } else if (mode[0] == 'w') {
    status = DosCreateFile(path, 0, &handle);
  } else {
    status = DosOpenFile(path, update ? kDosOpenReadWrite : kDosOpenWrite, &handle);
    // Append creates the file only when it is missing; any other open error goes back to the
    // caller.
    if (status == kDosFileNotFound) status = DosCreateFile(path, 0, &handle);
  }
  if (status != kDosOk) {
    *error = status;
    return nullptr;
  }
  *stream = DosStream{};
  // The slot is claimed only after DOS has opened the file, so a failed open leaves it free.
  stream->used = true;
  stream->handle = handle;
  stream->text = std::strchr(mode + 1, 'b') == nullptr;
  stream->canRead = mode[0] == 'r' || update;
  stream->canWrite = mode[0] != 'r' || update;
  stream->append = mode[0] == 'a';
  if (!flushAtExitRegistered) {
    flushAtExitRegistered = true;
    std::atexit(DosStreamFlushAll);
  }
  *error = kDosOk;
  return stream;
}

uint16_t DosStreamClose(DosStream* stream) {
  if (stream == nullptr || !stream->used) return kDosInvalidHandle;
  // Buffered bytes must go out while the handle is still open. The slot is released whatever
  // happens, and a close error takes precedence over a write fault.
  bool written = stream->writeLength == 0 || WriteOut(stream);
  uint16_t status = DosCloseFile(stream->handle);
  *stream = DosStream{};
  if (status == kDosOk && !written) status = kDosWriteFault;
  return status;
}

char* DosStreamGets(char* buffer, int size, DosStream* stream) {
  if (stream == nullptr || !stream->used || !stream->canRead || size <= 0) return nullptr;
  int length = 0;
  while (length < size - 1) {
    int c = GetCharacter(stream);
    if (c < 0) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  if (stream->error || length == 0) return nullptr;
  return buffer;
}

// Text conversion applies here too: the four bytes "a", CR, LF, "b" give a count of 3.
size_t DosStreamRead(void* buffer, size_t size, DosStream* stream) {
  if (stream == nullptr || !stream->used || !stream->canRead) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  size_t count = 0;
  while (count < size) {
    int c = GetCharacter(stream);
    if (c < 0) break;
    bytes[count++] = static_cast<uint8_t>(c);
  }
  return count;
}

size_t DosStreamWrite(const void* buffer, size_t size, DosStream* stream) {
  if (stream == nullptr || !stream->used || !PrepareWrite(stream)) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  for (size_t i = 0; i < size; ++i) {
    // The count returned is of source bytes: "a", LF, "b" puts four bytes in the buffer but
    // returns 3.
    if (stream->text && bytes[i] == '\n' && !PutByte(stream, '\r')) return i;
    if (!PutByte(stream, bytes[i])) return i;
  }
  return size;
}

bool DosStreamPuts(const char* text, DosStream* stream) {
  size_t length = std::strlen(text);
  return DosStreamWrite(text, length, stream) == length;
}

int32_t DosStreamTell(DosStream* stream) {
  if (stream == nullptr || !stream->used) return -1;
  uint32_t position = 0;
  if (DosSeekFile(stream->handle, 0, kDosSeekFromCurrent, &position) != kDosOk) return -1;
  // With the handle at 512 and 412 bytes unread, the position is 100; with nothing unread and 5
  // bytes pending, it is 517.
  int64_t logical = static_cast<int64_t>(position) - static_cast<int64_t>(stream->readEnd - stream->readPosition) +
                    static_cast<int64_t>(stream->writeLength);
  // Pending appended bytes will land at the end of the file, wherever the handle is. With an end
  // of 1000 and 20 pending, the answer is 1020. The second seek puts the handle back.
  if (stream->append && stream->writeLength > 0) {
    uint32_t end = 0;
    DosSeekFile(stream->handle, 0, kDosSeekFromEnd, &end);
    DosSeekFile(stream->handle, static_cast<int32_t>(position), kDosSeekFromStart, &position);
    logical = static_cast<int64_t>(end) + static_cast<int64_t>(stream->writeLength);
  }
  if (logical < 0 || logical > INT32_MAX) return -1;
  return static_cast<int32_t>(logical);
}

int DosStreamSeek(DosStream* stream, int32_t offset, int origin) {
  if (stream == nullptr || !stream->used || origin < 0 || origin > 2) return -1;
  int64_t target = offset;
  if (origin == 1) {
    // A relative seek is resolved before the buffers are emptied, because the logical position
    // depends on the unread count. It then continues as a seek from the start.
    int32_t here = DosStreamTell(stream);
    if (here < 0) return -1;
    target += here;
  }
  if (stream->writeLength > 0 && !WriteOut(stream)) return -1;
  stream->readPosition = stream->readEnd = 0;
  uint32_t position = 0;
  uint8_t from = origin == 2 ? kDosSeekFromEnd : kDosSeekFromStart;
  if (target < INT32_MIN || target > INT32_MAX ||
      DosSeekFile(stream->handle, static_cast<int32_t>(target), from, &position) != kDosOk) {
    return -1;
  }
  stream->eof = false;
  return 0;
}

// Becomes true only once a read has met the end, not when the last byte is taken.
bool DosStreamEof(const DosStream* stream) { return stream != nullptr && stream->eof; }
bool DosStreamError(const DosStream* stream) { return stream != nullptr && stream->error; }

bool DosStreamFlush(DosStream* stream) {
  if (stream == nullptr || !stream->used) return false;
  return stream->writeLength == 0 || WriteOut(stream);
}

// While a buffer holds data, the handle's own file position differs from the stream's.
uint16_t DosStreamHandle(const DosStream* stream) { return stream != nullptr ? stream->handle : 0; }

// Leaves the streams open; a failed write shows only in that stream's error flag.
void DosStreamFlushAll() {
  for (DosStream& stream : streams) {
    if (stream.used && stream.writeLength > 0) WriteOut(&stream);
  }
}
