// The curses front end: the page drawn cell by cell, keys read and mapped, the terminal
// given back on every way out.
#include "pc/term/terminal.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

#include "pc/bios/cp437.h"
#include "pc/bios/text_page.h"
#include "pc/term/key_map.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {
// While the program polls, the page is drawn at most this often.
constexpr auto kIdleRepaintInterval = std::chrono::milliseconds(100);
constexpr int kEscDelayMillis = 25;

SCREEN* terminal = nullptr;
bool utf8 = false;
bool brightColours = false;  // 16 colours: bright ones are colours of their own, else bold
uint32_t drawnVersion = 0;
bool drawnOnce = false;
std::chrono::steady_clock::time_point lastRepaint;
short pairOf[256];  // colour pair for (foreground, background) as an attribute's low 7 bits
short nextPair = 1;

// PC colour numbers 0..7 as curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The colour pair for the attribute's colours; pair 0 when the terminal has no more.
short PairFor(uint8_t attribute) {
  uint8_t colours = attribute & 0x7F;  // bit 7 blinks, it is no colour
  if (pairOf[colours] != 0 || !has_colors()) return pairOf[colours];
  if (nextPair >= COLOR_PAIRS) return 0;
  short foreground = kCursesColour[colours & 7];
  if ((colours & 8) != 0 && brightColours) foreground = static_cast<short>(foreground + 8);
  short background = kCursesColour[(colours >> 4) & 7];
  init_pair(nextPair, foreground, background);
  pairOf[colours] = nextPair++;
  return pairOf[colours];
}

attr_t VideoAttributes(uint8_t attribute) {
  attr_t attributes = A_NORMAL;
  if ((attribute & 0x08) != 0 && !brightColours) attributes |= A_BOLD;
  if ((attribute & 0x80) != 0) attributes |= A_BLINK;
  return attributes;
}

// Outside UTF-8 locales: curses line drawing where it has the glyph, else ASCII.
chtype FallbackGlyph(uint8_t character) {
  if (character >= 0x20 && character < 0x7F) return character;
  switch (character) {
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0x07: case 0xF9: case 0xFA: return ACS_BULLET;
    case 0xFE: return ACS_BLOCK;
    case 0x00: case 0xFF: return ' ';
    default: return '?';
  }
}

void DrawCell(int row, int column, const TextCell& cell) {
  short pair = PairFor(cell.attribute);
  attr_t attributes = VideoAttributes(cell.attribute);
  if (utf8) {
    wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), L'\0'};
    cchar_t drawn;
    setcchar(&drawn, glyph, attributes, pair, nullptr);
    mvadd_wch(row, column, &drawn);
  } else {
    mvaddch(row, column, FallbackGlyph(cell.character) | attributes | COLOR_PAIR(pair));
  }
}

bool PageFits() { return LINES >= kPageRows && COLS >= kPageColumns; }

// A terminal made smaller than the page while the program runs: say so instead of a
// page cut off without notice, until it is large enough again.
bool ShowTooSmall() {
  if (PageFits()) return false;
  erase();
  char text[96];
  std::snprintf(text, sizeof text, "The terminal is %dx%d; enlarge it to %dx%d.", COLS, LINES, kPageColumns,
                kPageRows);
  mvaddnstr(0, 0, text, COLS);
  refresh();
  drawnOnce = false;
  lastRepaint = std::chrono::steady_clock::now();
  return true;
}

void Repaint() {
  if (terminal == nullptr) return;
  if (ShowTooSmall()) return;
  if (drawnOnce && drawnVersion == BiosPageVersion()) return;
  const TextPage& page = BiosPage();
  for (int row = 0; row < kPageRows; ++row) {
    for (int column = 0; column < kPageColumns; ++column) DrawCell(row, column, page.cells[row][column]);
  }
  bool cursorShown = BiosCursorVisible(page) && page.cursorRow < kPageRows && page.cursorColumn < kPageColumns;
  if (cursorShown) move(page.cursorRow, page.cursorColumn);
  curs_set(cursorShown ? 1 : 0);
  refresh();
  drawnVersion = BiosPageVersion();
  drawnOnce = true;
  lastRepaint = std::chrono::steady_clock::now();
}

// A key the terminal gives as a BIOS code; 0 for one the PC has no code for.
uint16_t MapKey(int kind, wint_t value) {
  if (kind == KEY_CODE_YES) {
    if (value == KEY_RESIZE) {
      // A changed window size loses what curses drew: draw it all again.
      clearok(stdscr, TRUE);
      drawnOnce = false;
      Repaint();
      return 0;
    }
    return TermFunctionKey(static_cast<int>(value));
  }
  return TermCharacterKey(static_cast<char32_t>(value));
}

bool WaitKey(uint16_t* key) {
  if (terminal == nullptr) return false;
  for (;;) {
    Repaint();
    wint_t value = 0;
    int kind = get_wch(&value);
    if (kind == ERR) {
      // Interrupted by a signal the program survives: wait on. Anything else: the
      // terminal is gone and no key will come.
      if (errno == EINTR) continue;
      return false;
    }
    uint16_t mapped = MapKey(kind, value);
    // A key typed while the notice hides the page answers a question the user cannot see
    // (an Execute that erases a medium): it is dropped.
    if (mapped != 0 && PageFits()) {
      *key = mapped;
      return true;
    }
  }
}

void IdleRepaint() {
  if (std::chrono::steady_clock::now() - lastRepaint >= kIdleRepaintInterval) Repaint();
}

bool PollKey(uint16_t* key) {
  if (terminal == nullptr) return false;
  IdleRepaint();
  nodelay(stdscr, TRUE);
  wint_t value = 0;
  int kind = get_wch(&value);
  nodelay(stdscr, FALSE);
  if (kind == ERR) return false;
  uint16_t mapped = MapKey(kind, value);
  if (mapped == 0 || !PageFits()) return false;  // dropped, as WaitKey drops it
  *key = mapped;
  return true;
}

void Bell() {
  if (terminal != nullptr) beep();
}

void Restore() {
  if (terminal == nullptr) return;
  curs_set(1);
  endwin();
  delscreen(terminal);
  terminal = nullptr;
}

void RestoreOnSignal(int signal) {
  // The terminal goes back to the shell first; then the signal does what it would have.
  TermRestoreOnSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RestoreAtExit() { Restore(); }

constexpr FrontEnd kTerminal{Repaint, WaitKey, PollKey, IdleRepaint, Bell, Restore};

// True, with the message, when the page does not fit.
bool TooSmall(int termColumns, int termRows, std::string* error) {
  if (termRows >= kPageRows && termColumns >= kPageColumns) return false;
  *error = "the terminal is " + std::to_string(termColumns) + "x" + std::to_string(termRows) +
           "; the formatter needs at least 80x25";
  return true;
}
}  // namespace

bool TermCheck(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "no terminal: standard input and output must be a terminal (or use --screen none)";
    return false;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    *error = "no terminal: TERM is not set (or use --screen none)";
    return false;
  }
  // Loading the terminal's description sends nothing to it, and gives the size curses
  // will use (the window size, or LINES and COLUMNS where they are set).
  int status = 0;
  if (setupterm(type, STDOUT_FILENO, &status) != OK) {
    *error = std::string("no usable terminal: the terminal type \"") + type + "\" is unknown";
    return false;
  }
  int termRows = tigetnum(const_cast<char*>("lines"));
  int termColumns = tigetnum(const_cast<char*>("cols"));
  del_curterm(cur_term);
  return !TooSmall(termColumns, termRows, error);
}

bool TermStart(std::string* error) {
  if (!TermCheck(error)) return false;
  const char* type = std::getenv("TERM");
  std::setlocale(LC_ALL, "");
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  terminal = newterm(type, stdout, stdin);
  if (terminal == nullptr) {
    *error = std::string("no usable terminal: the terminal type \"") + type + "\" is unknown";
    return false;
  }
  int termRows = 0;
  int termColumns = 0;
  getmaxyx(stdscr, termRows, termColumns);
  if (TooSmall(termColumns, termRows, error)) {
    // Shrunk since the check: give the terminal back at once.
    endwin();
    delscreen(terminal);
    terminal = nullptr;
    return false;
  }
  cbreak();  // Ctrl-C still interrupts
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(kEscDelayMillis);
  if (has_colors()) {
    start_color();
    brightColours = COLORS >= 16;
  }
  std::memset(pairOf, 0, sizeof pairOf);
  nextPair = 1;
  drawnOnce = false;
  static bool hooked = false;
  if (!hooked) {
    std::atexit(RestoreAtExit);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, RestoreOnSignal);
    hooked = true;
  }
  return true;
}

const FrontEnd* TermFrontEnd() { return &kTerminal; }

void TermRestore() { Restore(); }

void TermRestoreOnSignal() {
  if (terminal != nullptr) endwin();
  terminal = nullptr;
}
