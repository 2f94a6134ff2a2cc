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

// fsck.fat found nothing wrong: exit 0, for an unlabelled volume too (its boot sector says
// "NO NAME    ", which fsck.fat takes for no label).
inline ::testing::AssertionResult FsckAccepts(const FatToolReport& report) {
  if (report.fsckStatus == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fsck.fat exit " << report.fsckStatus << ":\n" << report.fsck;
}
