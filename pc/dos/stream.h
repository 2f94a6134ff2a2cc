// Buffered file streams over DOS handles, as a DOS C run-time library keeps them: the
// programs read their message file, read-me and system files through these.
//
// Text mode (the default): reading drops a CR that stands before an LF and stops at a
// Ctrl-Z (0x1A) as at the end of the file; writing turns each LF into CR LF. Positions are
// byte offsets in the file, so a position taken after a line leads back to the next line.
// Binary mode ("b" in the mode) moves bytes unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

struct DosStream;

// `mode` as for fopen: "r", "w", "a", each optionally with "+" and "b" or "t".
// Null on failure; *error (when given) receives the DOS error code.
DosStream* DosStreamOpen(const char* path, const char* mode, uint16_t* error = nullptr);

// Writes out what is buffered and closes. 0, or a DOS error code.
uint16_t DosStreamClose(DosStream* stream);

// As fgets: reads up to size - 1 characters, stopping after an LF, and terminates the text.
// Null when nothing could be read (end of file or a read error).
char* DosStreamGets(char* buffer, int size, DosStream* stream);

// As fread / fwrite: the count of bytes moved (before text conversion on writing).
size_t DosStreamRead(void* buffer, size_t size, DosStream* stream);
size_t DosStreamWrite(const void* buffer, size_t size, DosStream* stream);
bool DosStreamPuts(const char* text, DosStream* stream);

// As ftell / fseek with SEEK_SET, SEEK_CUR or SEEK_END (0, 1, 2). -1 / non-zero on failure.
int32_t DosStreamTell(DosStream* stream);
int DosStreamSeek(DosStream* stream, int32_t offset, int origin);

bool DosStreamEof(const DosStream* stream);
bool DosStreamError(const DosStream* stream);
bool DosStreamFlush(DosStream* stream);

// The DOS handle under the stream, for the calls that work on handles (file time).
uint16_t DosStreamHandle(const DosStream* stream);

// Writes out every open stream; the run-time library does this when the program ends.
void DosStreamFlushAll();
