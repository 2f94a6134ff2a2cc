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

enum class OutputKind { kUnknown, kBytes, kUtf8Terminal, kOtherTerminal };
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
    if (!isatty(STDOUT_FILENO)) {
      outputKind = OutputKind::kBytes;
    } else {
      outputKind = LocaleIsUtf8() ? OutputKind::kUtf8Terminal : OutputKind::kOtherTerminal;
    }
  }
  return outputKind;
}

bool ActsAsControl(uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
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
  if (raw) RestoreTerminal();
  if (!got) InputEnded();
  uint8_t key = static_cast<uint8_t>(pending[0]);
  pending.erase(0, 1);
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
    } else if (kind == OutputKind::kUtf8Terminal) {
      AppendCp437AsUtf8(byte, &shown);
    } else {
      // A terminal in another character set cannot show the glyph, and a raw control
      // byte from a message file must not reach it as a terminal command.
      shown.push_back('?');
    }
  }
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void DosConsoleWriteText(const char* text) { DosConsoleWrite(text, std::strlen(text)); }

void DosConsoleFlush() {
  if (sink == nullptr) std::fflush(stdout);
}

void DosSetConsoleSink(DosConsoleSink newSink) { sink = newSink; }
