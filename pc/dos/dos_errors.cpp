// Host errno values turned into the DOS error codes a DOS program expects.
#include "pc/dos/dos_errors.h"

#include <cerrno>

// Many host errors fold into one DOS code, and any value not listed, 0 included, becomes
// kDosGeneralFailure, so a caller should ask only after a failure.
uint16_t DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return kDosAccessDenied;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case ENOMEM:
      return kDosInsufficientMemory;
    case EBADF:
      return kDosInvalidHandle;
    // A full disk, an oversized file and a used-up quota all become 29.
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDosWriteFault;
    case EIO:
      return kDosReadFault;
    default:
      return kDosGeneralFailure;
  }
}
