// What the fuzz targets over a medium share: one image file, in a directory made once in the
// current directory (which the fuzz run's script makes and removes afterwards), and the unit
// D: served from it and selected as the main flow selects a unit.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "formatter/shell/main_flow.h"
#include "pc/modrv/modrv_host.h"

constexpr uint16_t kFuzzDrive = 4;  // D:, the first unit's letter

// The image's path; `prefix` names its directory.
inline const std::string& FuzzImagePath(const char* prefix) {
  static std::string image;
  if (!image.empty()) return image;
  std::string pattern = std::string(prefix) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  char* full = realpath(pattern.c_str(), nullptr);
  if (full == nullptr) std::abort();
  image = std::string(full) + "/medium.img";
  std::free(full);
  return image;
}

// Serves the image as D: with `blocks` blocks of `length` bytes and takes it as CurrentUnit;
// ModrvStop(false) ends it.
inline void ServeFuzzMedium(const std::string& image, uint32_t blocks, uint32_t length) {
  std::string error;
  std::string spec = "path=" + image + ",blocks=" + std::to_string(blocks) + ",block=" + std::to_string(length);
  if (!ModrvAddUnitSpec(spec.c_str(), &error) || !ModrvStart(&error)) std::abort();
  CurrentUnit.drive = kFuzzDrive;
  CurrentUnit.kind = 1;
  CurrentUnit.blockCount = blocks;
  CurrentUnit.blockLength = length;
}
