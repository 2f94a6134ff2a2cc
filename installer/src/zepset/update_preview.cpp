// The preview of a system-file update: a shortest edit script between the old and the new
// lines (Myers' difference algorithm), listed change by change.
#include "installer/src/zepset/update_preview.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "installer/src/lib/answers.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/lib/texttype.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/stream.h"

namespace {
constexpr const char* kSection = "UpdatePreview";

// A text with more changes than this is listed as all its old lines out and all its new
// lines in: still true, and the search for a shorter listing stays bounded in time and memory.
constexpr int kMostEdits = 2000;

using Lines = std::vector<std::string>;

struct Edit {
  char op;      // '-' a line of the old text goes, '+' a line of the new text comes, '=' kept
  int oldLine;  // from 0
  int newLine;
};

// One text-mode line, as DOS lines: a CR with more text after it ends a line there, and so
// does a CR that ends the text (`last`: no LF ends this one).
void AddLines(const std::string& line, bool last, Lines* lines) {
  size_t begin = 0;
  for (size_t cr = line.find('\r'); cr != std::string::npos && cr + 1 < line.size(); cr = line.find('\r', begin)) {
    lines->push_back(line.substr(begin, cr - begin));
    begin = cr + 1;
  }
  size_t end = line.size();
  if (last && end > begin && line[end - 1] == '\r') --end;
  lines->push_back(line.substr(begin, end - begin));
}

// The lines as the editing reads them: text mode (a CR before each LF dropped, a Ctrl-Z
// ends the text), every line whole however long. Read as bytes, not as strings: a NUL in a
// line is one of its characters, as the editing copies it, and ends neither it nor the text.
void ReadLines(const char* name, Lines* lines) {
  DosStream* stream = DosStreamOpen(name, "r");
  if (stream == nullptr) Quit(4, name);
  std::string line;
  char piece[kLineBufferSize];
  for (size_t got; (got = DosStreamRead(piece, sizeof piece, stream)) > 0;) {
    for (size_t i = 0; i < got; ++i) {
      if (piece[i] != '\n') {
        line += piece[i];
        continue;
      }
      AddLines(line, false, lines);
      line.clear();
    }
  }
  if (!line.empty()) AddLines(line, true, lines);
  bool failed = DosStreamError(stream);
  DosStreamClose(stream);
  if (failed) Quit(4, name);
}

// Myers' greedy search for the furthest reaching paths, keeping each round's frontier so that
// the path can be walked back. False when it needs more than kMostEdits edits.
bool ShortestEdits(const Lines& a, const Lines& b, std::vector<Edit>* script) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  const int most = n + m < kMostEdits ? n + m : kMostEdits;
  const int offset = most + 1;
  std::vector<int> v(2 * offset + 1, 0);
  std::vector<std::vector<int>> trace;  // round d: v[k] for k from -d-1 to d+1
  int rounds = -1;
  for (int d = 0; d <= most && rounds < 0; ++d) {
    trace.emplace_back(v.begin() + offset - d - 1, v.begin() + offset + d + 2);
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) {
        rounds = d;
        break;
      }
    }
  }
  if (rounds < 0) return false;
  int x = n, y = m;
  for (int d = rounds; d >= 0; --d) {
    const std::vector<int>& before = trace[d];
    auto at = [&](int k) { return before[k + d + 1]; };
    int k = x - y;
    int previousK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
    int previousX = d == 0 ? 0 : at(previousK);
    int previousY = d == 0 ? 0 : previousX - previousK;
    while (x > previousX && y > previousY) {
      --x, --y;
      script->push_back({'=', x, y});
    }
    if (d == 0) break;
    if (x == previousX) {
      script->push_back({'+', x, y - 1});
    } else {
      script->push_back({'-', x - 1, y});
    }
    x = previousX;
    y = previousY;
  }
  std::vector<Edit> forward(script->rbegin(), script->rend());
  *script = forward;
  return true;
}

void EverythingChanged(const Lines& a, const Lines& b, std::vector<Edit>* script) {
  script->clear();
  for (int i = 0; i < static_cast<int>(a.size()); ++i) script->push_back({'-', i, 0});
  for (int j = 0; j < static_cast<int>(b.size()); ++j) script->push_back({'+', 0, j});
}

constexpr size_t kScreenColumns = 80;

// The rows of an 80-column screen that `length` characters take, one at least.
int16_t RowsOf(size_t length) {
  size_t rows = length == 0 ? 1 : (length + kScreenColumns - 1) / kScreenColumns;
  return static_cast<int16_t>(rows < 1000 ? rows : 1000);
}

// One listed line: the sign, the number from 1, two blanks, the text without the CRs that
// end it (a CR left by a line end written twice would carry the cursor back on a screen).
void ListLine(char sign, int number, const std::string& text, PageCount* pages) {
  char head[24];
  int length = std::snprintf(head, sizeof head, "%c%4d  ", sign, number + 1);
  size_t end = text.size();
  while (end > 0 && text[end - 1] == '\r') --end;
  if (pages != nullptr) MakeRoomOnPage(pages, RowsOf(static_cast<size_t>(length) + end));
  DosConsoleWrite(head, static_cast<size_t>(length));
  DosConsoleWrite(text.data(), end);
  DosConsoleWrite("\n", 1);
}
}  // namespace

// The heading and the no-change line take a blank row and their own, in the installer's texts
// and the shipped ones; a message file's other texts are counted as that too.
constexpr int16_t kHeadingRows = 2;

bool PreviewPausesByPages() {
  return DosConsoleOutputIsDevice() && DosConsoleInputIsDevice() && !TakingDefaults();
}

void EndUpdatePreview(PageCount* pages) {
  // The question's rows: a line of its section each, as the shipped one is written.
  int16_t rows = 0;
  ParameterGet("Dummy", ParameterBuffer);
  while (ParameterGet("ConfigUpdateConfirm", ParameterBuffer) != nullptr) ++rows;
  ParameterGet("Dummy", ParameterBuffer);
  MakeRoomOnPage(pages, rows);
}

bool ShowUpdatePreview(const char* systemName, const char* oldTextName, const char* newTextName, PageCount* pages) {
  Lines before, after;
  if (oldTextName != nullptr) ReadLines(oldTextName, &before);
  ReadLines(newTextName, &after);
  std::vector<Edit> script;
  if (!ShortestEdits(before, after, &script)) EverythingChanged(before, after, &script);
  bool changed = false;
  for (const Edit& edit : script) changed = changed || edit.op != '=';
  if (pages != nullptr) MakeRoomOnPage(pages, kHeadingRows);
  if (!changed) {
    MessageDisplayOr("\n%s stays as it is.\n", kSection, "NoChange", TextImage(systemName));
    return false;
  }
  MessageDisplayOr("\nChanges to %s (- old line, + new line, with its number):\n", kSection, "Heading",
                   TextImage(systemName));
  // Each run of changes: its old lines, then its new lines.
  for (size_t i = 0; i < script.size();) {
    if (script[i].op == '=') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < script.size() && script[end].op != '=') ++end;
    for (size_t j = i; j < end; ++j) {
      if (script[j].op == '-') ListLine('-', script[j].oldLine, before[static_cast<size_t>(script[j].oldLine)], pages);
    }
    for (size_t j = i; j < end; ++j) {
      if (script[j].op == '+') ListLine('+', script[j].newLine, after[static_cast<size_t>(script[j].newLine)], pages);
    }
    i = end;
  }
  return true;
}
