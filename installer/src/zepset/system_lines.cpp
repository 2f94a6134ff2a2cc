// Reading, matching and writing the lines of the system files.
#include "installer/src/zepset/system_lines.h"

#include <cstring>

#include "installer/src/lib/quit.h"
#include "pc/dos/stream.h"

namespace {
constexpr int kPieceLength = 255;  // the most one read takes
constexpr size_t kWrittenLineLength = 255;  // the longest line DOS reads, line end not counted

// The text a key is looked for in: the tail of the line read so far that a key can still
// span, then the newest piece.
constexpr size_t kWindowSize = kScanKeyLength + 1 + kPieceLength;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Piece {
  char text[kPieceLength];
  size_t length = 0;
  bool ended = false;    // the piece closes its line: a line end follows, or the text ends
  bool lineEnd = false;  // a line end was read after it
  bool crEnd = false;    // a lone CR ended it: more text after it on the same LF line, or none
};

// After a CR that text mode left (no LF follows it in the file): whether it ends its line.
// DOS ends a line at such a CR, so a file with CR line ends holds one DOS line per CR, its
// last one ended by the CR at the end of the text; a CR just before a line end stays in its
// line (CR CR LF, line ends converted twice). The stream stands after the CR again.
bool LoneCrEndsLine(DosStream* stream, const char* name) {
  int32_t after = DosStreamTell(stream);
  if (after < 0) Quit(4, name);
  char next = 0;
  bool ends = DosStreamRead(&next, 1, stream) != 1 || next != '\n';
  if (DosStreamError(stream) || DosStreamSeek(stream, after, 0) != 0) Quit(4, name);
  return ends;
}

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
    if (c == '\r' && LoneCrEndsLine(stream, name)) {
      piece->ended = piece->crEnd = true;
      return true;
    }
    piece->text[piece->length++] = c;
  }
  return true;
}

// A CR stands on both sides as a line end: DOS ends a line there.
bool StandsBeforeName(char c) {
  return c == '\\' || c == ':' || c == '=' || c == '@' || c == ' ' || c == '\t' || c == '\r';
}

bool StandsAfterName(char c, SystemFileKind kind) {
  return c == '/' || c == ' ' || c == '\t' || c == '\r' || (kind == kAutoexecBatFile && c == '.');
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(const char* text, size_t at, size_t length) {
  while (at < length && IsBlank(text[at])) ++at;
  return at;
}

// The first word from `at`, in upper case, cut at the delimiters COMMAND.COM knows (and at
// "."); `word` holds 11 bytes, a longer word is left empty. Returns where it ends.
size_t WordAt(const char* text, size_t at, size_t length, char* word) {
  size_t end = at;
  while (end < length && std::strchr(" \t=;,.\r", text[end]) == nullptr) ++end;
  word[0] = '\0';
  if (end - at <= 10) {
    for (size_t i = at; i < end; ++i) word[i - at] = Upper(text[i]);
    word[end - at] = '\0';
  }
  return end;
}

size_t SkipToken(const char* text, size_t at, size_t length) {
  while (at < length && !IsBlank(text[at])) ++at;
  return at;
}

// What COMMAND.COM carries out itself: such a line starts no program though a word in it
// may bear the program's name (a directory in PATH, a text in ECHO, a label in GOTO).
bool InternalCommand(const char* word) {
  static const char* const kCommands[] = {"PATH", "SET",   "ECHO", "GOTO",   "CD",     "CHDIR", "MD",
                                          "MKDIR", "RD",   "RMDIR", "DEL",   "ERASE",  "COPY",  "TYPE",
                                          "DIR",  "REN",   "RENAME", "PROMPT", "FOR",   "CLS",   "PAUSE"};
  for (const char* command : kCommands) {
    if (std::strcmp(word, command) == 0) return true;
  }
  return false;
}

// How an AUTOEXEC.BAT line begins.
struct BatchForm {
  bool comment = false;
  bool noProgram = false;
  size_t commandStart = 0;  // where the program's name begins
};

// Skips an IF condition after the word IF: NOT, then ERRORLEVEL n, EXIST name or
// text==text. False when it is malformed, which DOS refuses and so runs nothing.
bool SkipCondition(const char* text, size_t length, size_t* at) {
  char word[11];
  size_t p = SkipBlanks(text, *at, length);
  size_t end = WordAt(text, p, length, word);
  if (std::strcmp(word, "NOT") == 0) {
    p = SkipBlanks(text, end, length);
    end = WordAt(text, p, length, word);
  }
  if (std::strcmp(word, "ERRORLEVEL") == 0 || std::strcmp(word, "EXIST") == 0) {
    p = SkipToken(text, SkipBlanks(text, end, length), length);
  } else {
    while (p < length && !IsBlank(text[p]) && !(text[p] == '=' && p + 1 < length && text[p + 1] == '=')) ++p;
    p = SkipBlanks(text, p, length);
    if (p + 1 >= length || text[p] != '=' || text[p + 1] != '=') return false;
    p = SkipToken(text, SkipBlanks(text, p + 2, length), length);
  }
  *at = SkipBlanks(text, p, length);
  return *at < length;
}

BatchForm ReadBatchForm(const char* text, size_t length) {
  BatchForm form;
  size_t at = 0;
  while (at < length && (IsBlank(text[at]) || text[at] == '@')) ++at;
  if (at == length || text[at] == ':') {
    form.noProgram = true;
    return form;
  }
  // Each round passes one prefix; a line holds at most 255 characters, so this ends.
  for (;;) {
    char word[11];
    size_t end = WordAt(text, at, length, word);
    if (std::strcmp(word, "REM") == 0) {
      form.comment = true;
      return form;
    }
    if (InternalCommand(word)) {
      form.noProgram = true;
      return form;
    }
    if (std::strcmp(word, "IF") == 0 && end < length && IsBlank(text[end])) {
      at = end;
      if (!SkipCondition(text, length, &at)) {
        form.noProgram = true;
        return form;
      }
      continue;
    }
    if ((std::strcmp(word, "LH") == 0 || std::strcmp(word, "LOADHIGH") == 0) && end < length && IsBlank(text[end])) {
      at = SkipBlanks(text, end, length);
      while (at < length && text[at] == '/') at = SkipBlanks(text, SkipToken(text, at, length), length);
      if (at == length) {
        form.noProgram = true;
        return form;
      }
      continue;
    }
    form.commandStart = at;
    return form;
  }
}

bool ConfigComment(const char* text, size_t length) {
  size_t at = SkipBlanks(text, 0, length);
  if (at < length && text[at] == ';') return true;
  char word[11];
  WordAt(text, at, length, word);
  return std::strcmp(word, "REM") == 0;
}

// Marks each key that stands as a name in window[0, length). `lineStart`: the window begins
// with the line's first character. `lineEnds`: the window ends where the line does. A match
// at the window's very start that is not the line's start was judged in the window before,
// whose kept tail held its whole text and the character before it; a match that runs to the
// window's end before the line ends is judged again in the next window, once its following
// character is known.
// Matches that begin before line position `from` do not count (an IF condition);
// `offset` is the line position of window[0].
void MatchKeys(const char* window, size_t length, bool lineStart, bool lineEnds, size_t offset, size_t from,
               const ScanKeys& keys, SystemFileKind kind, uint32_t* matched) {
  for (int k = 0; k < keys.count; ++k) {
    const char* key = keys.key[k];
    size_t keyLength = std::strlen(key);
    if (keyLength == 0 || keyLength > length || (*matched & (1u << k)) != 0) continue;
    bool cutAtExtension = key[keyLength - 1] == '.';
    for (size_t p = 0; p + keyLength <= length; ++p) {
      if (offset + p < from || std::memcmp(window + p, key, keyLength) != 0) continue;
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

// A configuration block header: blanks, "[", a name, "]". Keeps the header as written. A name
// holding a NUL is none that a MENUITEM line can give, and the header's text, written again
// to go on with its block after the driver lines, would end at the NUL: such a line is
// taken as an ordinary one.
void NoteHeader(const char* piece, size_t length, LineScan* scan) {
  size_t open = 0;
  while (open < length && (piece[open] == ' ' || piece[open] == '\t')) ++open;
  if (open == length || piece[open] != '[') return;
  const char* close = static_cast<const char*>(std::memchr(piece + open, ']', length - open));
  if (close == nullptr) return;
  size_t headerLength = static_cast<size_t>(close - (piece + open)) + 1;
  if (std::memchr(piece + open, '\0', headerLength) != nullptr) return;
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

void Write(PassOutput* out, const char* text, size_t length) {
  if (length == 0) return;
  if (DosStreamWrite(text, length, out->stream) != length) Quit(5, out->name);
  out->atLineStart = text[length - 1] == '\n';
  out->afterLoneCr = false;
}
}  // namespace

int16_t RemImage(const char* String, SystemFileKind Kind) {
  size_t length = std::strlen(String);
  if (Kind == kConfigSysFile) return ConfigComment(String, length) ? 1 : 0;
  return ReadBatchForm(String, length).comment ? 1 : 0;
}

size_t ConfigKeywordHead(const char* line, size_t length, KeywordFamily* family) {
  *family = kNoFamily;
  const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
  if (equals == nullptr) return 0;
  size_t at = SkipBlanks(line, 0, length);
  if (at < length && line[at] == '?') ++at;
  char word[12] = {};
  size_t end = at;
  while (end < length && end - at < 11 && ((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z'))) {
    word[end - at] = Upper(line[end]);
    ++end;
  }
  // Between the keyword and its "=" DOS reads blanks and switches ("DEVICEHIGH /L:1 ="); a
  // line with anything else there ("DEVICE<C:\X=") is no keyword line, and a line put in its
  // place keeping that text would load nothing.
  size_t equalsAt = static_cast<size_t>(equals - line);
  for (size_t p = end; p < equalsAt; ++p) {
    if (IsBlank(line[p])) continue;
    if (line[p] != '/') return 0;
    while (p + 1 < equalsAt && line[p + 1] > ' ' && line[p + 1] < 0x7F) ++p;
    if (p + 1 < equalsAt && !IsBlank(line[p + 1])) return 0;
  }
  if (std::strcmp(word, "DEVICE") == 0 || std::strcmp(word, "DEVICEHIGH") == 0) *family = kDeviceFamily;
  if (std::strcmp(word, "INSTALL") == 0 || std::strcmp(word, "INSTALLHIGH") == 0) *family = kInstallFamily;
  return SkipBlanks(line, equalsAt + 1, length);
}

bool EchoOffLine(const LineScan& scan) {
  if (!scan.whole) return false;
  size_t at = 0;
  while (at < scan.textLength && (IsBlank(scan.text[at]) || scan.text[at] == '@')) ++at;
  char word[11];
  size_t end = WordAt(scan.text, at, scan.textLength, word);
  if (std::strcmp(word, "ECHO") != 0) return false;
  at = SkipBlanks(scan.text, end, scan.textLength);
  end = WordAt(scan.text, at, scan.textLength, word);
  if (std::strcmp(word, "OFF") != 0) return false;
  while (end < scan.textLength && (IsBlank(scan.text[end]) || scan.text[end] == '\r')) ++end;
  return end == scan.textLength;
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
  size_t offset = 0;  // the line position of window[0]
  size_t from = 0;    // where a key may begin
  for (;;) {
    Piece piece;
    if (!ReadPiece(stream, name, &piece) && first) return false;
    if (first) {
      std::memcpy(scan->text, piece.text, piece.length);
      scan->textLength = piece.length;
      scan->whole = piece.ended;
      if (kind == kConfigSysFile) {
        scan->remLine = ConfigComment(piece.text, piece.length);
        NoteHeader(piece.text, piece.length, scan);
        scan->headLength = ConfigKeywordHead(piece.text, piece.length, &scan->family);
      } else {
        BatchForm form = ReadBatchForm(piece.text, piece.length);
        scan->remLine = form.comment;
        noProgram = form.noProgram;
        from = scan->headLength = form.commandStart;
      }
      // A head is kept as text in a new line; one holding a NUL would cut that line short.
      if (std::memchr(piece.text, '\0', scan->headLength) != nullptr) scan->headLength = 0;
      first = false;
    }
    for (size_t i = 0; i < piece.length; ++i) window[held + i] = Upper(piece.text[i]);
    held += piece.length;
    MatchKeys(window, held, lineStart, piece.ended, offset, from, keys, kind, &scan->matched);
    if (piece.ended) {
      if (noProgram) scan->matched = 0;
      return true;
    }
    // Keep what a key can still span, and the character before it.
    size_t keep = held < kScanKeyLength + 1 ? held : kScanKeyLength + 1;
    std::memmove(window, window + held - keep, keep);
    lineStart = lineStart && keep == held;
    offset += held - keep;
    held = keep;
  }
}

void CopyScannedLine(DosStream* source, const char* sourceName, const LineScan& scan, const char* prefix,
                     PassOutput* out) {
  if (DosStreamSeek(source, scan.start, 0) != 0) Quit(4, sourceName);
  bool afterLoneCr = out->afterLoneCr;
  size_t prefixLength = std::strlen(prefix);
  Write(out, prefix, prefixLength);
  size_t column = prefixLength;  // characters on the line being written
  Piece piece;
  do {
    ReadPiece(source, sourceName, &piece);
    // A line copied behind its prefix (the REM before a program's old line) that would grow
    // past the longest line DOS reads goes on on a further line behind the prefix again:
    // none of its text is lost, and no line written is longer than the user's was.
    for (size_t done = 0; done < piece.length;) {
      if (prefixLength > 0 && column == kWrittenLineLength) {
        Write(out, "\n", 1);
        Write(out, prefix, prefixLength);
        column = prefixLength;
      }
      size_t room = prefixLength > 0 ? kWrittenLineLength - column : piece.length - done;
      size_t count = piece.length - done < room ? piece.length - done : room;
      Write(out, piece.text + done, count);
      done += count;
      column += count;
    }
  } while (!piece.ended);
  // The line end only where the line had one: the last line of a file may lack it. An empty
  // line right after one that a lone CR ended (a line between them taken out) ends with a CR
  // too: its CR LF would make CR CR LF, which reads as one line ending in a CR.
  bool empty = prefixLength == 0 && column == 0;
  if (piece.lineEnd && !(empty && afterLoneCr)) Write(out, "\n", 1);
  if (piece.crEnd || (piece.lineEnd && empty && afterLoneCr)) {
    Write(out, "\r", 1);
    out->atLineStart = true;
    out->afterLoneCr = true;
  }
}

void WriteNewLine(PassOutput* out, const char* line) {
  if (!out->atLineStart) Write(out, "\n", 1);
  Write(out, line, std::strlen(line));
  Write(out, "\n", 1);
}
