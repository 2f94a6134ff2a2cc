// zepset on Linux: sets up the stand-in DOS from the host options, then runs the installer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "installer/src/lib/answers.h"
#include "installer/src/zepset/host_options.h"
#include "installer/src/zepset/stand_in_notice.h"
#include "installer/src/zepset/zepset_main.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/drive_letter.h"
#include "pc/dos/drives.h"

namespace {
std::string ScratchDirectory;

void RemoveScratch() {
  std::error_code ignored;
  if (!ScratchDirectory.empty()) std::filesystem::remove_all(ScratchDirectory, ignored);
}

// A dry run makes its work files on a drive of its own: a private directory in memory
// (/dev/shm, else the temporary directory), mapped to the last free drive letter and removed
// when the run ends, on every way it ends but a signal.
bool PrepareDryRun(std::string* error) {
  struct stat info{};
  const char* tmp = std::getenv("TMPDIR");
  std::string base = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0
                         ? "/dev/shm"
                         : (tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp");
  std::string pattern = base + "/zepset-dry-run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = "--dry-run: cannot make a scratch directory in " + base + ": " + std::strerror(errno);
    return false;
  }
  ScratchDirectory = pattern;
  std::atexit(RemoveScratch);
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    if (DosDriveMapped(DriveNumber(letter))) continue;
    if (!DosMapDrive(letter, ScratchDirectory.c_str(), error)) return false;
    DryRun = true;
    DryRunWorkDrive[0] = letter;
    DryRunWorkDrive[1] = ':';
    DryRunWorkDrive[2] = '\0';
    return true;
  }
  *error = "--dry-run: every drive letter is mapped; one is needed for the work files";
  return false;
}

// The answers file takes the place of standard input.
bool OpenAnswers(const std::string& name, std::string* error) {
  int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = "--answers " + name + ": " + std::strerror(errno);
    return false;
  }
  // A directory opens, but its first read fails: that would pass for answers that ran out.
  struct stat info{};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    *error = "--answers " + name + ": " + std::strerror(EISDIR);
    return false;
  }
  dup2(fd, STDIN_FILENO);
  close(fd);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zepset: %s (see zepset --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(HostUsage(), stdout);
    return 0;
  }
  if (options.showVersion) {
    std::puts("zepset Version 1.1");
    return 0;
  }
  if (!ApplyHostOptions(options, &error) || (!options.answers.empty() && !OpenAnswers(options.answers, &error)) ||
      (options.dryRun && !PrepareDryRun(&error))) {
    std::fprintf(stderr, "zepset: %s\n", error.c_str());
    return 2;
  }
  NoteStandInPackage(options);
  SetTakeDefaults(options.takeDefaults);
  char* dosArgv[] = {options.program.data(), nullptr};
  int status = ZepsetMain(1, dosArgv);
  DosConsoleFlush();
  return status;
}
