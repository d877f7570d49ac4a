// The headless dialog model: controls from a template, the Windows calls on them, and user
// actions delivered to the dialog procedure as notifications.
#include "standalone/runtime/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/controls.h"
#include "standalone/runtime/host_state.h"

namespace standalone {
namespace {

// Drives a small dialog as both its user and its program would, checking the controls' state and
// the messages that reach the dialog procedure. The fixture builds a new dialog for each test, and
// the procedure appends what it gets to one shared list, so a test acts and then looks at the
// newest entry. The tests of plain Windows calls need no dialog; they work on the global host
// state and reset it at the start and end.
const DialogControl kControls[] = {
    {ControlKind::CheckBox, 10, "Box", 0, 0, 10, 10},
    {ControlKind::CustEdit, 20, "", 0, 0, 10, 10},
    {ControlKind::SpinnerControl, 21, "", 0, 0, 10, 10},
    {ControlKind::ColorSwatch, 30, "", 0, 0, 10, 10},
    {ControlKind::CustButton, 40, "Press", 0, 0, 10, 10},
};
// The closing 5 is the number of entries in kControls and must change along with them.
const DialogTemplate kTemplate{7, 100, 100, "MS Sans Serif", 8, kControls, 5};

struct Message {
  UINT message;
  int control;
};
std::vector<Message> received;

INT_PTR RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  // For the notifications checked here, the low word of wParam is the id of the control that sent
  // them.
  received.push_back({message, LOWORD(wParam)});
  return 1;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the dialog is created, since the previous test's teardown may have added
    // messages and clearing later would lose WM_INITDIALOG.
    received.clear();
    dialog = CreateDialogFromTemplate(kTemplate, RecordingProc, 0);
  }
  void TearDown() override { DestroyDialog(dialog); }
  HWND dialog = nullptr;
};

TEST_F(DialogTest, CreationAndDestructionReachTheProcedure) {
  // Exactly one message means that building the five controls sends the procedure nothing of its
  // own.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, WM_INITDIALOG);
  EXPECT_EQ(GetDlgItem(dialog, 40)->text, "Press");
  EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
}

TEST_F(DialogTest, CheckBoxesToggleOnClickAndRefuseWhenDisabled) {
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_UNCHECKED);
  EXPECT_TRUE(ClickControl(dialog, 10));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
  EXPECT_EQ(received.back().message, WM_COMMAND);
  EXPECT_EQ(received.back().control, 10);

  EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, 10), FALSE));  // it was enabled
  EXPECT_FALSE(ClickControl(dialog, 10));
  // The refused click must leave the box checked, as the first click set it.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
  CheckDlgButton(dialog, 10, BST_UNCHECKED);  // the program may still set it
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_UNCHECKED);
}

TEST_F(DialogTest, SpinnerKeepsItsLimitsAndNotifiesOnlyWhenAsked) {
  // Ties spinner 21 to edit field 20, with limits 0 to 99 and a starting value of 5.
  ISpinnerControl* spinner = SetupIntSpinner(dialog, 21, 20, 0, 99, 5);
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->GetIVal(), 5);
  std::size_t before = received.size();
  // 500 is held to the upper limit 99, and FALSE asks for no notification, so the message count
  // stays the same.
  spinner->SetValue(500, FALSE);
  EXPECT_EQ(spinner->GetIVal(), 99);
  EXPECT_EQ(received.size(), before);

  EXPECT_TRUE(SpinnerChangedByUser(dialog, 21, 7));
  EXPECT_EQ(spinner->GetIVal(), 7);
  EXPECT_EQ(FindControl(dialog, 20)->text, "7");  // the edit field follows a drag
  EXPECT_EQ(received.back().message, CC_SPINNER_CHANGE);
  EXPECT_EQ(received.back().control, 21);

  // Typing goes the other way: the spinner takes the value 42, but the message names the edit
  // field, 20, not the spinner.
  EXPECT_TRUE(EditEnteredByUser(dialog, 20, 42));
  EXPECT_EQ(spinner->GetIVal(), 42);
  EXPECT_EQ(received.back().message, WM_CUSTEDIT_ENTER);
  EXPECT_EQ(received.back().control, 20);
  ReleaseISpinner(spinner);
}

TEST_F(DialogTest, SwatchAndButtonState) {
  IColorSwatch* swatch = GetIColorSwatch(GetDlgItem(dialog, 30), 0x123456, "Line Color");
  EXPECT_EQ(swatch->GetColor(), 0x123456u);
  // The top byte of a COLORREF is not part of the colour, so 0xFF0000FF is read back as
  // 0x000000FF.
  EXPECT_TRUE(SwatchChangedByUser(dialog, 30, 0xFF0000FF));
  EXPECT_EQ(swatch->GetColor(), 0x000000FFu);
  EXPECT_EQ(received.back().message, CC_COLOR_CHANGE);
  ReleaseIColorSwatch(swatch);

  ICustButton* button = GetICustButton(GetDlgItem(dialog, 40));
  button->SetType(CBT_CHECK);
  button->SetCheck(TRUE);
  EXPECT_TRUE(button->IsChecked());
  button->SetText("Box01");
  EXPECT_EQ(GetDlgItem(dialog, 40)->text, "Box01");
  ReleaseICustButton(button);
  // The one interface obtained was released, so the count of those handed out is back to zero.
  EXPECT_EQ(GetDlgItem(dialog, 40)->interfaces, 0);
}

TEST(WindowsCalls, MessageBoxesAreRecordedAndAnsweredByThePolicy) {
  ResetHostState();
  // Cancels every box, so the second call below proves that a box with only an OK button overrides
  // the front end's answer.
  Script().answerMessageBox = [](const MessageBoxRecord&) { return IDCANCEL; };
  EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Time Warning", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Bad", "Map Error!", MB_OK), IDOK);  // OK is its only button
  ASSERT_EQ(Host().messageBoxes.size(), 2u);
  EXPECT_EQ(Host().messageBoxes[0].caption, "Time Warning");
  EXPECT_EQ(Host().messageBoxes[1].text, "Bad");
  ResetHostState();
}

TEST(WindowsCalls, CursorsAndFormatting) {
  ResetHostState();
  HCURSOR wait = LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_WAIT_ID));
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait, LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_WAIT_ID)));
  // SetCursor returns the cursor it replaces; comparing handles works because loading the same
  // system cursor twice gives the same one.
  EXPECT_EQ(SetCursor(wait), LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_ARROW_ID)));  // the arrow to start with
  EXPECT_EQ(Host().currentCursor, wait);

  char buf[256];
  // The result counts the line break but not the terminator: 21 characters.
  EXPECT_EQ(wsprintfA(buf, "map channel %d, id %d.\n", 5, 3), 21);
  EXPECT_STREQ(buf, "map channel 5, id 3.\n");
  ResetHostState();
}

// Without the document opener the user is told where the document is, as a path: a file
// address's escapes are decoded, anything else is named as given. Nothing is started.
TEST(WindowsCalls, OpeningADocumentWithoutAnOpenerNamesIt) {
  struct Case {
    const char* document;
    const char* named;
  };
  // The first address has valid escapes (%20, %23, %2E) to decode. In the second, "%/x" and "%4"
  // lack two hex digits and stay as they are, and the web address is not a file address at all.
  for (const Case& c : {Case{"file:///tmp/a%20b%23c/help%2Ehtml", "/tmp/a b#c/help.html"},
                        Case{"file:///tmp/100%/x%4", "/tmp/100%/x%4"},
                        Case{"https://example.org/help.html", "https://example.org/help.html"}}) {
    SCOPED_TRACE(c.document);
    // Each case starts from an empty record, so the check for exactly one message box holds on
    // every pass.
    ResetHostState();
    Host().documentOpener = "/nonexistent/maploom-test/xdg-open";
    ShellExecuteA(nullptr, "open", c.document, nullptr, nullptr, SW_SHOWNORMAL);
    ASSERT_EQ(Host().messageBoxes.size(), 1u);
    EXPECT_EQ(Host().messageBoxes[0].caption, "No Document Opener");
    EXPECT_EQ(Host().messageBoxes[0].text,
              std::string("There is no program to open documents with (/nonexistent/maploom-test/xdg-open was "
                          "not found).\nOpen this file yourself:\n") +
                  c.named + "\n");
  }
  ResetHostState();
}

}  // namespace
}  // namespace standalone
