// File handles, attributes, deletion and directories over host directories.
#include "pc/dos/files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/file_time.h"
#include "pc/dos/listings.h"

namespace {
constexpr const char* kAttributeName = "user.dos.attrib";
constexpr uint16_t kKeptInExtendedAttribute = kDosAttributeHidden | kDosAttributeSystem | kDosAttributeArchive;

// Handles 0 to 4 belong to the standard devices, as in DOS; files get 5 and up.
constexpr uint16_t kFirstFileHandle = 5;
constexpr size_t kHandleCount = 60;

struct OpenFile {
  bool used = false;
  int fd = -1;
  uint8_t access = kDosOpenRead;
  bool written = false;
  bool timeSet = false;
  DosDateTime words{};
  std::string host;
};

std::vector<OpenFile> handles(kHandleCount);

OpenFile* FindHandle(uint16_t handle) {
  if (handle < kFirstFileHandle || static_cast<size_t>(handle - kFirstFileHandle) >= kHandleCount) return nullptr;
  OpenFile& file = handles[handle - kFirstFileHandle];
  return file.used ? &file : nullptr;
}

// The fault setting PC_DOS_CUT_BEFORE_CHANGE (files.h): called before each call that changes
// a disk.
void BeforeChange() {
  static const long cutAt = [] {
    const char* setting = std::getenv("PC_DOS_CUT_BEFORE_CHANGE");
    return setting != nullptr ? std::strtol(setting, nullptr, 10) : 0L;
  }();
  static long changes = 0;
  if (cutAt > 0 && ++changes == cutAt) kill(getpid(), SIGKILL);
}

bool ReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

// A DOS disk holds files and directories only. A host pipe, socket or device in a mapped
// directory is no file: opening a pipe would wait for a writer forever, and a device such
// as /dev/zero never ends. Such entries are refused with access denied. On a plain file
// the descriptor goes back to ordinary blocking reads and writes.
bool IsPlainFile(int fd) {
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

uint16_t StoredAttributes(const std::string& host) {
  uint8_t value = 0;
  if (getxattr(host.c_str(), kAttributeName, &value, 1) != 1) return 0;
  return value & kKeptInExtendedAttribute;
}

// Where the file system keeps no extended attributes the bits are simply not kept.
void StoreAttributes(const std::string& host, uint16_t attributes) {
  uint8_t value = static_cast<uint8_t>(attributes & kKeptInExtendedAttribute);
  setxattr(host.c_str(), kAttributeName, &value, 1, 0);
}

// The host calls that change a directory's entries, each told to the kept listings; errno
// stays the call's own.
template <typename Call>
int ChangingEntry(const std::string& path, Call call) {
  DosListingChange change = DosListingBeforeChange(path);
  int result = call();
  int error = errno;
  DosListingAfterChange(change);
  errno = error;
  return result;
}

uint16_t AllocateHandle(int fd, uint8_t access, const std::string& host, uint16_t* handle) {
  for (size_t i = 0; i < kHandleCount; ++i) {
    if (!handles[i].used) {
      handles[i] = OpenFile{true, fd, access, false, false, {}, host};
      *handle = static_cast<uint16_t>(kFirstFileHandle + i);
      return kDosOk;
    }
  }
  close(fd);
  return kDosTooManyOpenFiles;
}

uint16_t ApplyTime(const OpenFile& file) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = HostTimeFromDosDateTime(file.words);
  times[1].tv_nsec = 0;
  if (futimens(file.fd, times) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

// Sets a file's length as a write of no bytes does. DOS gives a file that it lengthens the
// clusters for the new length; the host file likewise gets its blocks (fallocate), which also
// spares the writes that fill them the host's block reservation page by page, a good part of
// the cost of writing a new file. Where the blocks cannot be had (a full disk, a file system
// without fallocate) the file is lengthened without them, as the host's ftruncate does; the
// result is the same length and the same zeros, and a full disk shows in the short counts of
// the writes that fill it. 0 or -1 with errno.
int SetLength(int fd, off_t length) {
  struct stat info{};
  if (fstat(fd, &info) != 0) return -1;
  if (length > info.st_size && fallocate(fd, 0, info.st_size, length - info.st_size) == 0) return 0;
  return ftruncate(fd, length);
}

// The file or directory a path names, which must exist.
uint16_t ResolveExisting(const char* path, DosResolvedPath* resolved, struct stat* info) {
  uint16_t status = DosResolvePath(path, false, resolved);
  if (status != kDosOk) return status;
  if (stat(resolved->host.c_str(), info) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

bool IsSomeCurrentDirectory(const DosResolvedPath& resolved) {
  std::string current;
  if (DosGetCurrentDirectory(resolved.drive, &current) != kDosOk) return false;
  std::string named;
  for (const std::string& component : resolved.components) {
    if (!named.empty()) named += '\\';
    named += component;
  }
  return named == current;
}
}  // namespace

uint16_t DosOpenFile(const char* path, uint8_t access, uint16_t* handle) {
  if (access > kDosOpenReadWrite) return kDosInvalidAccessCode;
  DosResolvedPath resolved;
  struct stat info{};
  uint16_t status = ResolveExisting(path, &resolved, &info);
  if (status != kDosOk) return status;
  if (!S_ISREG(info.st_mode)) return kDosAccessDenied;
  if (access != kDosOpenRead && ReadOnlyMode(info.st_mode)) return kDosAccessDenied;
  static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  // Opened without waiting, so that an entry that turned into a pipe since the check cannot
  // hold the program up; what was opened is checked again before it is used.
  int fd = open(resolved.host.c_str(), flags[access] | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno);
  if (!IsPlainFile(fd)) {
    close(fd);
    return kDosAccessDenied;
  }
  return AllocateHandle(fd, access, resolved.host, handle);
}

uint16_t DosCreateFile(const char* path, uint16_t attributes, uint16_t* handle) {
  if (attributes & (kDosAttributeVolumeLabel | kDosAttributeDirectory)) return kDosAccessDenied;
  DosResolvedPath resolved;
  uint16_t status = DosResolvePath(path, true, &resolved);
  if (status != kDosOk) return status;
  if (resolved.components.empty()) return kDosAccessDenied;
  BeforeChange();
  int fd;
  if (resolved.exists) {
    struct stat info{};
    if (stat(resolved.host.c_str(), &info) != 0) return DosErrorFromErrno(errno);
    if (!S_ISREG(info.st_mode) || ReadOnlyMode(info.st_mode)) return kDosAccessDenied;
    fd = open(resolved.host.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
  } else {
    fd = ChangingEntry(resolved.host, [&] {
      return open(resolved.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    });
  }
  if (fd < 0) return DosErrorFromErrno(errno);
  if (!IsPlainFile(fd)) {
    close(fd);
    return kDosAccessDenied;
  }
  if (attributes & kDosAttributeReadOnly) {
    struct stat info{};
    if (fstat(fd, &info) == 0) fchmod(fd, info.st_mode & ~0222);
  }
  // DOS marks every file it creates for the next backup.
  StoreAttributes(resolved.host, attributes | kDosAttributeArchive);
  return AllocateHandle(fd, kDosOpenReadWrite, resolved.host, handle);
}

uint16_t DosCloseFile(uint16_t handle) {
  OpenFile* file = FindHandle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  uint16_t status = kDosOk;
  if (file->written || file->timeSet) BeforeChange();
  if (file->written) StoreAttributes(file->host, StoredAttributes(file->host) | kDosAttributeArchive);
  if (file->timeSet) status = ApplyTime(*file);
  if (close(file->fd) != 0 && status == kDosOk) status = DosErrorFromErrno(errno);
  *file = OpenFile{};
  return status;
}

uint16_t DosReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
  OpenFile* file = FindHandle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  if (file->access == kDosOpenWrite) return kDosAccessDenied;
  ssize_t got;
  do {
    got = read(file->fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return DosErrorFromErrno(errno);
  *done = static_cast<uint16_t>(got);
  return kDosOk;
}

uint16_t DosWriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  // A write past the host's file-size limit would end the process with SIGXFSZ; ignored, a
  // write (or a length set past it) fails with EFBIG: a short count, as DOS answers a full disk.
  static const bool fileSizeLimitIsAShortWrite = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)fileSizeLimitIsAShortWrite;
  OpenFile* file = FindHandle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  if (file->access == kDosOpenRead) return kDosAccessDenied;
  BeforeChange();
  file->written = true;
  if (count == 0) {
    // A write of no bytes sets the file's length to the current position, as in DOS.
    off_t here = lseek(file->fd, 0, SEEK_CUR);
    if (here < 0 || SetLength(file->fd, here) != 0) return DosErrorFromErrno(errno);
    *done = 0;
    return kDosOk;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  size_t written = 0;
  while (written < count) {
    ssize_t put = write(file->fd, bytes + written, count - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;  // disk full: a short count
    if (put < 0) return kDosWriteFault;
    if (put == 0) break;
    written += static_cast<size_t>(put);
  }
  *done = static_cast<uint16_t>(written);
  return kDosOk;
}

uint16_t DosSeekFile(uint16_t handle, int32_t offset, uint8_t origin, uint32_t* position) {
  OpenFile* file = FindHandle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin > kDosSeekFromEnd) return kDosInvalidFunction;
  off_t result = lseek(file->fd, offset, whence[origin]);
  if (result < 0 || result > 0xFFFFFFFFLL) return kDosSeekError;
  *position = static_cast<uint32_t>(result);
  return kDosOk;
}

uint16_t DosGetFileTime(uint16_t handle, uint16_t* date, uint16_t* time) {
  OpenFile* file = FindHandle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  DosDateTime words = file->words;
  if (!file->timeSet) {
    struct stat info{};
    if (fstat(file->fd, &info) != 0) return DosErrorFromErrno(errno);
    words = DosDateTimeFromHost(info.st_mtime);
  }
  *date = words.date;
  *time = words.time;
  return kDosOk;
}

uint16_t DosSetFileTime(uint16_t handle, uint16_t date, uint16_t time) {
  OpenFile* file = FindHandle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  BeforeChange();
  file->timeSet = true;
  file->words = DosDateTime{date, time};
  return ApplyTime(*file);
}

uint16_t DosGetAttributes(const char* path, uint16_t* attributes) {
  DosResolvedPath resolved;
  struct stat info{};
  uint16_t status = ResolveExisting(path, &resolved, &info);
  if (status != kDosOk) return status;
  uint16_t value = StoredAttributes(resolved.host);
  if (ReadOnlyMode(info.st_mode)) value |= kDosAttributeReadOnly;
  if (S_ISDIR(info.st_mode)) value |= kDosAttributeDirectory;
  *attributes = value;
  return kDosOk;
}

uint16_t DosSetAttributes(const char* path, uint16_t attributes) {
  if (attributes & ~(kDosAttributeReadOnly | kKeptInExtendedAttribute)) return kDosAccessDenied;
  DosResolvedPath resolved;
  struct stat info{};
  uint16_t status = ResolveExisting(path, &resolved, &info);
  if (status != kDosOk) return status;
  BeforeChange();
  mode_t mode = info.st_mode & 07777;
  if (attributes & kDosAttributeReadOnly) {
    mode &= ~static_cast<mode_t>(0222);
  } else if (ReadOnlyMode(info.st_mode)) {
    // Writable again: the write bits the host would give a new file.
    mode_t mask = umask(0);
    umask(mask);
    mode |= 0222 & ~mask;
    if (ReadOnlyMode(mode)) mode |= 0200;
  }
  if (chmod(resolved.host.c_str(), mode) != 0) return DosErrorFromErrno(errno);
  StoreAttributes(resolved.host, attributes);
  return kDosOk;
}

uint16_t DosDeleteFile(const char* path) {
  DosResolvedPath resolved;
  struct stat info{};
  uint16_t status = ResolveExisting(path, &resolved, &info);
  if (status != kDosOk) return status;
  if (S_ISDIR(info.st_mode) || ReadOnlyMode(info.st_mode)) return kDosAccessDenied;
  BeforeChange();
  int result = ChangingEntry(resolved.host, [&] { return unlink(resolved.host.c_str()); });
  if (result != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

uint16_t DosRenameFile(const char* oldPath, const char* newPath) {
  DosResolvedPath from;
  struct stat info{};
  uint16_t status = ResolveExisting(oldPath, &from, &info);
  if (status != kDosOk) return status;
  if (from.components.empty()) return kDosAccessDenied;
  DosResolvedPath to;
  status = DosResolvePath(newPath, true, &to);
  if (status != kDosOk) return status;
  if (to.drive != from.drive) return kDosNotSameDevice;
  if (to.exists || to.components.empty()) return kDosAccessDenied;
  BeforeChange();
  // The new name is taken only while it is still free, so a file made meanwhile is never replaced.
  DosListingChange leaving = DosListingBeforeChange(from.host);
  int renamed = ChangingEntry(to.host, [&] {
    return renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE);
  });
  int error = errno;
  DosListingAfterChange(leaving);
  errno = error;
  if (renamed != 0) {
    return DosErrorFromErrno(errno);
  }
  return kDosOk;
}

uint16_t DosMakeDirectory(const char* path) {
  DosResolvedPath resolved;
  uint16_t status = DosResolvePath(path, true, &resolved);
  if (status != kDosOk) return status;
  if (resolved.exists || resolved.components.empty()) return kDosAccessDenied;
  BeforeChange();
  int result = ChangingEntry(resolved.host, [&] { return mkdir(resolved.host.c_str(), 0777); });
  if (result != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

uint16_t DosRemoveDirectory(const char* path) {
  DosResolvedPath resolved;
  struct stat info{};
  uint16_t status = ResolveExisting(path, &resolved, &info);
  if (status == kDosFileNotFound) return kDosPathNotFound;
  if (status != kDosOk) return status;
  if (!S_ISDIR(info.st_mode)) return kDosPathNotFound;
  if (resolved.components.empty()) return kDosAccessDenied;
  if (IsSomeCurrentDirectory(resolved)) return kDosRemoveCurrentDirectory;
  BeforeChange();
  int result = ChangingEntry(resolved.host, [&] { return rmdir(resolved.host.c_str()); });
  if (result != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

uint16_t DosTakeHostPermissions(const char* path, const char* modelPath) {
  DosResolvedPath target, model;
  struct stat targetInfo{}, modelInfo{};
  uint16_t status = ResolveExisting(path, &target, &targetInfo);
  if (status == kDosOk) status = ResolveExisting(modelPath, &model, &modelInfo);
  if (status != kDosOk) return status;
  BeforeChange();
  if (chmod(target.host.c_str(), modelInfo.st_mode & 07777) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

uint16_t DosCommitFile(uint16_t handle) {
  OpenFile* file = FindHandle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  if (fsync(file->fd) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

uint16_t DosCommitDirectory(const char* path) {
  DosResolvedPath resolved;
  struct stat info{};
  uint16_t status = ResolveExisting(path, &resolved, &info);
  if (status != kDosOk) return status;
  if (!S_ISDIR(info.st_mode)) return kDosPathNotFound;
  int fd = open(resolved.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  status = fsync(fd) == 0 ? static_cast<uint16_t>(kDosOk) : DosErrorFromErrno(errno);
  close(fd);
  return status;
}
