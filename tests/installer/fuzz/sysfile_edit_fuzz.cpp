// libFuzzer target: the system-file editing of a whole installation with the shipped package
// and its default answers (--yes), run twice over arbitrary bytes as CONFIG.SYS and
// AUTOEXEC.BAT. The bytes before the first 0x1E are CONFIG.SYS, those after it AUTOEXEC.BAT;
// an empty part is a file that is not there. Checked are properties, not outputs:
// - the second run changes no line of the system files and nothing else in the tree;
// - every line that names neither the driver nor a package program comes out byte for byte
//   and in order, and nothing is added but the package's lines (and, in CONFIG.SYS, the block
//   headers that keep a menu's configurations as they were);
// - the preview lists exactly the lines that differ: each listed line is the line of its
//   number, the texts without them are one, and no shorter listing exists;
// - no line the editing writes is longer than the 255 characters DOS reads of a line.
// Lines are taken as DOS reads them: up to a Ctrl-Z, each LF ends one (a CR before it is not
// part of it), and so does a CR with more text after it or at the end of the text.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "installer/src/lib/answers.h"
#include "installer/src/zepset/zepset_main.h"
#include "pc/dos/console.h"
#include "pc/dos/drives.h"

namespace {
using Lines = std::vector<std::string>;

constexpr size_t kLongestLine = 255;
constexpr char kPartSeparator = '\x1e';

std::string root;  // the host directory of C:
std::string shown;  // the console output of the run in hand

void Capture(const char* bytes, size_t length) { shown.append(bytes, length); }

void SetUpOnce() {
  if (!root.empty()) return;
  // Made in the current directory, which the test script runs in and removes afterwards.
  char pattern[] = "sysfile-fuzz-XXXXXX";
  char* made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  root = std::filesystem::absolute(made).string();
  DosUnmapDrives();
  std::string error;
  if (!DosMapDrive('A', PACKAGE_DIR, &error) || !DosMapDrive('C', root.c_str(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  DosSetConsoleSink(Capture);
  SetTakeDefaults(true);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n--- console ---\n%s\n", what.c_str(), shown.c_str());
  std::abort();
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Lines DosLines(const std::string& bytes);

// The tree as a second run must leave it: every file byte for byte, but the system files as
// the lines DOS reads in them, and their backups not at all. Whether a re-run that changes no
// line leaves the bytes and the backup as they are is judged by the commit, which this target
// does not drive; the lines are what it makes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(entry.path(), root).string();
    if (name == "CONFIG.ZEP" || name == "AUTOEXEC.ZEP") continue;
    std::string what = entry.is_directory() ? "directory" : "file " + Read(entry.path().string());
    if (name == "CONFIG.SYS" || name == "AUTOEXEC.BAT") {
      what = "lines";
      for (const std::string& line : DosLines(Read(entry.path().string()))) what += "\n" + line;
    }
    files[name] = what;
  }
  return files;
}

Lines DosLines(const std::string& bytes) {
  Lines lines;
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  size_t begin = 0;
  while (begin < text.size()) {
    size_t lf = text.find('\n', begin);
    size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(begin, end - begin);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    size_t from = 0;
    for (size_t cr = line.find('\r'); cr != std::string::npos && cr + 1 < line.size(); cr = line.find('\r', from)) {
      lines.push_back(line.substr(from, cr - from));
      from = cr + 1;
    }
    size_t to = line.size();
    if (lf == std::string::npos && to > from && line[to - 1] == '\r') --to;  // a CR that ends the text
    lines.push_back(line.substr(from, to - from));
    begin = end + 1;
  }
  return lines;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool NamesPackage(const std::string& line, bool config) {
  std::string upper = Upper(line);
  if (config) return upper.find("KVMODRV") != std::string::npos;
  return upper.find("MOINFO") != std::string::npos || upper.find("MOCACHE") != std::string::npos;
}

bool IsHeader(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  return at != std::string::npos && line[at] == '[';
}

// The lines that are not the package's come out in order; the only lines added are the
// package's (and CONFIG.SYS's block headers).
void CheckKeptLines(const Lines& before, const Lines& after, bool config, const char* file) {
  auto exempt = [&](const std::string& line) { return NamesPackage(line, config) || (config && IsHeader(line)); };
  Lines kept;
  for (const std::string& line : before) {
    if (!exempt(line)) kept.push_back(line);
  }
  // A REM copy that fills a whole line goes on on the next, behind "REM " again: taken whole.
  Lines joined;
  for (size_t i = 0; i < after.size(); ++i) {
    std::string line = after[i];
    size_t last = i;
    while (line.size() >= kLongestLine && line.compare(0, 4, "REM ") == 0 && last + 1 < after.size() &&
           after[last].size() == kLongestLine && after[last + 1].compare(0, 4, "REM ") == 0) {
      line += after[++last].substr(4);
    }
    if (last > i && exempt(line)) {
      joined.push_back(line);
      i = last;
    } else {
      joined.push_back(after[i]);
    }
  }
  size_t next = 0;
  for (size_t i = 0; i < joined.size(); ++i) {
    if (next < kept.size() && joined[i] == kept[next]) {
      ++next;
    } else if (!exempt(joined[i])) {
      Fail(std::string(file) + ": a line was added or moved: " + joined[i]);
    }
  }
  if (next < kept.size()) Fail(std::string(file) + ": a line was lost: " + kept[next]);
}

std::string WithoutClosingCrs(std::string text) {
  while (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

struct Listed {
  char sign;
  size_t number;
  std::string text;
};

// The lines the preview listed for `file`, after its heading.
std::vector<Listed> PreviewOf(const char* file) {
  std::vector<Listed> listed;
  std::string heading = std::string("Changes to C:\\") + file + " (";
  size_t at = shown.find(heading);
  if (at == std::string::npos) return listed;
  at = shown.find('\n', at) + 1;
  while (at < shown.size() && (shown[at] == '-' || shown[at] == '+')) {
    size_t end = shown.find('\n', at);
    if (end == std::string::npos) Fail(std::string(file) + ": a listed line without its end");
    std::string line = shown.substr(at, end - at);
    size_t digits = line.find_first_not_of(' ', 1);
    size_t gap = line.find("  ", digits);
    if (digits == std::string::npos || gap == std::string::npos) Fail(std::string(file) + ": listed as " + line);
    listed.push_back({line[0], std::stoul(line.substr(digits, gap - digits)), line.substr(gap + 2)});
    at = end + 1;
  }
  return listed;
}

size_t LongestCommon(const Lines& a, const Lines& b) {
  std::vector<size_t> row(b.size() + 1, 0), previous(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    std::swap(row, previous);
    for (size_t j = 1; j <= b.size(); ++j) {
      row[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
    }
  }
  return row[b.size()];
}

void CheckPreview(const Lines& before, const Lines& after, const char* file) {
  std::vector<Listed> listed = PreviewOf(file);
  std::vector<bool> gone(before.size(), false), come(after.size(), false);
  size_t lastGone = 0, lastCome = 0;
  for (const Listed& line : listed) {
    const Lines& text = line.sign == '-' ? before : after;
    size_t& last = line.sign == '-' ? lastGone : lastCome;
    if (line.number == 0 || line.number > text.size() || line.number <= last ||
        WithoutClosingCrs(text[line.number - 1]) != line.text) {
      Fail(std::string(file) + ": listed " + line.sign + std::to_string(line.number) + " " + line.text);
    }
    last = line.number;
    (line.sign == '-' ? gone : come)[line.number - 1] = true;
  }
  Lines restBefore, restAfter;
  for (size_t i = 0; i < before.size(); ++i) {
    if (!gone[i]) restBefore.push_back(before[i]);
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (!come[i]) restAfter.push_back(after[i]);
  }
  if (restBefore != restAfter) Fail(std::string(file) + ": the unlisted lines differ");
  if (before.size() * after.size() <= 4000000 &&
      listed.size() != before.size() + after.size() - 2 * LongestCommon(before, after)) {
    Fail(std::string(file) + ": a shorter listing exists");
  }
  if (listed.empty() && before != after) Fail(std::string(file) + ": changed, nothing listed");
}

void CheckLineLengths(const Lines& before, const Lines& after, const char* file) {
  std::map<std::string, int> old;
  for (const std::string& line : before) ++old[line];
  for (const std::string& line : after) {
    if (old[line]-- > 0) continue;
    if (line.size() > kLongestLine) Fail(std::string(file) + ": a written line of " + std::to_string(line.size()));
  }
}

int Install() {
  shown.clear();
  char program[] = "A:\\ZEPSET.EXE";
  char* argv[] = {program, nullptr};
  return ZepsetMain(1, argv);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t separator = input.find(kPartSeparator);
  std::string parts[2] = {input.substr(0, separator),
                          separator == std::string::npos ? std::string() : input.substr(separator + 1)};
  const char* names[2] = {"CONFIG.SYS", "AUTOEXEC.BAT"};
  for (const auto& entry : std::filesystem::directory_iterator(root)) std::filesystem::remove_all(entry.path());
  for (int i = 0; i < 2; ++i) {
    if (!parts[i].empty()) Write(root + "/" + names[i], parts[i]);
  }
  if (Install() != 0) Fail("the first installation failed");
  for (int i = 0; i < 2; ++i) {
    Lines before = DosLines(parts[i]);
    Lines after = DosLines(Read(root + "/" + names[i]));
    CheckKeptLines(before, after, i == 0, names[i]);
    CheckPreview(before, after, names[i]);
    CheckLineLengths(before, after, names[i]);
  }
  std::map<std::string, std::string> first = Snapshot();
  if (Install() != 0) Fail("the second installation failed");
  if (Snapshot() != first) Fail("the second installation changed the tree");
  return 0;
}
