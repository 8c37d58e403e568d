/*
 * Turns text, line ends, tabs and form feeds into one byte stream, which goes to a file or device,
 * or page by page into `lp`. The base class tracks the print column and sends every byte through
 * emit(). The spooler only gathers bytes there, so a last page without a form feed stays in memory
 * until flush() is called.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

extern char** environ;

namespace platform {

void Printer::print(std::string_view text) {
  emit(text);
  column_ += static_cast<int>(text.size());
}

void Printer::newline() {
  emit("\r\n");
  column_ = 1;
}

void Printer::tab(int column) {
  if (column < 1) column = 1;
  if (column_ > column) newline();
  // From column 5, tab(8) prints three spaces; tab(3) starts a new line first, then prints two.
  if (column_ < column) print(std::string(static_cast<std::size_t>(column - column_), ' '));
}

void Printer::formFeed() {
  emit("\f");
  column_ = 1;
  // Comes after the emit, so the form feed itself belongs to the page handed over.
  pageEnded();
}

void FilePrinter::emit(std::string_view bytes) {
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;  // an absent printer loses the output, as an unplugged one did
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

void SpoolerPrinter::flush() {
  if (page_.empty()) return;
  std::signal(SIGPIPE, SIG_IGN);  // a spooler that quits early must not take the program with it
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  char arg0[] = "lp";
  char arg1[] = "-s";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (rc == 0) {
    std::string_view rest = page_;
    while (!rest.empty()) {
      ssize_t n = ::write(pipeFds[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  ::close(pipeFds[1]);
  // The write end must be closed before this wait: `lp` reads until end of input, and both
  // processes would otherwise wait for each other.
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  page_.clear();
}

std::unique_ptr<Printer> MakeSystemPrinter() {
  if (const char* path = std::getenv("LPT1"); path && *path) {
    return std::make_unique<FilePrinter>(path);
  }
  return std::make_unique<SpoolerPrinter>();
}

}  // namespace platform
