/*
 * Runs the orientation parameter dialog on a simulated PC and checks what it leaves on the screen,
 * in PAFA.SAV and in the caller's vector. A test first puts bytes in the file, then queues keys,
 * then calls the dialog, because the dialog reads its answers from that queue. A dialog that comes
 * to its end is called directly. One that is to be inspected at a question goes through
 * runUntilTheKeysRunOut, which expects the wait for a further key to throw and so leaves the
 * screen as it stood.
 */
#include "measurement_library/tzorf/orientation_dialog.h"

#include <gtest/gtest.h>

#include "measurement_library/tests/pafa_dialog_support.h"

namespace measurement {
namespace {

using platform::KeyEvent;
using testing::DialogPc;
using testing::kMarker;
using testing::RowWith;

// P = (6, 0, 6, 0, 1, 10) as the programs save it, and the same line as a lab may write it by
// hand, without the marker.
const std::string kParameters = "       6       0       6       0       1   10.00";
// Fields are 8 characters wide: eight numbers, a marker, eight names (P and 56 blanks for the
// other seven) and a marker, 144 bytes. With the 48 bytes of parameters and their own marker the
// file has 200 bytes, or 25 records.
const std::string kSelection = "       4       0       0       0       0       0       0       0" +
                               kMarker + "       P" + std::string(56, ' ') + kMarker;
// Strings at namespace scope are built from top to bottom, so this one must stay below the two it
// joins.
const std::string kSavedFile = kParameters + kMarker + kSelection;

// Indexes count from 1: odd ones are clock positions, even ones angles. The match is exact, with
// no tolerance, so 6.0001 and 5.9999 are refused although they would print as 6. A value from the
// other set is refused too: 90 as a position, 6 as an angle.
TEST(OrientationParameterSets, OnlyTheClockPositionsAndRightAnglesAreAllowed) {
  for (int index : {1, 3}) {
    for (float v : {3.0f, 6.0f, 9.0f, 12.0f}) EXPECT_TRUE(IsAllowedOrientationParameter(index, v));
    for (float v : {0.0f, 7.0f, 90.0f, 6.0001f, -6.0f, 5.9999f}) {
      EXPECT_FALSE(IsAllowedOrientationParameter(index, v)) << index << " " << v;
    }
  }
  for (int index : {2, 4}) {
    for (float v : {0.0f, 90.0f}) EXPECT_TRUE(IsAllowedOrientationParameter(index, v));
    for (float v : {45.0f, 6.0f, -90.0f, 90.5f, 180.0f}) {
      EXPECT_FALSE(IsAllowedOrientationParameter(index, v)) << index << " " << v;
    }
  }
  EXPECT_TRUE(IsAllowedOrientationParameter(2, -0.0f));  // "-0" is 0
}

// The marker after the six parameters is what lets modes 10 and 20 return without asking; the
// table of modes further down shows them asking when it is absent.
TEST(EditOrientationParameters, LoadModesReadValidParametersWithoutAQuestion) {
  for (std::int16_t mode : {10, 20}) {
    SCOPED_TRACE(mode);
    DialogPc d;
    d.useFile(kSavedFile);
    d.fillScreen('x');
    d.type("y");  // never asked for
    // Three elements on purpose: the dialog has to give the vector its six-element shape itself.
    Vector p(3);
    EditOrientationParameters(d.lib, p, mode);
    EXPECT_EQ(p, Vector::Of({6, 0, 6, 0, 1, 10}));
    EXPECT_TRUE(d.windowBlank());
    EXPECT_EQ(d.row(2), std::string(80, 'x'));  // only the window is cleared
    EXPECT_EQ(d.row(25), std::string(80, 'x'));
    EXPECT_EQ(d.cursor(), (platform::CursorPosition{3, 1}));
    // The queued y must still be there, which shows that no question consumed it.
    EXPECT_FALSE(d.v.keys.empty());
    EXPECT_EQ(d.fileBytes(), kSavedFile);
  }
}

// An empty file has no marker, so even the load mode asks. The four answers are saved, the window
// is redrawn with them, and the keys run out at the question whether to change anything.
TEST(EditOrientationParameters, ANewFileAsksAtOnceThenShowsWhatItSaved) {
  DialogPc d;
  d.useFile("");
  d.type("12\r90\r3\r0\r");
  Vector p;
  d.runUntilTheKeysRunOut([&] { EditOrientationParameters(d.lib, p, kOrientationLoadMode); });
  // P5 and P6 of a new file are 0.
  EXPECT_EQ(d.fileBytes(), "      12      90       3       0       0    0.00" + kMarker);
  EXPECT_EQ(d.row(3), "");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.row(5), "Orientation parameters");
  EXPECT_EQ(d.row(6), "");
  // Values are right-aligned in two columns, hence the extra blank in "P3 =  3".
  EXPECT_EQ(d.row(7), RowWith({{20, "P1 = 12"}}));
  EXPECT_EQ(d.row(8), RowWith({{20, "P2 = 90"}}));
  EXPECT_EQ(d.row(9), RowWith({{20, "P3 =  3"}}));
  EXPECT_EQ(d.row(10), RowWith({{20, "P4 =  0"}}));
  EXPECT_EQ(d.row(11), "");
  EXPECT_EQ(d.row(12), "");
  EXPECT_EQ(d.row(13), "Any changes [Y/N] ?");
  // The question fills columns 1 to 19 and a blank follows, so the reply is typed at column 21.
  EXPECT_EQ(d.cursor(), (platform::CursorPosition{13, 21}));
  // The rows where the four values were typed are blank again, so the window was cleared before
  // the result was shown.
  for (int r = 14; r <= 24; ++r) EXPECT_EQ(d.row(r), "") << r;
}

// A refusal repeats the same parameter and keeps those accepted before it. Four accepted answers,
// two refused ones and two messages take eight rows, 17 to 24, which just fills the window.
// Entering the last value would redraw the screen and lose these rows.
TEST(EditOrientationParameters, ValuesOutsideTheirSetsAreRefusedAndAskedAgain) {
  DialogPc d;
  d.useFile("");
  d.type("7\r12\r45\r90\r3\r0");  // the last value not yet entered
  Vector p;
  d.runUntilTheKeysRunOut([&] { EditOrientationParameters(d.lib, p, kOrientationEditMode); });
  EXPECT_EQ(d.row(15), "Set orientation parameters");
  EXPECT_EQ(d.row(16), "");
  EXPECT_EQ(d.row(17), RowWith({{20, "P1  ? 7"}}));
  EXPECT_EQ(d.row(18), "Illegal parameter");
  EXPECT_EQ(d.row(19), RowWith({{20, "P1  ? 12"}}));
  EXPECT_EQ(d.row(20), RowWith({{20, "P2  ? 45"}}));
  EXPECT_EQ(d.row(21), "Illegal parameter");
  EXPECT_EQ(d.row(22), RowWith({{20, "P2  ? 90"}}));
  EXPECT_EQ(d.row(23), RowWith({{20, "P3  ? 3"}}));
  EXPECT_EQ(d.row(24), RowWith({{20, "P4  ? 0"}}));
  // One beep for each refusal, 7 and 45.
  EXPECT_EQ(d.beeps(), 2);
  EXPECT_EQ(d.fileBytes(), "");  // saved only once all four are accepted
}

// The same answers, now with the last one entered. The dialog saves, shows the result and asks
// again; Enter there declines and ends it.
TEST(EditOrientationParameters, AcceptedValuesAreSavedWithTheMarker) {
  DialogPc d;
  d.useFile("");
  d.type("7\r12\r45\r90\r3\r0\r");
  d.press(KeyEvent::Enter());  // "N"
  Vector p;
  EditOrientationParameters(d.lib, p, kOrientationEditMode);
  EXPECT_EQ(p, Vector::Of({12, 90, 3, 0, 0, 0}));
  EXPECT_EQ(d.fileBytes(), "      12      90       3       0       0    0.00" + kMarker);
  EXPECT_EQ(d.beeps(), 2);
  EXPECT_TRUE(d.windowBlank());
  EXPECT_EQ(d.cursor(), (platform::CursorPosition{3, 1}));
}

// A key pressed at the question about changes, and whether it must start an edit.
struct AnswerCase {
  const char* name;
  KeyEvent key;
  bool yes;
};

// Anything but y or Y counts as no, including Ctrl+Y, which is a different key event from the
// letter.
TEST(EditOrientationParameters, OnlyYAnswersYes) {
  const AnswerCase cases[] = {
      {"y", KeyEvent::Character('y'), true},  {"Y", KeyEvent::Character('Y'), true},
      {"Enter", KeyEvent::Enter(), false},    {"n", KeyEvent::Character('n'), false},
      {"j", KeyEvent::Character('j'), false}, {"Esc", KeyEvent::Escape(), false},
      {"F1", KeyEvent::Function(1), false},   {"Ctrl+Y", KeyEvent::Ctrl('y'), false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogPc d;
    d.useFile(kSavedFile);
    d.press(c.key);
    Vector p;
    if (c.yes) {
      // After a yes the dialog waits for P1, so it can be observed only by letting the keys run
      // out; after a no it returns by itself.
      d.runUntilTheKeysRunOut([&] { EditOrientationParameters(d.lib, p, kOrientationEditMode); });
      EXPECT_EQ(d.row(7), RowWith({{20, "P1 =  6"}}));
      // The reply is echoed as a capital even when a small y was typed.
      EXPECT_EQ(d.row(13), "Any changes [Y/N] ? Y");
      EXPECT_EQ(d.row(15), "Set orientation parameters");
      EXPECT_EQ(d.row(17), RowWith({{20, "P1  ?"}}));
    } else {
      EditOrientationParameters(d.lib, p, kOrientationEditMode);
      EXPECT_EQ(p, Vector::Of({6, 0, 6, 0, 1, 10}));
      EXPECT_TRUE(d.windowBlank());
      EXPECT_EQ(d.cursor(), (platform::CursorPosition{3, 1}));
    }
    // Holds for both answers: a yes alone writes nothing, since the four new values have not been
    // entered.
    EXPECT_EQ(d.fileBytes(), kSavedFile);
  }
}

// The key goes straight into the keyboard buffer instead of the timed queue. A dialog that emptied
// the buffer before asking would lose it and row 13 would end at the question mark.
TEST(EditOrientationParameters, AKeyTypedAheadIsTheAnswer) {
  DialogPc d;
  d.useFile(kSavedFile);
  d.v.pc.keyboard().push(KeyEvent::Character('y'));  // pressed before the question was drawn
  Vector p;
  d.runUntilTheKeysRunOut([&] { EditOrientationParameters(d.lib, p, kOrientationEditMode); });
  EXPECT_EQ(d.row(13), "Any changes [Y/N] ? Y");
}

// One edit: the mode, whether the file ends its parameters with a marker, and the P5 and P6
// expected in the file and in the vector.
struct ModeCase {
  std::int16_t mode;
  bool marker;
  const char* p5p6;  // records 5 and 6 after the edit
  float p5, p6;
};

TEST(EditOrientationParameters, AnEditKeepsP5AndP6AsTheFileHoldsThemUnlessTheModeZeroesThem) {
  // Modes 10 and 20 appear without the marker because with it they would load and return without
  // editing.
  const ModeCase cases[] = {
      {21, true, "       1   10.00", 1, 10},
      {30, true, "       1   10.00", 1, 10},  // any other mode asks
      // Without the marker the file's P5 and P6 are kept too, not the caller's.
      {20, false, "       1   10.00", 1, 10},
      {21, false, "       1   10.00", 1, 10},
      // Below 20 an edit zeroes them.
      {11, true, "       0    0.00", 0, 0},
      {10, false, "       0    0.00", 0, 0},
      {5, true, "       0    0.00", 0, 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.marker ? " marker" : ""));
    DialogPc d;
    // Without the marker the file is just the 48 bytes of parameters, with no selection after
    // them.
    d.useFile(kParameters + (c.marker ? kMarker + kSelection : std::string()));
    // With a marker the dialog first asks whether to change anything, so the edit needs a yes.
    // Without one it goes straight to P1, and a y here would be taken as input for it.
    if (c.marker) d.type("y");
    d.type("9\r90\r12\r90\r");
    d.type("n");
    Vector p = Vector::Of({3, 0, 3, 0, 7, 77});  // the caller's values are no source
    EditOrientationParameters(d.lib, p, c.mode);
    const std::string saved = "       9      90      12      90" + std::string(c.p5p6) + kMarker;
    // The save replaces the first seven records, 56 bytes; a selection behind them must come
    // through unchanged.
    EXPECT_EQ(d.fileBytes(), saved + (c.marker ? kSelection : std::string()));
    EXPECT_EQ(p, Vector::Of({9, 90, 12, 90, c.p5, c.p6}));
    EXPECT_TRUE(d.windowBlank());
  }
}

}  // namespace
}  // namespace measurement
