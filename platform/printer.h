#pragma once
// LPT1: text lines, tabulation to a column, form feed. Lines end in CR LF as the printer
// expects. Pages go to the system print spooler (`lp`, started without a shell) unless the
// environment variable LPT1 names a file or device, which then receives the bytes directly.
//
// Printing never stops the program. What may block (a device that is off, a FIFO nobody reads,
// a spooler that does not finish) runs in a child process; the program only hands its bytes
// over and goes on, and the printer is a wake source of the PC, so every wait takes the child's
// end in and starts the next job. A program that wants its page out waits for it with
// Pc::finishPrinting, which services keys and the termination request meanwhile and gives up
// after the printer's time limit: the child is killed (and reaped, never left a zombie), what
// was not handed over is dropped, and the reason is reported (takeFailure) so the operator hears
// of a page that was not printed. A child the program no longer waits for (at its end) carries
// the same limit itself and ends by it.

#include <sys/types.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace platform {

class Printer : public WakeSource {
 public:
  // How long a printer may take for what it was given before it is given up, in seconds: far
  // more than a spooler takes for a page, short enough that an operator does not give up first.
  static constexpr double kTimeLimit = 30.0;

  explicit Printer(double timeLimit = kTimeLimit) : timeLimit_(timeLimit) {}
  ~Printer() override = default;
  // LPRINT text (no line end).
  void print(std::string_view text);
  // End of line.
  void newline();
  // TAB(column): spaces up to the 1-based column; a column already passed starts a new line.
  void tab(int column);
  void formFeed();
  int column() const { return column_; }
  // Hands over whatever is pending (a partial page to the spooler); called at the program's end.
  virtual void flush() {}

  // Whether everything handed over has been taken by the printer, or given up.
  virtual bool idle() const { return true; }
  // Gives up what is under way: a child that has not finished is killed, bytes not yet handed
  // to one are dropped; reported as "Printer not ready".
  virtual void abandon() {}
  // Why something handed over since the last call was not printed (the first reason), or
  // nothing when all of it was; the reason is cleared.
  virtual std::optional<std::string> takeFailure() { return std::nullopt; }
  double timeLimit() const { return timeLimit_; }

  void pump() override {}

 protected:
  virtual void emit(std::string_view bytes) = 0;
  virtual void pageEnded() {}

 private:
  int column_ = 1;
  double timeLimit_;
};

// The real printers' jobs: byte strings handed to child processes one after the other, each
// child bounded by the time limit.
class ChildPrinter : public Printer {
 public:
  ~ChildPrinter() override;
  ChildPrinter(const ChildPrinter&) = delete;
  ChildPrinter& operator=(const ChildPrinter&) = delete;

  bool idle() const override { return !running_ && jobs_.empty(); }
  void abandon() override;
  std::optional<std::string> takeFailure() override;
  // Reaps children that have ended (the running one and those killed), then starts the next job.
  void pump() override;
  // The running child's (or else a killed one's) end: readable once it has exited.
  int pollFd() const override;

 protected:
  explicit ChildPrinter(double timeLimit) : Printer(timeLimit) {}

  struct Child {
    pid_t pid = -1;
    int doneFd = -1;  // read end of a pipe whose write end only the child holds
    bool spooler = false;
  };
  // Starts the child that takes `bytes`, or records why none could start (fail) and gives
  // nothing back.
  virtual std::optional<Child> launch(const std::string& bytes) = 0;
  // Queues `bytes`: as a job of their own, or joined to the last job not yet started.
  void queue(std::string bytes, bool ownJob);
  bool running() const { return running_.has_value(); }
  bool queueEmpty() const { return jobs_.empty(); }
  void fail(std::string reason);

 private:
  void startNext();
  void reap();

  std::deque<std::string> jobs_;
  std::optional<Child> running_;
  std::vector<Child> killed_;  // reaped as they end
  std::optional<std::string> failure_;
};

// Appends the printer's bytes to a file or device. A regular file (or none yet, created) is
// written at once; a device or FIFO, which may block, through a child.
class FilePrinter : public ChildPrinter {
 public:
  explicit FilePrinter(std::string path, double timeLimit = kTimeLimit)
      : ChildPrinter(timeLimit), path_(std::move(path)) {}

 protected:
  void emit(std::string_view bytes) override;
  std::optional<Child> launch(const std::string& bytes) override;

 private:
  // Appends to a regular file without blocking; false when the path is no regular file, which a
  // child must then take.
  bool writeDirectly(std::string_view bytes);

  std::string path_;
};

// Collects a page and hands it to `lp` at each form feed (and at flush).
class SpoolerPrinter : public ChildPrinter {
 public:
  explicit SpoolerPrinter(double timeLimit = kTimeLimit) : ChildPrinter(timeLimit) {}
  void flush() override;

 protected:
  void emit(std::string_view bytes) override { page_.append(bytes); }
  void pageEnded() override { flush(); }
  std::optional<Child> launch(const std::string& bytes) override;

 private:
  std::string page_;
};

// LPT1 as the environment says: a FilePrinter on $LPT1, else the spooler.
std::unique_ptr<Printer> MakeSystemPrinter();

}  // namespace platform
