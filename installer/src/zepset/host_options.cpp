// zepset's host options.
#include "installer/src/zepset/host_options.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/drive_letter.h"
#include "pc/dos/drives.h"

namespace {
// Turns the command line into a HostOptions record, then sets up the DOS drives, version and
// current directory from it. ParseHostOptions runs first and checks only the form of each value,
// touching no drive. ApplyHostOptions does the mapping afterwards, so an unmapped drive or a
// missing directory is refused there. Both return false with one line of text in `error`.
// PackageDirectory supplies the directory for A: when no option names that drive.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// stat follows symbolic links, so a link to a directory counts; a path that cannot be examined
// gives false.
bool IsDirectory(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "--name value" or "--name=value"; advances `i` past what it used.
bool TakeValue(int argc, char** argv, int* i, const char* name, std::string* value, std::string* error) {
  const char* arg = argv[*i];
  size_t length = std::strlen(name);
  // Relies on Named having matched first, so this character is either "=" or the terminating zero.
  // For "--cwd=C:\" the name is 5 long, arg[5] is "=" and the value starts at arg[6]. An empty
  // value is returned as a success, which leaves its form to the caller's check.
  if (arg[length] == '=') {
    *value = arg + length + 1;
    return true;
  }
  // The next argument is taken whatever it looks like, even when it starts with "--".
  if (*i + 1 >= argc) {
    *error = std::string(name) + " needs a value";
    return false;
  }
  *value = argv[++*i];
  return true;
}

// The character after the name must end the argument or be "=", so "--drives" is not taken for
// "--drive". Reading arg[length] stays inside the string because strncmp has already matched that
// many characters.
bool Named(const char* arg, const char* name) {
  size_t length = std::strlen(name);
  return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

bool DrivePathForm(const std::string& path) { return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':'; }
}  // namespace

const char* HostUsage() {
  return "usage: zepset [--drive L=DIR ...] [--program DOSPATH] [--cwd DOSPATH] [--dos-version X.Y]\n"
         "              [--dry-run] [--yes | --answers FILE]\n"
         "\n"
         "Runs the installer of the MO disk tools in a DOS of its own, line by line on standard\n"
         "input and output. Before it asks whether to update CONFIG.SYS and AUTOEXEC.BAT it\n"
         "lists the lines each would gain or lose (- old line, + new line, with its number).\n"
         "An upgrade offers the driver options of the CONFIG.SYS line in use as the defaults.\n"
         "\n"
         "  --drive L=DIR       DOS drive L: is the host directory DIR (which must exist). Without\n"
         "                      a mapping for A:, A: is the installer's package directory.\n"
         "  --program DOSPATH   the program's own path as DOS hands it over (default A:\\ZEPSET.EXE);\n"
         "                      the message file is that path cut at its first \".\" plus \".MSG\".\n"
         "  --cwd DOSPATH       the current drive and directory at start (default C:\\ when C: is\n"
         "                      mapped, else the program's drive root).\n"
         "  --dos-version X.Y   the DOS version the program sees (default 6.22).\n"
         "  --dry-run           asks every question and shows the copies and the changes of the\n"
         "                      system files it would make, but writes nothing on any drive.\n"
         "  --yes               installs once with no typing and ends: every question takes its\n"
         "                      default, a yes/no question without one (the DOS version, install\n"
         "                      and update questions) Y; a question with no default ends it (11).\n"
         "  --answers FILE      reads the answers from FILE, one a line, as if typed (without it\n"
         "                      they come from standard input, a terminal or not).\n"
         "  --help, --version   this text; the installer's version.\n"
         "\n"
         "Exit status: that of the last installation of the run: 0 when it was made (or, with\n"
         "--dry-run, went through), 11 when it was refused or declined before anything was\n"
         "written (DOS version refused, N to the install question), 12 when copying the files\n"
         "failed; 0 when no installation was run. The installer's quit codes 1 to 10 and 99 (no\n"
         "usable message file) for faults of its message file and the system files; 2 for\n"
         "unusable host options too (one line on stderr names the option), while quit code 2\n"
         "says the message file has no driver line; 100 when the answers end while one is\n"
         "awaited.\n";
}

// A repeated option replaces its earlier value, except --drive, which adds a pair each time. On
// false the record keeps whatever was filled in before the faulty option.
bool ParseHostOptions(int argc, char** argv, HostOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    std::string value;
    // Parsing goes on after --help, so a faulty option later in the line still makes the call
    // fail.
    if (std::strcmp(arg, "--help") == 0) {
      options->help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options->showVersion = true;
    } else if (std::strcmp(arg, "--dry-run") == 0) {
      options->dryRun = true;
    } else if (std::strcmp(arg, "--yes") == 0) {
      options->takeDefaults = true;
    } else if (Named(arg, "--answers")) {
      if (!TakeValue(argc, argv, &i, "--answers", &value, error)) return false;
      options->answers = value;
    } else if (Named(arg, "--drive")) {
      if (!TakeValue(argc, argv, &i, "--drive", &value, error)) return false;
      // Three characters are the letter, "=" and at least one of the directory. "c=/tmp" is stored
      // as 'C' and "/tmp"; ApplyHostOptions relies on the upper case when it looks for 'A'.
      if (value.size() < 3 || !IsLetter(value[0]) || value[1] != '=') {
        *error = "--drive " + value + ": expected L=DIR";
        return false;
      }
      options->drives.emplace_back(Upper(value[0]), value.substr(2));
    } else if (Named(arg, "--program")) {
      if (!TakeValue(argc, argv, &i, "--program", &value, error)) return false;
      // DOS hands a program its full path with backslashes: "/" is taken for one, so that
      // the message file and the read-me are found by one rule.
      for (char& c : value) c = c == '/' ? '\\' : c;
      // Checked after the slashes were turned, so "a:/x" passes as "a:\x", the shortest length
      // accepted. "A:X.EXE" is refused because it does not start at the root.
      if (value.size() < 4 || !DrivePathForm(value) || value[2] != '\\') {
        *error = "--program " + value + ": expected a full DOS path such as A:\\ZEPSET.EXE";
        return false;
      }
      // One byte of kPathBufferSize is left for the terminating zero.
      if (value.size() > kPathBufferSize - 1) {
        *error = "--program: a DOS path of at most 577 characters is expected";
        return false;
      }
      options->program = value;
    } else if (Named(arg, "--cwd")) {
      if (!TakeValue(argc, argv, &i, "--cwd", &value, error)) return false;
      // A bare "C:" is accepted too: it selects the drive without changing its directory.
      if (!DrivePathForm(value)) {
        *error = "--cwd " + value + ": expected a DOS path with its drive, such as C:\\";
        return false;
      }
      options->cwd = value;
    } else if (Named(arg, "--dos-version")) {
      if (!TakeValue(argc, argv, &i, "--dos-version", &value, error)) return false;
      if (!DosParseVersion(value.c_str(), &options->version)) {
        *error = "--dos-version " + value + ": expected X.Y, such as 6.22";
        return false;
      }
    } else {
      *error = std::string("unknown option ") + arg;
      return false;
    }
  }
  // Tested after the loop, so the two options clash in either order.
  if (options->takeDefaults && !options->answers.empty()) {
    *error = "--yes and --answers: the answers come from one of them";
    return false;
  }
  return true;
}

namespace {
// The program's own file, with links resolved: /proc/self/exe, else (no /proc, as in a
// chroot) the name the kernel was asked to start, which it hands every program (AT_EXECFN)
// and which is made absolute against the directory the program started in. Empty when
// neither names it.
std::string OwnProgramFile() {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    self[length] = '\0';
    return self;
  }
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started != nullptr && realpath(started, self) != nullptr) return self;
  return "";
}
}  // namespace

std::string PackageDirectory() {
  // The program lies in PREFIX/bin, the package in PREFIX/ZEPSET_PACKAGE_INSTALL_DIR
  // (share/, a folder of the project's name, package/), wherever PREFIX was put. No
  // absolute path is built in: the build tree links BUILD/ZEPSET_PACKAGE_INSTALL_DIR to its
  // sources' package beside BUILD/installer/zepset, so that a program of the build tree
  // finds it the same way, and an installed one never reaches a build tree.
  std::string exe = OwnProgramFile();
  size_t bin = exe.rfind('/');
  if (bin == std::string::npos || bin == 0) return "";
  size_t prefix = exe.rfind('/', bin - 1);
  if (prefix == std::string::npos) return "";
  return exe.substr(0, prefix) + "/" + ZEPSET_PACKAGE_INSTALL_DIR;
}

bool ApplyHostOptions(const HostOptions& options, std::string* error) {
  DosUnmapDrives();
  bool aGiven = false;
  for (const auto& [letter, directory] : options.drives) {
    if (!DosMapDrive(letter, directory.c_str(), error)) return false;
    aGiven = aGiven || letter == 'A';
  }
  if (!aGiven) {
    std::string package = PackageDirectory();
    // Without a package (or a known place for one) A: stays unmapped, and the missing message
    // file ends the run.
    if (IsDirectory(package) && !DosMapDrive('A', package.c_str(), error)) return false;
  }
  DosSetVersion(options.version);

  uint8_t programDrive = DriveNumber(Upper(options.program[0]));
  if (options.cwd.empty()) {
    uint8_t drive = DosDriveMapped(3) ? 3 : programDrive;
    if (DosDriveMapped(drive)) DosSetCurrentDrive(static_cast<uint8_t>(drive - 1));
    return true;
  }
  uint8_t drive = DriveNumber(Upper(options.cwd[0]));
  if (!DosDriveMapped(drive)) {
    *error = "--cwd " + options.cwd + ": drive " + Upper(options.cwd[0]) + ": is not mapped";
    return false;
  }
  if (options.cwd.size() > 2 && DosChangeDirectory(options.cwd.c_str()) != kDosOk) {
    *error = "--cwd " + options.cwd + ": no such directory";
    return false;
  }
  DosSetCurrentDrive(static_cast<uint8_t>(drive - 1));
  return true;
}
