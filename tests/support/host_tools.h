// Running the host's checker tools from a test: a command's exit status and output.
#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CommandResult {
  int status;  // exit status, or -1 when it did not exit normally
  std::string output;
};

// Runs `command` with sh, standard error joined to the output.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult result{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// `text` as one word of a sh command line.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline bool HaveTool(const std::string& name) { return RunCommand("command -v " + name).status == 0; }
