// A main for a fuzz target without libFuzzer: hands every file named on the command line (or
// found in a directory named there) to the target once. The g++ builds use it to keep each
// target compiling and to replay its seeds under their sanitizers; the exploration itself
// runs in the clang fuzz configuration.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
void Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path path = std::filesystem::absolute(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
  }
  // Targets make their scratch files in the current directory: a fresh one, removed after.
  char pattern[] = "/tmp/fuzz-replay-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 2;
  for (const auto& file : files) Replay(file);
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(pattern, ignored);
  std::printf("%zu inputs replayed\n", files.size());
  return files.empty() ? 1 : 0;
}
