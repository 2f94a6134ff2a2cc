// Reading, matching and writing the lines of the system files.
#include "installer/src/zepset/system_lines.h"

#include <cstring>

#include "installer/src/lib/quit.h"
#include "pc/dos/stream.h"

namespace {
constexpr int kPieceLength = 255;  // the most one read takes

// The text a key is looked for in: the tail of the line read so far that a key can still
// span, then the newest piece.
constexpr size_t kWindowSize = kScanKeyLength + 1 + kPieceLength;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Piece {
  char text[kPieceLength];
  size_t length = 0;
  bool ended = false;    // the piece closes its line: a line end follows, or the text ends
  bool lineEnd = false;  // a line end was read after it
};

// Reads at most 255 characters, up to and not including a line end. False when the text
// had ended before anything was read.
bool ReadPiece(DosStream* stream, const char* name, Piece* piece) {
  *piece = Piece{};
  while (piece->length < kPieceLength) {
    char c = 0;
    if (DosStreamRead(&c, 1, stream) != 1) {
      if (DosStreamError(stream)) Quit(4, name);
      piece->ended = true;
      return piece->length > 0;
    }
    if (c == '\n') {
      piece->ended = piece->lineEnd = true;
      return true;
    }
    piece->text[piece->length++] = c;
  }
  return true;
}

bool StandsBeforeName(char c) { return c == '\\' || c == ':' || c == '=' || c == '@' || c == ' ' || c == '\t'; }

bool StandsAfterName(char c, SystemFileKind kind) {
  return c == '/' || c == ' ' || c == '\t' || (kind == kAutoexecBatFile && c == '.');
}

// Marks each key that stands as a name in window[0, length). `lineStart`: the window begins
// with the line's first character. `lineEnds`: the window ends where the line does. A match
// at the window's very start that is not the line's start was judged in the window before,
// whose kept tail held its whole text and the character before it; a match that runs to the
// window's end before the line ends is judged again in the next window, once its following
// character is known.
void MatchKeys(const char* window, size_t length, bool lineStart, bool lineEnds, const ScanKeys& keys,
               SystemFileKind kind, uint32_t* matched) {
  for (int k = 0; k < keys.count; ++k) {
    const char* key = keys.key[k];
    size_t keyLength = std::strlen(key);
    if (keyLength == 0 || keyLength > length || (*matched & (1u << k)) != 0) continue;
    bool cutAtExtension = key[keyLength - 1] == '.';
    for (size_t p = 0; p + keyLength <= length; ++p) {
      if (std::memcmp(window + p, key, keyLength) != 0) continue;
      if (p == 0 ? !lineStart : !StandsBeforeName(window[p - 1])) continue;
      size_t end = p + keyLength;
      if (!cutAtExtension) {
        if (end == length ? !lineEnds : !StandsAfterName(window[end], kind)) continue;
      }
      *matched |= 1u << k;
      break;
    }
  }
}

// A configuration block header: blanks, "[", a name, "]". Keeps the header as written.
void NoteHeader(const char* piece, size_t length, LineScan* scan) {
  size_t open = 0;
  while (open < length && (piece[open] == ' ' || piece[open] == '\t')) ++open;
  if (open == length || piece[open] != '[') return;
  const char* close = static_cast<const char*>(std::memchr(piece + open, ']', length - open));
  if (close == nullptr) return;
  size_t headerLength = static_cast<size_t>(close - (piece + open)) + 1;
  scan->header = true;
  std::memcpy(scan->headerText, piece + open, headerLength);
  scan->headerText[headerLength] = '\0';
  char name[kLineBufferSize];
  size_t nameLength = 0;
  for (size_t i = 1; i + 1 < headerLength; ++i) {
    if (scan->headerText[i] != ' ' && scan->headerText[i] != '\t') name[nameLength++] = Upper(scan->headerText[i]);
  }
  name[nameLength] = '\0';
  scan->commonHeader = std::strcmp(name, "COMMON") == 0;
}

// An AUTOEXEC.BAT line that starts no program though a word in it may bear the program's
// name: a label (":MOCACHE"), or a line whose command (after blanks and an "@") sets the
// search path or a variable (PATH, SET), prints a text (ECHO, also "ECHO.") or jumps to a
// label (GOTO). Replacing or remarking such a line would lose what it does.
bool StartsNoProgram(const char* piece, size_t length) {
  static const char* const kCommands[] = {"PATH", "SET", "ECHO", "GOTO"};
  size_t at = 0;
  while (at < length && (piece[at] == ' ' || piece[at] == '\t' || piece[at] == '@')) ++at;
  if (at < length && piece[at] == ':') return true;
  size_t end = at;
  while (end < length && std::strchr(" \t=;,.", piece[end]) == nullptr) ++end;
  char word[5] = {};
  if (end - at < 3 || end - at > 4) return false;
  for (size_t i = at; i < end; ++i) word[i - at] = Upper(piece[i]);
  for (const char* command : kCommands) {
    if (std::strcmp(word, command) == 0) return true;
  }
  return false;
}

void Write(PassOutput* out, const char* text, size_t length) {
  if (length == 0) return;
  if (DosStreamWrite(text, length, out->stream) != length) Quit(5, out->name);
  out->atLineStart = text[length - 1] == '\n';
}
}  // namespace

int16_t RemImage(const char* String) {
  return std::strncmp(String, "REM", 3) == 0 && (String[3] == ' ' || String[3] == '\t') ? 1 : 0;
}

bool ScanLine(DosStream* stream, const char* name, const ScanKeys& keys, SystemFileKind kind, LineScan* scan) {
  *scan = LineScan{};
  scan->start = DosStreamTell(stream);
  if (scan->start < 0) Quit(4, name);
  char window[kWindowSize];
  size_t held = 0;
  bool lineStart = true;
  bool first = true;
  bool noProgram = false;
  for (;;) {
    Piece piece;
    if (!ReadPiece(stream, name, &piece) && first) return false;
    if (first) {
      char head[5] = {};
      for (size_t i = 0; i < 4 && i < piece.length; ++i) head[i] = Upper(piece.text[i]);
      scan->remLine = RemImage(head) == 1;
      if (kind == kConfigSysFile) NoteHeader(piece.text, piece.length, scan);
      noProgram = kind == kAutoexecBatFile && StartsNoProgram(piece.text, piece.length);
      first = false;
    }
    for (size_t i = 0; i < piece.length; ++i) window[held + i] = Upper(piece.text[i]);
    held += piece.length;
    MatchKeys(window, held, lineStart, piece.ended, keys, kind, &scan->matched);
    if (piece.ended) {
      if (noProgram) scan->matched = 0;
      return true;
    }
    // Keep what a key can still span, and the character before it.
    size_t keep = held < kScanKeyLength + 1 ? held : kScanKeyLength + 1;
    std::memmove(window, window + held - keep, keep);
    lineStart = lineStart && keep == held;
    held = keep;
  }
}

void CopyScannedLine(DosStream* source, const char* sourceName, const LineScan& scan, const char* prefix,
                     PassOutput* out) {
  if (DosStreamSeek(source, scan.start, 0) != 0) Quit(4, sourceName);
  Write(out, prefix, std::strlen(prefix));
  Piece piece;
  do {
    ReadPiece(source, sourceName, &piece);
    Write(out, piece.text, piece.length);
  } while (!piece.ended);
  // The line end only where the line had one: the last line of a file may lack it.
  if (piece.lineEnd) Write(out, "\n", 1);
}

void WriteNewLine(PassOutput* out, const char* line) {
  if (!out->atLineStart) Write(out, "\n", 1);
  Write(out, line, std::strlen(line));
  Write(out, "\n", 1);
}
