// A temporary host directory tree for tests: made fresh per test, removed afterwards, with
// small helpers to write and read host files byte by byte.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TempTree {
  std::filesystem::path root;

  TempTree() {
    char pattern[] = "/tmp/zepset-test-XXXXXX";
    char* made = mkdtemp(pattern);
    if (made != nullptr) root = made;
  }
  ~TempTree() {
    std::error_code ignored;
    // Read-only entries do not stop root, but give them write bits back for other users.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink()) chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(root, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string Path(const std::string& relative) const { return (root / relative).string(); }

  std::string Dir(const std::string& relative) const {
    std::filesystem::create_directories(root / relative);
    return Path(relative);
  }

  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream out(root / relative, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& relative) const {
    struct stat info{};
    return lstat(Path(relative).c_str(), &info) == 0;
  }
};
