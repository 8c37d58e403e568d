/*
 * Checks the way from a DOS path to a Linux one: the text is split into components, each is
 * matched against the names on disk without regard to case, and the result is a Linux path or a
 * numbered runtime error. Parsing and name matching are tested on plain strings first. The
 * resolver then runs on a real directory tree made anew for each test, because its answers depend
 * on what exists there.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/runtime_error.h"
#include "platform/tests/error_code.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using testing::CodeOf;

TEST(ParseDosPath, SplitsOnBackslashAndSlash) {
  struct Case {
    std::string text;
    bool absolute;
    std::vector<std::string> components;
    bool endsWithSeparator;
  };
  // A doubled separator makes no empty component, and a trailing one survives only as the flag. A
  // lone backslash is both the root and a trailing separator, hence absolute with no components.
  const Case cases[] = {
      {"X.RAN", false, {"X.RAN"}, false},
      {"DATA\\X.RAN", false, {"DATA", "X.RAN"}, false},
      {"\\DATA\\X.RAN", true, {"DATA", "X.RAN"}, false},
      {"DATA\\\\SUB\\", false, {"DATA", "SUB"}, true},
      {"\\", true, {}, true},
      {"..\\UP/X", false, {"..", "UP", "X"}, false},
      {"", false, {}, false},
      {"SITE.X.RAN", false, {"SITE.X.RAN"}, false},
  };
  for (const Case& c : cases) {
    const DosPath p = ParseDosPath(c.text);
    EXPECT_EQ(p.absolute, c.absolute) << c.text;
    EXPECT_EQ(p.components, c.components) << c.text;
    EXPECT_EQ(p.endsWithSeparator, c.endsWithSeparator) << c.text;
  }
}

TEST(ParseDosPath, RefusesDrivesWildcardsAndBytesNoDosNameHolds) {
  // The name with a zero byte is built with its length, 3; without it the string would end at the
  // zero and be just "A".
  const std::string refused[] = {
      "C:",  "C:\\DATA\\X.RAN",      "a:X.RAN", "LPT1:", "*.RAN", "ROMIS.SA?", "A|B.TXT",
      "A>B", std::string("A\0B", 3), "A\tB",    "\"X\"",
  };
  for (const std::string& text : refused) {
    EXPECT_EQ(CodeOf([&] { ParseDosPath(text); }), ErrorCode::kBadFileName) << text;
  }
}

TEST(PickCaseBlindMatch, PrefersExactThenFirstInByteOrder) {
  const std::vector<std::string> entries = {"romis.sav", "ROMIS.SAV", "Romis.sav", "POSIM.SAV"};
  EXPECT_EQ(PickCaseBlindMatch("ROMIS.SAV", entries), "ROMIS.SAV");
  EXPECT_EQ(PickCaseBlindMatch("Romis.SAV", entries), "ROMIS.SAV");  // "R" < "Ro" < "ro"
  EXPECT_EQ(PickCaseBlindMatch("posim.sav", entries), "POSIM.SAV");
  EXPECT_EQ(PickCaseBlindMatch("THERV.SAV", entries), std::nullopt);
  // The whole name has to match; being the beginning of an entry is not enough.
  EXPECT_EQ(PickCaseBlindMatch("ROMIS.SA", entries), std::nullopt);
  // CP437 letters above 127 are compared exactly: 0x84 and 0x8E are the two cases of one letter.
  EXPECT_EQ(PickCaseBlindMatch("\x84.TXT", {"\x8E.TXT"}), std::nullopt);
}

TEST(DosFormOfLinuxPath, ShowsSlashesAsBackslashes) {
  EXPECT_EQ(DosFormOfLinuxPath("/home/lab/data"), "\\home\\lab\\data");
  EXPECT_EQ(DosFormOfLinuxPath("/home/lab/data/"), "\\home\\lab\\data");
  // The trailing separator is dropped except for the root, which would otherwise become an empty
  // text.
  EXPECT_EQ(DosFormOfLinuxPath("/"), "\\");
}

// The names on disk are in lower or mixed case while the tests mostly ask in upper case, so an
// exact comparison would not find them.
class ResolveDosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so it needs a string it can modify.
    std::string pattern = (fs::temp_directory_path() / "dos_path_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "Data" / "sub");
    std::ofstream(root_ / "romis.sav") << "x";
    std::ofstream(root_ / "Data" / "x.ran") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }

  ResolvedPath Resolve(std::string_view dosPath, PathTarget target) {
    return ResolveDosPath(dosPath, root_.string(), target);
  }

  fs::path root_;
};

TEST_F(ResolveDosPathTest, FindsEachComponentCaseBlind) {
  EXPECT_EQ(Resolve("ROMIS.SAV", PathTarget::kExistingFile).linuxPath,
            (root_ / "romis.sav").string());
  EXPECT_EQ(Resolve("DATA\\X.RAN", PathTarget::kExistingFile).linuxPath,
            (root_ / "Data" / "x.ran").string());
  // The "." disappears but ".." stays in the result, so Linux itself steps back from sub to Data.
  // The file is then looked up in Data, where it really is.
  EXPECT_EQ(Resolve("data\\SUB\\..\\.\\X.RAN", PathTarget::kExistingFile).linuxPath,
            (root_ / "Data" / "sub" / ".." / "x.ran").string());
  EXPECT_EQ(Resolve("DATA\\SUB\\", PathTarget::kDirectory).linuxPath,
            (root_ / "Data" / "sub").string());
  // An empty path names the current directory when a directory is wanted; as a file it is a bad
  // file name, see the failures below.
  EXPECT_EQ(Resolve("", PathTarget::kDirectory).linuxPath, root_.string());
}

TEST_F(ResolveDosPathTest, AbsolutePathsStartAtTheLinuxRoot) {
  // The programs upper-case the path they are given; the DOS form still leads back here.
  std::string dos = DosFormOfLinuxPath(root_.string()) + "\\DATA\\X.RAN";
  // toupper is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast to unsigned char.
  for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The current directory given here does not exist, so the lookup succeeds only if an absolute
  // path ignores it.
  EXPECT_EQ(ResolveDosPath(dos, "/nonexistent", PathTarget::kExistingFile).linuxPath,
            (root_ / "Data" / "x.ran").string());
}

TEST_F(ResolveDosPathTest, NewFilesKeepTheNameAsGivenExistingOnesTheirNameOnDisk) {
  // kFile accepts a missing last component, but the directories before it must exist. They take
  // their spelling from the disk, so DATA becomes Data while NEW.ASC stays as typed.
  const ResolvedPath created = Resolve("DATA\\NEW.ASC", PathTarget::kFile);
  EXPECT_FALSE(created.exists);
  EXPECT_EQ(created.linuxPath, (root_ / "Data" / "NEW.ASC").string());
  const ResolvedPath existing = Resolve("DATA\\X.RAN", PathTarget::kFile);
  EXPECT_TRUE(existing.exists);
  EXPECT_EQ(existing.linuxPath, (root_ / "Data" / "x.ran").string());
}

TEST_F(ResolveDosPathTest, FailuresCarryTheRuntimeErrorNumbers) {
  struct Case {
    std::string dosPath;
    PathTarget target;
    ErrorCode code;
  };
  // The error depends on where the lookup stops. A missing or non-directory component on the way
  // is "path not found", and so is a wanted directory that is missing or is a file. A missing last
  // name is "file not found", and a directory in place of a file is an access error.
  const Case cases[] = {
      {"NODIR\\X.RAN", PathTarget::kExistingFile, ErrorCode::kPathNotFound},
      {"NODIR\\X.RAN", PathTarget::kFile, ErrorCode::kPathNotFound},
      {"ROMIS.SAV\\X.RAN", PathTarget::kFile, ErrorCode::kPathNotFound},  // a file on the way
      {"NODIR\\", PathTarget::kDirectory, ErrorCode::kPathNotFound},
      {"ROMIS.SAV", PathTarget::kDirectory, ErrorCode::kPathNotFound},
      {"MISSING.SAV", PathTarget::kExistingFile, ErrorCode::kFileNotFound},
      {"DATA\\MISSING.RAN", PathTarget::kExistingFile, ErrorCode::kFileNotFound},
      {"DATA", PathTarget::kExistingFile, ErrorCode::kPathFileAccessError},
      {"DATA", PathTarget::kFile, ErrorCode::kPathFileAccessError},
      {"DATA\\", PathTarget::kFile, ErrorCode::kBadFileName},
      {"", PathTarget::kFile, ErrorCode::kBadFileName},
      {".cur", PathTarget::kFile, ErrorCode::kBadFileName},  // a name without its base
      {"C:\\DATA\\X.RAN", PathTarget::kExistingFile, ErrorCode::kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { Resolve(c.dosPath, c.target); }), c.code) << c.dosPath;
  }
}

}  // namespace
}  // namespace platform
