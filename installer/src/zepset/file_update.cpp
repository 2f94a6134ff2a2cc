// Edit by key and the pass chain over the work files.
#include "installer/src/zepset/file_update.h"

#include <cstring>

#include "installer/src/lib/ffcopy.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/stream.h"

PassChain EditChain;

namespace {
constexpr size_t kLongestLine = 255;
char BaseNameBuffer[kEditKeySize];

ScanKeys OneKey(const char* key) {
  ScanKeys keys;
  keys.key[0] = key;
  keys.count = 1;
  return keys;
}

void CloseOutput(PassOutput* out) {
  if (DosStreamClose(out->stream) != 0) Quit(5, out->name);
  out->stream = nullptr;
}

// A pass that copies its source unchanged, for a chain that had nothing to edit.
void CopyPass() {
  DosStream* source = nullptr;
  const char* sourceName = nullptr;
  PassOutput out;
  OpenPass(&source, &sourceName, &out);
  LineScan scan;
  while (ScanLine(source, sourceName, ScanKeys{}, kAutoexecBatFile, &scan)) {
    CopyScannedLine(source, sourceName, scan, "", &out);
  }
  ClosePass(source, &out);
}
}  // namespace

int16_t NotFoundUpdateKey(DosStream* SearchFilePointer, const char* SearchFileName, const char* SearchKey,
                          SystemFileKind Kind) {
  ScanKeys keys = OneKey(SearchKey);
  LineScan scan;
  int16_t notFound = 1;
  while (notFound == 1 && ScanLine(SearchFilePointer, SearchFileName, keys, Kind, &scan)) {
    if (scan.matched != 0 && !scan.remLine) notFound = 0;
  }
  if (DosStreamSeek(SearchFilePointer, 0, 0) != 0) Quit(4, SearchFileName);
  return notFound;
}

void FileUpdate(DosStream* Dst, const char* DstFileName, DosStream* Src, const char* SrcFileName,
                const char* UpdateKeyImage, const char* UpdateImage, UpdateType Type, InsertType Where,
                SystemFileKind Kind) {
  PassOutput out;
  out.stream = Dst;
  out.name = DstFileName;
  int16_t notFound = NotFoundUpdateKey(Src, SrcFileName, UpdateKeyImage, Kind);
  bool insertFirst = notFound == 1 && Where == kInsertFirst;
  ScanKeys keys = OneKey(UpdateKeyImage);
  LineScan scan;
  bool inNamedBlock = false;  // the lines read so far end inside a block other than [COMMON]
  bool firstLine = true;
  char inPlace[kLineBufferSize];
  while (ScanLine(Src, SrcFileName, keys, Kind, &scan)) {
    // A command put first goes after an ECHO OFF that opens the file, or DOS would echo it.
    if (insertFirst && !(firstLine && Kind == kAutoexecBatFile && EchoOffLine(scan))) {
      WriteNewLine(&out, UpdateImage);
      insertFirst = false;
    }
    firstLine = false;
    if (scan.header) inNamedBlock = !scan.commonHeader;
    if (scan.matched == 0 || scan.remLine) {
      CopyScannedLine(Src, SrcFileName, scan, "", &out);
      continue;
    }
    LineInPlaceOf(scan, UpdateImage, Kind, inPlace);
    if (Type == kUpdateReplace) {
      WriteNewLine(&out, inPlace);
    } else if (LineIs(scan, inPlace)) {
      // Already the new line, from an earlier installation: remarking it again would add one
      // more REM copy with every run.
      CopyScannedLine(Src, SrcFileName, scan, "", &out);
    } else {
      CopyScannedLine(Src, SrcFileName, scan, "REM ", &out);
      WriteNewLine(&out, inPlace);
    }
  }
  if (insertFirst) WriteNewLine(&out, UpdateImage);
  if (notFound == 1 && Where == kInsertLast) {
    if (inNamedBlock) WriteNewLine(&out, "[COMMON]");
    WriteNewLine(&out, UpdateImage);
  }
}

// A line that would grow past 255 characters with the old head stays as the message file
// gives it.
void LineInPlaceOf(const LineScan& scan, const char* newLine, SystemFileKind kind, char* out) {
  std::strcpy(out, newLine);
  size_t length = std::strlen(newLine);
  size_t newHead = 0;
  if (kind == kConfigSysFile) {
    KeywordFamily family = kNoFamily;
    newHead = ConfigKeywordHead(newLine, length, &family);
    if (family == kNoFamily || family != scan.family) return;
  }
  if (scan.headLength == 0 || scan.headLength > scan.textLength) return;
  if (scan.headLength + length - newHead > kLongestLine) return;
  std::memcpy(out, scan.text, scan.headLength);
  std::strcpy(out + scan.headLength, newLine + newHead);
}

bool LineIs(const LineScan& scan, const char* line) {
  return scan.whole && scan.textLength == std::strlen(line) && std::memcmp(scan.text, line, scan.textLength) == 0;
}

void SwapPointer(char** P1, char** P2) {
  char* kept = *P1;
  *P1 = *P2;
  *P2 = kept;
}

char* SplitFileBaseName(const char* String) {
  const char* value = SplitRValue(kSplitValueOnly, 0, String);
  if (value == nullptr || std::strlen(value) > kEditKeySize - 2) return nullptr;
  std::strcpy(BaseNameBuffer, value);
  char* period = std::strchr(BaseNameBuffer, '.');
  if (period != nullptr) *period = '\0';
  return ConvertUpper(BaseNameBuffer);
}

void BeginPassChain(DosStream* SystemFilePointer) {
  EditChain = PassChain{};
  EditChain.systemFile = SystemFilePointer;
  EditChain.readName = WorkFile2Name;
  EditChain.writeName = WorkFile1Name;
}

void OpenPass(DosStream** source, const char** sourceName, PassOutput* out) {
  if (EditChain.passes == 0) {
    *source = EditChain.systemFile;
    *sourceName = SystemFileName;
  } else {
    *source = DosStreamOpen(EditChain.readName, "r");
    *sourceName = EditChain.readName;
    if (*source == nullptr) Quit(4, EditChain.readName);
  }
  *out = PassOutput{};
  out->stream = DosStreamOpen(EditChain.writeName, "w");
  out->name = EditChain.writeName;
  if (out->stream == nullptr) Quit(7, nullptr);
}

void ClosePass(DosStream* source, PassOutput* out) {
  DosStreamClose(source);
  if (EditChain.passes == 0) EditChain.systemFileClosed = true;
  CloseOutput(out);
  ++EditChain.passes;
  SwapPointer(&EditChain.readName, &EditChain.writeName);
}

void FinishPassChain() {
  if (EditChain.passes == 0) CopyPass();
  // After the last swap readName is the file the last pass wrote.
  if (EditChain.readName == WorkFile2Name && FFCopy(WorkFile1Name, WorkFile2Name) != kFFCopyDone) {
    Quit(5, WorkFile1Name);
  }
}
