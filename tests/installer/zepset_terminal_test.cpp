// zepset on a real terminal (a pseudo-terminal): the pager's key is read raw, without echo,
// and the keys typed ahead are dropped; code page 437 output is shown as UTF-8 glyphs on a
// UTF-8 terminal only. Every wait is bounded and polls the terminal's state or output.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zepset_fixture.h"

namespace {
struct Terminal {
  int master = -1;
  pid_t child = -1;
  std::string out;
};

Terminal StartOnTerminal(const std::vector<std::string>& args, const char* lang) {
  Terminal terminal;
  winsize size{25, 80, 0, 0};
  terminal.child = forkpty(&terminal.master, nullptr, nullptr, &size);
  if (terminal.child == 0) {
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", lang, 1);
    std::string binary = ZepsetBinary();
    std::vector<char*> argv{binary.data()};
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return terminal;
}

// Reads what the program wrote until `done` holds or ten seconds pass.
template <typename Done>
bool WaitUntil(Terminal& terminal, Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    pollfd input{terminal.master, POLLIN, 0};
    if (poll(&input, 1, 20) > 0) {
      char buffer[1024];
      ssize_t got = read(terminal.master, buffer, sizeof buffer);
      if (got > 0) terminal.out.append(buffer, static_cast<size_t>(got));
    }
  }
  return done();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The program waits for a single key: the terminal is out of line mode and echo is off.
bool AwaitingKey(const Terminal& terminal) {
  termios state{};
  return tcgetattr(terminal.master, &state) == 0 && (state.c_lflag & ICANON) == 0 && (state.c_lflag & ECHO) == 0;
}

void Send(const Terminal& terminal, const std::string& bytes) {
  ASSERT_EQ(write(terminal.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

int Finish(Terminal& terminal) {
  int status = 0;
  for (int i = 0; i < 500; ++i) {
    WaitUntil(terminal, [] { return true; });
    if (waitpid(terminal.child, &status, WNOHANG) == terminal.child) {
      close(terminal.master);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(terminal.child, SIGKILL);
  waitpid(terminal.child, &status, 0);
  close(terminal.master);
  return -1;
}

class ZepsetTerminal : public ZepsetTree {};

TEST_F(ZepsetTerminal, KeysTypedAheadAreDroppedAtEachPause) {
  WriteMessages(BaseMessages() + "*[PauseReadMe]\nMore=more: \n");
  std::string readMe;
  for (int i = 1; i <= 66; ++i) readMe += "line " + std::to_string(i) + "\r\n";
  tree.Write("a/README.TXT", readMe);
  Terminal terminal = StartOnTerminal(DriveArgs(), "C.UTF-8");
  ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "MENU") == 1; })) << terminal.out;
  Send(terminal, "1\n");
  ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "more: ") == 1 && AwaitingKey(terminal); }))
      << terminal.out;
  // Three keys at once: the first goes on, the other two are dropped, not used for pages two and three.
  Send(terminal, "abc");
  ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "more: ") == 2 && AwaitingKey(terminal); }))
      << terminal.out;
  EXPECT_EQ(terminal.out.find("line 45"), std::string::npos);
  Send(terminal, "x");
  ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "more: ") == 3 && AwaitingKey(terminal); }))
      << terminal.out;
  Send(terminal, "y");
  ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "MENU") == 2; })) << terminal.out;
  Send(terminal, "3\n");
  EXPECT_EQ(Finish(terminal), 0) << terminal.out;
  EXPECT_EQ(Count(terminal.out, "more: "), 3u);
  EXPECT_NE(terminal.out.find("line 66"), std::string::npos);
  EXPECT_EQ(terminal.out.find("abc"), std::string::npos);  // keys read raw are not echoed
}

TEST_F(ZepsetTerminal, ALongPreviewPausesByPagesAsTheReadMeDoes) {
  WriteMessages(WholePassMessages() + "*[PauseReadMe]\nMore=more: \n");
  tree.Dir("c/MO");
  std::string config;
  for (int i = 0; i < 30; ++i) config += "DEVICE=C:\\OLD\\KVMODRV.SYS\r\n";
  tree.Write("c/CONFIG.SYS", config);
  // 30 lines go and 30 come: with the heading's two rows, pages of 22 rows hold 20, 22 and
  // 18 listed lines; the one-line question fits after the last.
  Terminal terminal = StartOnTerminal(DriveArgs(), "C.UTF-8");
  ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "MENU") == 1; })) << terminal.out;
  Send(terminal, "2\nC:\\MO\n\ny\n");
  for (size_t page = 1; page <= 2; ++page) {
    ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "more: ") == page && AwaitingKey(terminal); }))
        << terminal.out;
    EXPECT_EQ(Count(terminal.out, "KVMODRV.SYS"), page == 1 ? 20u : 42u) << terminal.out;
    Send(terminal, " ");
  }
  ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "UPDATE? ") == 1; })) << terminal.out;
  EXPECT_EQ(Count(terminal.out, "KVMODRV.SYS"), 60u);
  Send(terminal, "y\n3\n");
  EXPECT_EQ(Finish(terminal), 0) << terminal.out;
  EXPECT_EQ(Count(terminal.out, "more: "), 2u);

  // With --yes nobody is there to press a key: the shipped package's listing of 31 lines
  // runs through.
  tree.Write("c/CONFIG.SYS", config);
  Terminal yes = StartOnTerminal({"--drive", "C=" + tree.Path("c"), "--yes"}, "C.UTF-8");
  EXPECT_TRUE(WaitUntil(yes, [&] { return Count(yes.out, "What the installation did") == 1; })) << yes.out;
  EXPECT_EQ(Finish(yes), 0) << yes.out;
  EXPECT_EQ(Count(yes.out, "-- More --"), 0u) << yes.out;
  EXPECT_NE(yes.out.find("-  30  DEVICE=C:\\OLD\\KVMODRV.SYS"), std::string::npos) << yes.out;
}

TEST_F(ZepsetTerminal, CodePage437IsShownAsUtf8OnAUtf8TerminalOnly) {
  WriteMessages(std::string(kErrorMessages) +
                "*[ReadMeFileName]\nREADME.TXT\n"
                "*[StartMessage]\n"
                "[\x81\xc9\xcd\xb1\x1b]\\n\n"
                "*[MainMenu]\nMENU\\n\n");
  struct Case {
    const char* lang;
    std::string shown;
  } cases[] = {
      {"C.UTF-8", "[\xc3\xbc\xe2\x95\x94\xe2\x95\x90\xe2\x96\x92\xe2\x86\x90]"},  // ü ╔ ═ ▒ ←
      {"en_US.utf8", "[\xc3\xbc\xe2\x95\x94\xe2\x95\x90\xe2\x96\x92\xe2\x86\x90]"},
      {"C", "[?????]"},  // neither glyphs nor a raw ESC reach another terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Terminal terminal = StartOnTerminal(DriveArgs(), c.lang);
    ASSERT_TRUE(WaitUntil(terminal, [&] { return Count(terminal.out, "MENU") == 1; })) << terminal.out;
    Send(terminal, "3\n");
    EXPECT_EQ(Finish(terminal), 0);
    EXPECT_NE(terminal.out.find(c.shown), std::string::npos) << terminal.out;
  }
  // A pipe is no terminal: the bytes go through as they are.
  ZepsetRun run = RunZepset(DriveArgs(), "3\n");
  EXPECT_EQ(run.out, "[\x81\xc9\xcd\xb1\x1b]\nMENU\n\r");
}
}  // namespace
