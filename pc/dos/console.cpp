// Standard input and output as the DOS console.
#include "pc/dos/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/bios/cp437.h"

namespace {
std::string pending;  // bytes read from standard input and not yet taken
DosConsoleSink sink = nullptr;

// Where the locale is UTF-8, terminals, pipes and files alike get the code page's glyphs as
// UTF-8; elsewhere pipes and files get the bytes, and terminals only what they can show.
enum class OutputKind { kUnknown, kBytes, kUtf8, kOtherTerminal };
OutputKind outputKind = OutputKind::kUnknown;

termios savedTerminal{};
volatile sig_atomic_t terminalIsRaw = 0;

bool LocaleIsUtf8() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text(value);
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
  }
  return false;
}

OutputKind CurrentOutputKind() {
  if (outputKind == OutputKind::kUnknown) {
    if (LocaleIsUtf8()) {
      outputKind = OutputKind::kUtf8;
    } else {
      outputKind = isatty(STDOUT_FILENO) ? OutputKind::kOtherTerminal : OutputKind::kBytes;
    }
  }
  return outputKind;
}

bool ActsAsControl(uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
}

// Typed text in a UTF-8 locale: how many bytes the character at `lead` takes (1 for a byte
// that begins no sequence, which then passes as it is).
size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The code page 437 byte for the character at the start of `text` and the count of bytes it
// took: a character of the code page becomes its byte, another one "?", and bytes that are
// no UTF-8 character pass one by one unchanged (they may well be code page 437 already).
uint8_t TakeTypedCharacter(const std::string& text, size_t at, size_t* taken) {
  uint8_t lead = static_cast<uint8_t>(text[at]);
  size_t length = SequenceLength(lead);
  *taken = 1;
  if (length == 1 || at + length > text.size()) return lead;
  char32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    uint8_t byte = static_cast<uint8_t>(text[at + i]);
    if (!IsContinuation(byte)) return lead;
    code = (code << 6) | (byte & 0x3F);
  }
  *taken = length;
  int character = UnicodeToCp437(code);
  return character < 0 ? '?' : static_cast<uint8_t>(character);
}

bool InputIsUtf8() {
  static const bool utf8 = LocaleIsUtf8();
  return utf8;
}

std::string TypedToCp437(const std::string& typed) {
  if (!InputIsUtf8()) return typed;
  std::string line;
  for (size_t at = 0; at < typed.size();) {
    size_t taken = 1;
    line.push_back(static_cast<char>(TakeTypedCharacter(typed, at, &taken)));
    at += taken;
  }
  return line;
}

[[noreturn]] void InputEnded() {
  DosConsoleFlush();
  std::fputs("zepset: standard input ended while an answer was awaited\n", stderr);
  std::exit(kDosConsoleInputEndedStatus);
}

// Reads what standard input has into `pending`; false at its end.
bool ReadMore() {
  char chunk[256];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got > 0) {
      pending.append(chunk, static_cast<size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

void RestoreTerminal() {
  if (terminalIsRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalIsRaw = 0;
  }
}

// A signal that ends the program while a key is awaited must not leave the terminal raw.
void RestoreAndReraise(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

bool EnterRawMode() {
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return false;
  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    handlersInstalled = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, RestoreAndReraise);
  }
  termios raw = savedTerminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminalIsRaw = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    terminalIsRaw = 0;
    return false;
  }
  return true;
}
}  // namespace

size_t DosReadConsoleLine(char* buffer, size_t size) {
  DosConsoleFlush();
  size_t end;
  while ((end = pending.find('\n')) == std::string::npos) {
    if (!ReadMore()) {
      if (pending.empty()) InputEnded();
      end = pending.size();  // a last line without its line end still counts
      break;
    }
  }
  std::string line = pending.substr(0, end);
  pending.erase(0, end < pending.size() ? end + 1 : end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = TypedToCp437(line);
  if (size > 0) {
    size_t kept = line.size() < size - 1 ? line.size() : size - 1;
    std::memcpy(buffer, line.data(), kept);
    buffer[kept] = '\0';
  }
  return line.size();
}

uint8_t DosReadKeyNoEcho() {
  DosConsoleFlush();
  bool raw = isatty(STDIN_FILENO) && EnterRawMode();
  bool got = !pending.empty() || ReadMore();
  // A character typed as several UTF-8 bytes is one key: wait for the rest of it.
  if (got && InputIsUtf8()) {
    size_t length = SequenceLength(static_cast<uint8_t>(pending[0]));
    while (pending.size() < length && ReadMore()) {
    }
  }
  if (raw) RestoreTerminal();
  if (!got) InputEnded();
  size_t taken = 1;
  uint8_t key = InputIsUtf8() ? TakeTypedCharacter(pending, 0, &taken) : static_cast<uint8_t>(pending[0]);
  pending.erase(0, taken);
  return key;
}

bool DosKeyWaiting() {
  if (!isatty(STDIN_FILENO)) return false;
  if (!pending.empty()) return true;
  bool raw = EnterRawMode();
  pollfd input{STDIN_FILENO, POLLIN, 0};
  bool waiting = poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
  if (raw) RestoreTerminal();
  return waiting;
}

void DosConsoleWrite(const char* bytes, size_t length) {
  if (sink != nullptr) {
    sink(bytes, length);
    return;
  }
  OutputKind kind = CurrentOutputKind();
  if (kind == OutputKind::kBytes) {
    std::fwrite(bytes, 1, length, stdout);
    return;
  }
  std::string shown;
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    bool plain = (byte >= 0x20 && byte < 0x7F) || ActsAsControl(byte);
    if (plain) {
      shown.push_back(static_cast<char>(byte));
    } else if (kind == OutputKind::kUtf8) {
      AppendCp437AsUtf8(byte, &shown);
    } else {
      // A terminal in another character set cannot show the glyph, and a raw control
      // byte from a message file must not reach it as a terminal command.
      shown.push_back('?');
    }
  }
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void DosHostNote(const char* text) {
  DosConsoleFlush();
  std::fprintf(stderr, "%s\n", text);
}

void DosConsoleWriteText(const char* text) { DosConsoleWrite(text, std::strlen(text)); }

void DosConsoleFlush() {
  if (sink == nullptr) std::fflush(stdout);
}

DosConsoleSink DosSetConsoleSink(DosConsoleSink newSink) {
  DosConsoleSink old = sink;
  sink = newSink;
  return old;
}

bool DosConsoleOutputIsDevice() { return sink == nullptr && isatty(STDOUT_FILENO); }

bool DosConsoleInputIsDevice() { return isatty(STDIN_FILENO) != 0; }
