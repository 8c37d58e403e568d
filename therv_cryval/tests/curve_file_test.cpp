// The curve file's lines from tables, and the curve-file dialog as the operator meets it: the
// path and its listing, the name, an existing curve, what the run measures, the header.

#include "therv_cryval/curve_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "therv_cryval/curve.h"
#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval {
namespace {

using testing::Contents;
using testing::CryvalRig;
using testing::ThervRig;

TEST(CurveFileLines, ColumnsAsTheFileLaysThemOut) {
  const std::string header = CurveHeaderLine(CorrectionField("ABC"));
  EXPECT_EQ(header,
            "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME      ABC");
  EXPECT_EQ(header.size(), 77u);
  const std::string line = CurveDataLine(CurvePoint{24.94f, 1.234e-4f, 37}, 1, 300);
  EXPECT_EQ(line, "  24.9    123.4      0.00 0.000           0        0        0     37        0");
  EXPECT_EQ(line.size(), 77u);
  EXPECT_EQ(line.substr(7, 8), "   123.4");  // columns 8 to 15
  // The sixth point carries the field; only that one.
  EXPECT_EQ(CurveDataLine(CurvePoint{-195.2f, 8.169e-4f, 45}, 6, 300.03f).substr(61),
            "     45    0/300");
  EXPECT_EQ(CurveDataLine(CurvePoint{100, 1e-3f, 45}, 7, 300).substr(69), "       0");
  EXPECT_EQ(CurveDataLine(CurvePoint{100, 1e-3f, 45}, 6, 20).substr(69), "   0/ 20");
  // A value too wide for its column is written in full after a "%".
  EXPECT_EQ(CurveDataLine(CurvePoint{25, 12.5f, 0}, 1, 300).substr(7, 11), "%12500000.0");
  // The correction name: right-aligned in eight characters, a long one keeps its end.
  EXPECT_EQ(CorrectionField("ABCDEFGHIJ"), "CDEFGHIJ");
  EXPECT_EQ(CorrectionField("  NONAME"), "  NONAME");
  EXPECT_EQ(OutputPathOf("C:\\DATA", "\\home\\lab"), "C:\\DATA\\");
  EXPECT_EQ(OutputPathOf("", "\\home\\lab"), "\\home\\lab\\");
  EXPECT_EQ(OutputPathOf("sub\\", "\\home\\lab"), "sub\\");
  EXPECT_TRUE(LooksLikeCurveFile("  TEMP    TSUSC"));
  EXPECT_TRUE(LooksLikeCurveFile("run time"));
  EXPECT_FALSE(LooksLikeCurveFile("temp TIME"));  // exact case only
}

constexpr const char* kToTheDialog =
    "timeout 900\nwait \"Select Key\"\nkey F5\nwait \"Output path\"\n";

TEST(CurveFileDialog, PathNameAndWhatTheRunMeasures) {
  ThervRig rig;
  std::filesystem::create_directory(rig.file("sub"));
  const std::string script = std::string(kToTheDialog) +
                             // A drive letter is no path here; asked again on a clear screen.
                             "type \"C:\\\\DATA\\r\"\n"
                             "wait \"Illegal path\"\n"
                             "sleep 3\n"
                             "wait \"Output path\"\n"
                             "type \"sub\\r\"\n"
                             "wait \"Bytes free\"\n"
                             "expect \"sub\\\\\"\n"
                             // "@" asks for the path again; an empty name asks for the name again.
                             "wait \"Enter file name\"\n"
                             "type \"@\\r\"\n"
                             "wait \"Output path\"\n"
                             "type \"sub\\r\"\n"
                             "wait \"Enter file name\"\n"
                             "type \"\\r\"\n"
                             "wait \"change path  ?\\n\\nEnter file name\"\n"
                             "type \"A?B\\r\"\n"
                             "wait \"Bad file name\"\n"
                             "type \"RUN\\r\"\n"
                             // Keys other than F and S are not answers.
                             "wait \"Free Furnace or Specimen [F/S] ?\"\n"
                             "key x\n"
                             "key 7\n"
                             "sleep 1\n"
                             "key s\n"
                             "wait \"Enter name of free furnace for later correction ?\"\n"
                             "type \"ABCDEFGHIJ\\r\"\n"
                             "wait \"Temp:\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  EXPECT_EQ(Contents(rig.file("sub/RUN.cur")),
            "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME CDEFGHIJ\r\n");
  EXPECT_FALSE(std::filesystem::exists(rig.file("RUN.cur")));
}

TEST(CurveFileDialog, AnExistingCurveIsReplacedOnlyWhenAllowed) {
  ThervRig rig;
  const std::string curve =
      "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME   NONAME\r\n"
      "  24.9   1017.1      0.00 0.000           0        0        0      0        0\r\n";
  std::ofstream(rig.file("OLD.cur"), std::ios::binary) << curve;
  std::ofstream(rig.file("NOTES.cur"), std::ios::binary) << "lab notes\r\n";
  // Files of the lab that happen to bear the names a writability test might use.
  std::ofstream(rig.file("dummy"), std::ios::binary) << "keep me\r\n";
  std::ofstream(rig.file("QMB00000.TMP"), std::ios::binary) << "keep me too\r\n";
  const std::string script = std::string(kToTheDialog) +
                             "type \"\\r\"\n"
                             "wait \"Enter file name\"\n"
                             "type \"OLD\\r\"\n"
                             "wait \"already exists\"\n"
                             "wait \"Overwrite ?  [Y/N]\"\n"
                             "sleep 1\n"
                             "key n\n"
                             "sleep 2\n"
                             "type \"OLD\\r\"\n"
                             "sleep 2\n"
                             "key y\n"
                             "wait \"Free Furnace\"\n"
                             "key F\n"
                             "wait \"Temp:\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  EXPECT_EQ(Contents(rig.file("OLD.cur")),
            "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME    EMPTY\r\n");
  EXPECT_EQ(Contents(rig.file("dummy")), "keep me\r\n");
  EXPECT_EQ(Contents(rig.file("QMB00000.TMP")), "keep me too\r\n");
  EXPECT_FALSE(std::filesystem::exists(rig.file("QMB00001.TMP")));

  // A file that is no curve is replaced without a question; CRYVAL's curve is a .clw.
  CryvalRig cryval;
  std::ofstream(cryval.file("NOTES.clw"), std::ios::binary) << "lab notes\r\n";
  const std::string replace = std::string(kToTheDialog) +
                              "type \"\\r\"\n"
                              "wait \"Enter file name\"\n"
                              "type \"NOTES\\r\"\n"
                              "wait \"Do you measure Free cryostat or Specimen [F/S] ?\"\n"
                              "key S\n"
                              "wait \"Enter name of free cryostat for later correction\"\n"
                              "type \"\\r\"\n"
                              "wait \"Tmax:\"\n";
  EXPECT_EQ(cryval.runScript(replace), "") << cryval.screenText();
  EXPECT_EQ(Contents(cryval.file("NOTES.clw")),
            "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME   NONAME\r\n");
}

}  // namespace
}  // namespace therv_cryval
