// For tests that run installer steps inside the test process: standard input becomes a pipe
// holding the test's script, and what the console writes is taken into `shown`.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

inline std::string& ConsoleShown() {
  static std::string shown;
  return shown;
}

inline void CaptureConsole(const char* bytes, size_t length) { ConsoleShown().append(bytes, length); }

// Standard input becomes a pipe that holds `script` and then ends.
inline void FeedStandardInput(const std::string& script) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fds[1]);
  dup2(fds[0], 0);
  close(fds[0]);
}
