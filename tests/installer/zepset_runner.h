// Runs the real zepset binary for a test: arguments, a standard-input script, and what came
// back (standard output byte for byte, standard error, exit status). A run that does not end
// within its bound is killed and reported, so no test can hang on a program waiting for input.
// The locale is the run's own (LANG=C unless given), so the console's conversion is fixed
// whatever the machine's is. A dialogue sends each step's text only once the output shows
// what the step waits for, after the step's action (changing the tree under the program).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

struct ZepsetRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when the run was killed
  bool timedOut = false;
};

inline std::string ZepsetBinary() { return std::string(TEST_BINARY_DIR) + "/installer/zepset"; }

struct ZepsetStep {
  std::string waitFor;            // text the output must show (after the previous step's)
  std::function<void()> action;   // done then, before sending; may be empty
  std::string send;
};

// The environment of the parent with the locale replaced by LANG=`lang`.
inline std::vector<std::string> ZepsetEnvironment(const char* lang) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LANG=", 5) == 0 || std::strncmp(*e, "LC_ALL=", 7) == 0 ||
        std::strncmp(*e, "LC_CTYPE=", 9) == 0) {
      continue;
    }
    env.push_back(*e);
  }
  env.push_back(std::string("LANG=") + lang);
  return env;
}

inline ZepsetRun RunZepsetDialogue(const std::vector<std::string>& args, std::vector<ZepsetStep> steps,
                                   const char* lang = "C", int timeoutSeconds = 30) {
  ZepsetRun run;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::string binary = ZepsetBinary();
  std::vector<char*> argv{binary.data()};
  std::vector<std::string> copies(args);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = ZepsetEnvironment(lang);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    run.err = "cannot start " + binary;
    return run;
  }
  signal(SIGPIPE, SIG_IGN);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::string input;    // what may be sent so far
  size_t sent = 0;
  size_t step = 0;
  size_t searchFrom = 0;  // where the output is searched for the next step's text
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    while (step < steps.size()) {
      size_t at = run.out.find(steps[step].waitFor, searchFrom);
      if (at == std::string::npos) break;
      searchFrom = at + steps[step].waitFor.size();
      if (steps[step].action) steps[step].action();
      input += steps[step].send;
      ++step;
    }
    if (in[1] >= 0 && step == steps.size() && sent == input.size()) {
      close(in[1]);
      in[1] = -1;
    }
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      run.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    bool wantWrite = in[1] >= 0 && sent < input.size();
    pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                     {errOpen ? err[0] : -1, POLLIN, 0},
                     {wantWrite ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, left) < 0) continue;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t got = read(i == 0 ? out[0] : err[0], buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(got));
      } else {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
    if (wantWrite && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in[1], input.data() + sent, input.size() - sent);
      if (put > 0) sent += static_cast<size_t>(put);
      if (put < 0) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  if (!run.timedOut && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  return run;
}

inline ZepsetRun RunZepset(const std::vector<std::string>& args, const std::string& input, int timeoutSeconds = 30,
                           const char* lang = "C") {
  return RunZepsetDialogue(args, {{"", nullptr, input}}, lang, timeoutSeconds);
}

// Message files are DOS text files: each "\n" of `text` becomes CR LF.
inline std::string DosText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
