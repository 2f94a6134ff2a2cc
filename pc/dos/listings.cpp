// The kept listings of host directories, indexed by folded name.
#include "pc/dos/listings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {
// What tells that a directory's entries may have changed since it was read.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameStamp(const Stamp& a, const Stamp& b) {
  return a.device == b.device && a.inode == b.inode && SameTime(a.modified, b.modified) &&
         SameTime(a.changed, b.changed);
}

bool ReadStamp(const std::string& directory, Stamp* stamp) {
  struct stat info{};
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  *stamp = Stamp{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
  return true;
}

std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

// The names of one folded name, in byte order, so that which of them comes first never
// depends on the order the host happens to list them in or on when the listing was read.
using Names = std::vector<std::string>;

struct Listing {
  Stamp stamp;
  std::unordered_map<std::string, Names> byFolded;
};

// A few directories are looked in at a time; past this many, the kept ones are dropped.
constexpr size_t kMostListings = 64;
std::unordered_map<std::string, Listing> listings;  // by host path of the directory

// The stamp is read before the entries, so a change made while they are read shows at the
// next use.
bool ReadListing(const std::string& directory, Listing* listing) {
  if (!ReadStamp(directory, &listing->stamp)) return false;
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return false;
  Names all;
  while (dirent* entry = readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    all.emplace_back(entry->d_name);
  }
  closedir(stream);
  listing->byFolded.reserve(all.size());
  for (std::string& name : all) listing->byFolded[Folded(name)].push_back(std::move(name));
  for (auto& bucket : listing->byFolded) std::sort(bucket.second.begin(), bucket.second.end());
  return true;
}

// The listing of `directory` as it stands, read again when its stamp changed; null when the
// directory cannot be read.
Listing* CurrentListing(const std::string& directory) {
  Stamp now;
  auto kept = listings.find(directory);
  if (kept != listings.end() && ReadStamp(directory, &now) && SameStamp(kept->second.stamp, now)) {
    return &kept->second;
  }
  if (kept != listings.end()) listings.erase(kept);
  if (listings.size() >= kMostListings) listings.clear();
  Listing fresh;
  if (!ReadListing(directory, &fresh)) return nullptr;
  return &(listings[directory] = std::move(fresh));
}

bool EntryExists(const std::string& directory, const std::string& name) {
  struct stat info{};
  std::string path = directory == "/" ? "/" + name : directory + "/" + name;
  return lstat(path.c_str(), &info) == 0;
}

bool AllExist(const std::string& directory, const Names& names) {
  for (const std::string& name : names) {
    if (!EntryExists(directory, name)) return false;
  }
  return true;
}
}  // namespace

std::vector<std::string> DosEntriesNamed(const std::string& directory, const std::string& name) {
  const std::string folded = Folded(name);
  Listing* listing = CurrentListing(directory);
  if (listing == nullptr) return {};
  auto found = listing->byFolded.find(folded);
  if (found == listing->byFolded.end()) return {};
  if (AllExist(directory, found->second)) return found->second;
  // Another program changed the directory unseen: it is read again.
  listings.erase(directory);
  listing = CurrentListing(directory);
  if (listing == nullptr) return {};
  found = listing->byFolded.find(folded);
  return found == listing->byFolded.end() ? Names{} : found->second;
}

DosListingChange DosListingBeforeChange(const std::string& hostPath) {
  DosListingChange change;
  size_t slash = hostPath.rfind('/');
  change.directory = slash == 0 ? "/" : hostPath.substr(0, slash);
  change.name = hostPath.substr(slash + 1);
  auto kept = listings.find(change.directory);
  Stamp now;
  change.current = kept != listings.end() && ReadStamp(change.directory, &now) && SameStamp(kept->second.stamp, now);
  return change;
}

void DosListingAfterChange(const DosListingChange& change) {
  auto kept = listings.find(change.directory);
  if (kept == listings.end()) return;
  Stamp now;
  if (!change.current || !ReadStamp(change.directory, &now)) {
    listings.erase(kept);
    return;
  }
  // The change is ours: the listing takes it, and the stamp it left.
  const std::string folded = Folded(change.name);
  Names& names = kept->second.byFolded[folded];
  auto at = std::lower_bound(names.begin(), names.end(), change.name);
  bool listed = at != names.end() && *at == change.name;
  bool exists = EntryExists(change.directory, change.name);
  if (exists && !listed) names.insert(at, change.name);
  if (!exists && listed) names.erase(at);
  if (names.empty()) kept->second.byFolded.erase(folded);
  kept->second.stamp = now;
}

void DosForgetListings() { listings.clear(); }
