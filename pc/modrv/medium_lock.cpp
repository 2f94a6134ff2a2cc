// flock and an open file description lock, taken together on a unit's file.
#include "pc/modrv/medium_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

namespace {
constexpr int kPatientTries = 20;
constexpr long kPatientPauseNanos = 50 * 1000000L;

std::string InUse(const char* what) { return std::string(what) + " is in use by another program (it is locked)"; }

bool TakeFlock(int fd, int kind, bool patient) {
  for (int attempt = 1;; ++attempt) {
    if (flock(fd, kind | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK || !patient || attempt == kPatientTries) return false;
    timespec pause{0, kPatientPauseNanos};
    nanosleep(&pause, nullptr);
  }
}
}  // namespace

bool ModrvLockMedium(int fd, bool shared, bool patient, const char* what, std::string* why) {
  if (!TakeFlock(fd, shared ? LOCK_SH : LOCK_EX, patient)) {
    *why = errno == EWOULDBLOCK ? InUse(what) : std::string("cannot lock ") + what + ": " + std::strerror(errno);
    return false;
  }
  bool writable = (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  struct flock range {};
  range.l_type = shared || !writable ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of the file, however long it grows
  if (fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
  // A kernel without these locks (before 3.15) has nothing more to ask.
  if (errno == EINVAL) return true;
  *why = errno == EAGAIN || errno == EACCES ? InUse(what)
                                            : std::string("cannot lock ") + what + ": " + std::strerror(errno);
  return false;
}
