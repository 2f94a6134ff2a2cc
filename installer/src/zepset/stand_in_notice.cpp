// The note at zepset's start about the stand-in package and a real DOS tree.
#include "installer/src/zepset/stand_in_notice.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "pc/dos/console.h"

namespace {
std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for a negative char, which a file name
  // byte above 127 can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The stand-in files name themselves so on their first line; a real driver begins with its
// binary header.
bool IsStandInFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string first;
  std::getline(in, first);
  return first.find("STAND-IN FILE") != std::string::npos;
}
}  // namespace

bool HoldsStandInPackage(const std::string& directory) {
  std::error_code error;
  // With the error code passed in, a directory that cannot be opened gives an empty loop and the
  // answer false instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (!entry.is_regular_file(error)) continue;
    // The extension is tested first, so only .SYS files are opened; "driver.sys" passes as ".SYS".
    if (Upper(entry.path().extension().string()) == ".SYS" && IsStandInFile(entry.path())) return true;
  }
  return false;
}

std::string RealSystemSign(const std::string& directory) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    std::string name = Upper(entry.path().filename().string());
    // Directory order is unspecified, so with several of these names present any one of them may
    // be returned.
    if (name == "IO.SYS" || name == "MSDOS.SYS" || name == "COMMAND.COM") return name;
  }
  return "";
}

void NoteStandInPackage(const HostOptions& options) {
  // The default package directory holds unless the options map A: themselves; the loop must settle
  // this before the package is examined.
  std::string package = PackageDirectory();
  for (const auto& [letter, directory] : options.drives) {
    if (letter == 'A') package = directory;
  }
  if (!HoldsStandInPackage(package)) return;
  for (const auto& [letter, directory] : options.drives) {
    if (letter == 'A') continue;
    std::string sign = RealSystemSign(directory);
    if (sign.empty()) continue;
    DosHostNote((std::string("zepset: ") + letter + ": holds " + sign +
                 " as a real DOS system does, but A: is the shipped stand-in package, whose driver and "
                 "programs are text files: installed there, CONFIG.SYS loads a text file as the MO driver "
                 "at the next boot (give --drive A=DIR with the real package)")
                    .c_str());
    // One note is enough: the first matching drive in the order of the options is named and later
    // ones are not looked at.
    return;
  }
}
