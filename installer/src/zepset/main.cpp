// zepset on Linux: sets up the stand-in DOS from the host options, then runs the installer.
#include <cstdio>
#include <string>

#include "installer/src/zepset/host_options.h"
#include "installer/src/zepset/zepset_main.h"
#include "pc/dos/console.h"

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
  if (!ApplyHostOptions(options, &error)) {
    std::fprintf(stderr, "zepset: %s\n", error.c_str());
    return 2;
  }
  char* dosArgv[] = {options.program.data(), nullptr};
  int status = ZepsetMain(1, dosArgv);
  DosConsoleFlush();
  return status;
}
