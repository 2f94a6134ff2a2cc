// The DOS facts both programs ask for: version, boot drive, date and time of day.
#include "pc/dos/dos_system.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

#include "pc/bios/front_end.h"

namespace {
// Version and boot drive are process-wide settings that the setters store unchecked. Time and date
// each come from their own installed source, or from the host's local clock while that source is
// null. DosParseVersion changes no setting; its result takes effect through DosSetVersion.
DosVersion currentVersion = {6, 22};
uint8_t bootDrive = 3;
DosClockSource clockSource = nullptr;
DosDateSource dateSource = nullptr;

DosTime HostLocalTime() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Microseconds over 10000 give hundredths: 987654 becomes 98.
  return DosTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                 static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(now.tv_usec / 10000)};
}

DosDate HostLocalDate() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return DosDate{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                 static_cast<uint8_t>(local.tm_mday)};
}
}  // namespace

DosVersion DosGetVersion() { return currentVersion; }
void DosSetVersion(DosVersion version) { currentVersion = version; }

bool DosParseVersion(const char* text, DosVersion* version) {
  // strtol would skip leading blanks and take a sign, so a digit is demanded first, here and after
  // the dot.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  long major = std::strtol(text, &end, 10);
  if (errno != 0 || major > 255 || *end != '.') return false;
  const char* minorText = end + 1;
  if (*minorText < '0' || *minorText > '9') return false;
  long minor = std::strtol(minorText, &end, 10);
  // At most two digits keep minor within 0 to 99, so it fits its byte.
  if (errno != 0 || *end != '\0' || end - minorText > 2) return false;
  // DOS reports the minor version as the two digits after the dot: "5.0" is 5.00.
  if (end - minorText == 1 && minorText[0] != '0') {
    // A single digit such as "3.3" means 3.30, as users write it.
    minor *= 10;
  }
  // Stored only after the whole text has passed, so a rejected string leaves *version untouched.
  version->major = static_cast<uint8_t>(major);
  version->minor = static_cast<uint8_t>(minor);
  return true;
}

uint8_t DosGetBootDrive() { return bootDrive; }
void DosSetBootDrive(uint8_t drive) { bootDrive = drive; }

DosTime DosGetTime() {
  // A program that reads the clock in a loop is waiting on something other than the
  // keyboard; the display gets its turn here so that it keeps up.
  BiosFrontEnd().idle();
  return clockSource != nullptr ? clockSource() : HostLocalTime();
}
void DosSetClockSource(DosClockSource source) { clockSource = source; }

DosDate DosGetDate() { return dateSource != nullptr ? dateSource() : HostLocalDate(); }
void DosSetDateSource(DosDateSource source) { dateSource = source; }
