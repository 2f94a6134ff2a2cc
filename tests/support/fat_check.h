// Checking a FAT volume on an image with the real tools: fsck.fat -n -v (read-only, with
// the FAT type it derives from the cluster count) and minfo / mdir of mtools, at a byte
// offset for a volume inside a partition. Also the boot sector fields by name.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/host_tools.h"

struct FatToolReport {
  int fsckStatus;
  std::string fsck;   // fsck.fat -n -v output
  int minfoStatus;
  std::string minfo;  // minfo output
  std::string mdir;   // mdir output
};

// fsck.fat has no offset option: a volume at `offset` is copied out (sparse) first.
inline FatToolReport CheckFatTools(const std::string& image, uint64_t offset, uint64_t bytes) {
  FatToolReport report{};
  std::string target = image;
  std::string copy;
  if (offset != 0) {
    copy = image + ".volume";
    RunCommand("dd if='" + image + "' of='" + copy + "' bs=512 skip=" + std::to_string(offset / 512) +
               " count=" + std::to_string(bytes / 512) + " conv=sparse status=none");
    target = copy;
  }
  CommandResult fsck = RunCommand("fsck.fat -n -v '" + target + "'");
  report.fsckStatus = fsck.status;
  report.fsck = fsck.output;
  if (!copy.empty()) std::remove(copy.c_str());
  std::string at = "'" + image + "@@" + std::to_string(offset) + "'";
  CommandResult minfo = RunCommand("minfo -i " + at + " ::");
  report.minfoStatus = minfo.status;
  report.minfo = minfo.output;
  report.mdir = RunCommand("mdir -i " + at + " ::").output;
  return report;
}

// The value after "NAME: " (or "NAME=") on its line of minfo's output, "" when missing.
inline std::string MinfoField(const std::string& minfo, const std::string& name) {
  size_t at = minfo.find("\n" + name);
  if (at == std::string::npos) return "";
  at += 1 + name.size();
  if (at < minfo.size() && (minfo[at] == ':' || minfo[at] == '=')) ++at;
  while (at < minfo.size() && minfo[at] == ' ') ++at;
  size_t end = minfo.find('\n', at);
  return minfo.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// fsck.fat found nothing wrong. An unlabelled volume keeps 11 blanks in its boot sector,
// which fsck.fat 4.2 reports (and exits 1 for); that message alone is accepted for it.
inline ::testing::AssertionResult FsckAccepts(const FatToolReport& report, bool blankLabel) {
  if (report.fsckStatus == 0) return ::testing::AssertionSuccess();
  if (blankLabel && report.fsckStatus == 1) {
    std::string rest = report.fsck;
    const std::string accepted = "Label '' stored in boot sector is not valid.";
    size_t at = rest.find(accepted);
    if (at != std::string::npos) {
      rest.erase(at, accepted.size());
      // Nothing else of the kind fsck prints for faults may remain.
      if (rest.find("invalid") == std::string::npos && rest.find("not valid") == std::string::npos &&
          rest.find("only space for") == std::string::npos && rest.find("ERROR") == std::string::npos &&
          rest.find("differ") == std::string::npos && rest.find("Free cluster summary wrong") == std::string::npos &&
          rest.find("Warning") == std::string::npos) {
        return ::testing::AssertionSuccess();
      }
    }
  }
  return ::testing::AssertionFailure() << "fsck.fat exit " << report.fsckStatus << ":\n" << report.fsck;
}
