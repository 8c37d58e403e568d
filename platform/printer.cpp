#include "platform/printer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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

namespace {

constexpr std::string_view kNotReady = "Printer not ready";
constexpr std::string_view kNoSpooler = "No print spooler (lp)";
constexpr std::string_view kSpoolerFailed = "Print spooler failed";
constexpr int kExecFailed = 127;

// The operator's words for what the system said.
std::string ReasonFor(int err) {
  switch (err) {
    case ENXIO:
    case ENODEV:
    case EAGAIN:
    case EBUSY:
    case ETIMEDOUT:
    case EINTR:
      return std::string(kNotReady);
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    default:
      return "Device fault";
  }
}

// An exit status that carries an error number.
int ExitCodeFor(int err) {
  return err > 0 && err < 126 ? err : EIO;
}

// Writes all of `bytes`; the error number of a failure, or 0.
int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// In a forked child, before its work: the signals as a new process has them (the program's
// handlers are not the child's: its termination handler would post the program's end), none
// blocked, and the time limit as an alarm, which an exec keeps, so the child ends by it even
// when nobody waits for it any more. Only calls a forked child of a threaded program may make.
void BecomeBoundedChild(double timeLimit) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigemptyset(&byDefault.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &byDefault, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::alarm(static_cast<unsigned>(std::max(1.0, std::ceil(timeLimit))));
}

// In a forked child: every descriptor of the program closed but the standard three and `keep`
// (the serial line, the window's connection, open files are none of the child's business, and
// it may outlive the program).
void CloseAllBut(int keep) {
  const auto closeRange = [](unsigned first, unsigned last) {
    if (first > last) return;
    if (::syscall(SYS_close_range, first, last, 0) == 0) return;
    for (unsigned fd = first; fd <= last && fd < 65536; ++fd) ::close(static_cast<int>(fd));
  };
  if (keep < 3) {
    closeRange(3, ~0U);
    return;
  }
  closeRange(3, static_cast<unsigned>(keep) - 1);
  closeRange(static_cast<unsigned>(keep) + 1, ~0U);
}

// The directory entry of `lp` on PATH that may be run, as execvp would find it; empty if none.
std::string FindSpooler() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += "/lp";
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

// --- ChildPrinter ---------------------------------------------------------------------------

ChildPrinter::~ChildPrinter() {
  // Children still at work are left to finish (a spooler taking the last page at the program's
  // end); their alarm bounds them, and once this process is gone the system reaps them.
  reap();
  if (running_) ::close(running_->doneFd);
  for (const Child& c : killed_) ::close(c.doneFd);
}

void ChildPrinter::fail(std::string reason) {
  if (!failure_) failure_ = std::move(reason);
}

std::optional<std::string> ChildPrinter::takeFailure() {
  std::optional<std::string> failure = std::move(failure_);
  failure_.reset();
  return failure;
}

void ChildPrinter::queue(std::string bytes, bool ownJob) {
  if (!ownJob && !jobs_.empty()) {
    jobs_.back() += bytes;
  } else {
    jobs_.push_back(std::move(bytes));
  }
  startNext();
}

void ChildPrinter::startNext() {
  while (!running_ && !jobs_.empty()) {
    const std::string bytes = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = launch(bytes);
  }
}

void ChildPrinter::reap() {
  if (running_) {
    int status = 0;
    const pid_t done = ::waitpid(running_->pid, &status, WNOHANG);
    if (done == running_->pid || (done < 0 && errno == ECHILD)) {
      if (done < 0) {
        // Reaped by someone else: how it went is not known, and it must not hold up printing.
      } else if (WIFSIGNALED(status)) {
        fail(std::string(kNotReady));  // its own time limit ended it
      } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        const int code = WEXITSTATUS(status);
        if (running_->spooler) {
          fail(std::string(code == kExecFailed ? kNoSpooler : kSpoolerFailed));
        } else {
          fail(ReasonFor(code));
        }
      }
      ::close(running_->doneFd);
      running_.reset();
    }
  }
  for (auto it = killed_.begin(); it != killed_.end();) {
    const pid_t done = ::waitpid(it->pid, nullptr, WNOHANG);
    if (done == it->pid || (done < 0 && errno == ECHILD)) {
      ::close(it->doneFd);
      it = killed_.erase(it);
    } else {
      ++it;
    }
  }
}

void ChildPrinter::pump() {
  reap();
  startNext();
}

int ChildPrinter::pollFd() const {
  if (running_) return running_->doneFd;
  if (!killed_.empty()) return killed_.front().doneFd;
  return -1;
}

void ChildPrinter::abandon() {
  reap();
  if (running_ || !jobs_.empty()) fail(std::string(kNotReady));
  if (running_) {
    ::kill(running_->pid, SIGKILL);
    killed_.push_back(*running_);
    running_.reset();
  }
  jobs_.clear();
}

namespace {

// Forks the child that runs `work` (which returns its exit status; it may exec instead). The
// child holds the write end of the done pipe until it exits; the parent gets the read end.
template <class Work>
std::optional<std::pair<pid_t, int>> ForkChild(double timeLimit, Work work, int& error) {
  int done[2];
  if (::pipe2(done, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = errno;
    ::close(done[0]);
    ::close(done[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(done[0]);
    BecomeBoundedChild(timeLimit);
    ::_exit(work(done[1]));
  }
  ::close(done[1]);
  ::fcntl(done[0], F_SETFL, O_NONBLOCK);
  return std::pair{pid, done[0]};
}

}  // namespace

// --- FilePrinter ----------------------------------------------------------------------------

bool FilePrinter::writeDirectly(std::string_view bytes) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  // Never blocks: a path that turned into a FIFO or device meanwhile is refused here or found
  // out below, and then goes to a child.
  const int fd = ::open(path_.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (errno == ENXIO) return false;
    fail(ReasonFor(errno));
    return true;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (const int err = WriteAll(fd, bytes.data(), bytes.size()); err != 0) fail(ReasonFor(err));
  if (::close(fd) != 0 && errno != EINTR) fail(ReasonFor(errno));
  return true;
}

void FilePrinter::emit(std::string_view bytes) {
  // Behind bytes still on their way, to keep the order.
  if (!running() && queueEmpty() && writeDirectly(bytes)) return;
  queue(std::string(bytes), false);
}

std::optional<ChildPrinter::Child> FilePrinter::launch(const std::string& bytes) {
  const char* path = path_.c_str();
  int error = 0;
  const auto child = ForkChild(
      timeLimit(),
      [&](int done) {
        CloseAllBut(done);
        int fd;
        do {
          fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return ExitCodeFor(errno);
        const int err = WriteAll(fd, bytes.data(), bytes.size());
        if (err != 0) return ExitCodeFor(err);
        if (::close(fd) != 0 && errno != EINTR) return ExitCodeFor(errno);
        return 0;
      },
      error);
  if (!child) {
    fail(ReasonFor(error));
    return std::nullopt;
  }
  return Child{child->first, child->second, false};
}

// --- SpoolerPrinter -------------------------------------------------------------------------

void SpoolerPrinter::flush() {
  if (page_.empty()) return;
  std::string page = std::move(page_);
  page_.clear();
  queue(std::move(page), true);
}

std::optional<ChildPrinter::Child> SpoolerPrinter::launch(const std::string& bytes) {
  const std::string lp = FindSpooler();
  if (lp.empty()) {
    fail(std::string(kNoSpooler));
    return std::nullopt;
  }
  // The page waits for lp in a file of its own (in memory), its standard input: lp takes it at
  // its pace, and nothing here ever writes into a pipe that might be full.
  const int page = ::memfd_create("lpt1-page", MFD_CLOEXEC);
  if (page < 0) {
    fail(ReasonFor(errno));
    return std::nullopt;
  }
  if (const int err = WriteAll(page, bytes.data(), bytes.size()); err != 0) {
    ::close(page);
    fail(ReasonFor(err));
    return std::nullopt;
  }
  ::lseek(page, 0, SEEK_SET);
  char arg0[] = "lp";
  char arg1[] = "-s";
  char* argv[] = {arg0, arg1, nullptr};
  const char* path = lp.c_str();
  int error = 0;
  const auto child = ForkChild(
      timeLimit(),
      [&](int done) {
        // No shell: lp itself, the page as its input, the done pipe kept open across the exec.
        if (::dup2(page, STDIN_FILENO) < 0) return kExecFailed;
        CloseAllBut(done);
        const int flags = ::fcntl(done, F_GETFD);
        if (flags < 0 || ::fcntl(done, F_SETFD, flags & ~FD_CLOEXEC) != 0) return kExecFailed;
        ::execve(path, argv, environ);
        return kExecFailed;
      },
      error);
  ::close(page);
  if (!child) {
    fail(ReasonFor(error));
    return std::nullopt;
  }
  return Child{child->first, child->second, true};
}

std::unique_ptr<Printer> MakeSystemPrinter() {
  if (const char* path = std::getenv("LPT1"); path && *path) {
    return std::make_unique<FilePrinter>(path);
  }
  return std::make_unique<SpoolerPrinter>();
}

}  // namespace platform
