/*
 * Runs the whole start-up through a RomisRig and checks what it leaves behind: commands sent,
 * screen text and files. Each test prepares files and queued keys first, then calls run(), and
 * only afterwards reads the results. A run() of -1 means the program is still waiting on its main
 * screen, 0 that it has ended. Each case builds its own rig, so no commands or altered files carry
 * over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "romis/tests/romis_rig.h"

namespace romis {
namespace {

using testing::RomisRig;

TEST(RomisStartUp, BringsTheBridgeIntoAKnownStateInOrder) {
  RomisRig rig;
  EXPECT_EQ(rig.run(), -1);  // waiting on the main screen
  std::vector<std::string> expected = {"e", "XV", "i", "u", "R", "F 150", "Z", "i"};
  // Stops the test here if fewer than 8 commands were sent, since begin() + 8 below would then
  // pass the end of the vector.
  ASSERT_GE(rig.commands.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(rig.commands.begin(), rig.commands.begin() + 8), expected);
  // An exact count as well: a ninth command sent while the main screen waits would pass the prefix
  // comparison.
  EXPECT_EQ(rig.commands.size(), 8u);
  EXPECT_NE(rig.row(1).find("MAIN"), std::string::npos) << rig.screenText();
  EXPECT_NE(rig.row(1).find("300 A/m"), std::string::npos) << rig.screenText();
}

TEST(RomisStartUp, CtrlQEndsTheProgramFromTheMainScreen) {
  RomisRig rig;
  rig.keys().at(60, platform::KeyEvent::Ctrl('q'));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_FALSE(rig.pc().serialOpen());
  EXPECT_FALSE(rig.pc().screen().keyLineShown());
}

TEST(RomisStartUp, MissingFilesEndWithTheirMessageAndCreateNothing) {
  for (const char* name : {"PAFA.SAV", "ROMIS.SAV"}) {
    RomisRig rig;
    std::filesystem::remove(rig.file(name));
    rig.keys().at(30, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0) << name;
    EXPECT_NE(rig.screenText().find(std::string("####  MISSING FILE  ") + name), std::string::npos)
        << rig.screenText();
    EXPECT_NE(rig.screenText().find("Press any key to abort program"), std::string::npos);
    // Opening the absent file for writing would create it, and the next start would then find an
    // empty file instead of none.
    EXPECT_FALSE(std::filesystem::exists(rig.file(name))) << name;
    // No command at all shows that the file check comes before the first one, "e".
    EXPECT_TRUE(rig.commands.empty()) << name;
  }
}

// A file there but read-only is not missing: the start-up says it cannot write it and why, ends
// after a key, and leaves the file as it was.
TEST(RomisStartUp, ReadOnlyFilesAreNotMissing) {
  for (const char* name : {"PAFA.SAV", "ROMIS.SAV"}) {
    SCOPED_TRACE(name);
    RomisRig rig;
    std::ifstream in(rig.file(name), std::ios::binary);
    // The {} is the end-of-stream iterator, so this takes every byte; binary mode keeps line ends
    // untranslated for the comparison after the run.
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::permissions(rig.file(name), std::filesystem::perms::owner_read);
    rig.keys().at(30, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0);
    const std::string screen = rig.screenText();
    EXPECT_NE(screen.find(std::string("####  CANNOT WRITE FILE  ") + name), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Permission denied"), std::string::npos) << screen;
    // Searching for the bare word also rules out the "MISSING OR DAMAGED FILE" message.
    EXPECT_EQ(screen.find("MISSING"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press any key to abort program"), std::string::npos);
    EXPECT_TRUE(rig.commands.empty());
    std::ifstream after(rig.file(name), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before);
  }
}

// What a replacement killed before its commit left in the working directory is gone once the
// program has started; other hidden files stay.
TEST(RomisStartUp, RemovesWhatAKilledReplacementLeft) {
  RomisRig rig;
  const std::string stale = rig.file(".CALQMB4.SAV.999999999-4.new");
  const std::string other = rig.file(".keep");
  // The temporary stream closes at the end of the statement, so the text, cut off mid-row, is on
  // disk before run().
  std::ofstream(stale) << "FACTORY CALIBRATION : 300 A/m\r\n  0   ";
  std::ofstream(other) << "x";
  EXPECT_EQ(rig.run(), -1);  // waiting on the main screen
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(RomisStartUp, EmptyPafaIsMissing) {
  RomisRig rig;
  // Truncation leaves the file present with 0 bytes, yet the message expected is the one for an
  // absent file.
  std::ofstream(rig.file("PAFA.SAV"), std::ios::trunc);
  rig.keys().at(30, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_NE(rig.screenText().find("####  MISSING FILE  PAFA.SAV"), std::string::npos);
}

TEST(RomisStartUp, DamagedCalibrationFileEndsAfterAKey) {
  RomisRig rig;
  std::ofstream(rig.file("CALQMB4.SAV"), std::ios::trunc) << "TITLE\r\n";
  rig.keys().at(60, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_NE(rig.screenText().find("####  MISSING OR DAMAGED FILE  CALQMB4.SAV"), std::string::npos)
      << rig.screenText();
}

}  // namespace
}  // namespace romis
