#pragma once
// LPT1: text lines, tabulation to a column, form feed. Lines end in CR LF as the printer
// expects. Pages go to the system print spooler (`lp`, started without a shell) unless the
// environment variable LPT1 names a file or device, which then receives the bytes directly.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Printer {
 public:
  virtual ~Printer() = default;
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

 protected:
  virtual void emit(std::string_view bytes) = 0;
  virtual void pageEnded() {}

 private:
  int column_ = 1;
};

// Appends the printer's bytes to a file or device.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}

 protected:
  void emit(std::string_view bytes) override;

 private:
  std::string path_;
};

// Collects a page and hands it to `lp` at each form feed (and at flush).
class SpoolerPrinter : public Printer {
 public:
  void flush() override;

 protected:
  void emit(std::string_view bytes) override { page_.append(bytes); }
  void pageEnded() override { flush(); }

 private:
  std::string page_;
};

// LPT1 as the environment says: a FilePrinter on $LPT1, else the spooler.
std::unique_ptr<Printer> MakeSystemPrinter();

}  // namespace platform
