// The window system without the toolkit, as the batch program uses it: dialogs and controls as
// message targets, windows of our own classes, and the scripted message boxes, file dialogs and
// clipboard.
#include "platform/memory.h"
#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "tests/support/window_fixture.h"
#include "tests/window/test_template.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class HeadlessTest : public testsupport::ScriptedWindowsTest {
 protected:
  static void SetUpTestSuite() { RegisterTestResources(); }
  void SetUp() override {
    ScriptedWindowsTest::SetUp();
    g_seen.clear();
    g_handler = nullptr;
  }
};

TEST_F(HeadlessTest, DialogRunsItsPostedQueueWithoutAScreen) {
  std::string field, cut;
  LRESULT items = 0;
  UINT checked = 0;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == kStartCommand) {
      SetDlgItemText(d, kEditId, "\x84hnlich");
      char buffer[32];
      GetDlgItemText(d, kEditId, buffer, sizeof buffer);
      field = buffer;
      GetDlgItemText(d, kEditId, buffer, 4);  // at most size - 1 characters
      cut = buffer;
      SendDlgItemMessage(d, kListId, LB_ADDSTRING, 0, LPARAM("one"));
      SendDlgItemMessage(d, kListId, LB_ADDSTRING, 0, LPARAM("two"));
      items = SendDlgItemMessage(d, kListId, LB_GETCOUNT, 0, 0);
      ClickControl(d, kCheckId);
      PostMessage(d, WM_USER, 0, 0);
      return TRUE;
    }
    if (m == WM_USER) {
      checked = IsDlgButtonChecked(d, kCheckId);
      EndDialog(d, 3);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_FALSE(WindowSystemAvailable());
  EXPECT_EQ(DialogBoxParam(GetProgramInstance(), "PrObE", nullptr, TestDialogProc, 0), 3);
  EXPECT_EQ(field, "\x84hnlich");
  EXPECT_EQ(cut, "\x84hn");
  EXPECT_EQ(items, 2);
  EXPECT_EQ(checked, 1u);
  EXPECT_EQ(SeenCommands(), (std::vector<WPARAM>{kStartCommand, WPARAM(kCheckId)}));
}

TEST_F(HeadlessTest, MissingOrUnbuildableTemplatesFail) {
  EXPECT_EQ(DialogBoxParam(GetProgramInstance(), "nothing", nullptr, TestDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParam(GetProgramInstance(), "broken", nullptr, TestDialogProc, 0), -1);
  EXPECT_TRUE(g_seen.empty());  // no procedure ran for either
}

TEST_F(HeadlessTest, DialogNobodyCanEndReturnsInsteadOfHanging) {
  EXPECT_EQ(DialogBoxParam(GetProgramInstance(), "probe", nullptr, TestDialogProc, 0), -1);
  EXPECT_EQ(g_seen.front().message, UINT(WM_INITDIALOG));
  EXPECT_EQ(g_seen.back().message, UINT(WM_DESTROY));
}

// A group box is a frame and a label is a label, whatever their style says: the dialog's first
// focus and the Tab key both pass over them to the controls that take the keys.
TEST_F(HeadlessTest, GroupBoxesAndLabelsNeverTakeTheFocus) {
  WPARAM first = 0;
  std::vector<int> focused;  // after the initialisation, then after each Tab
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      first = w;
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == kStartCommand) {
      for (int i = 0; i < 3; ++i) {
        HWND focus = GetFocus();
        focused.push_back(focus == GetDlgItem(d, kEditId) ? kEditId
                          : focus == GetDlgItem(d, IDOK)  ? IDOK
                                                          : 0);
        PressKey(d, VK_TAB);
      }
      EndDialog(d, 1);
      return TRUE;
    }
    return FALSE;
  };
  HWND edit = nullptr;
  RunWhenDialogShows("framed", [&edit](HWND d) { edit = GetDlgItem(d, kEditId); });
  ASSERT_EQ(DialogBoxParam(GetProgramInstance(), "Framed", nullptr, TestDialogProc, 0), 1);
  EXPECT_EQ(first, WPARAM(edit));
  EXPECT_EQ(focused, (std::vector<int>{kEditId, IDOK, kEditId}));
}

TEST_F(HeadlessTest, ListBoxNeverSortsAndSelectsLikeShiftAndCtrlClicks) {
  HWND list = nullptr;
  std::vector<int> marked(4, -1);
  LRESULT count = 0, single = 0;
  g_handler = [&](HWND d, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) PostMessage(d, WM_USER, 0, 0);  // clicks wait until it shows
    if (m != WM_USER) return FALSE;
    list = GetDlgItem(d, kListId);
    for (const char* item : {"b", "c", "a"}) SendMessage(list, LB_ADDSTRING, 0, LPARAM(item));
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 1, LPARAM("d")), 1);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 9, LPARAM("x")), LB_ERR);
    SelectListItems(d, kListId, {3, 0, 2, 0});  // the second click on 0 takes it off again
    count = SendMessage(list, LB_GETSELITEMS, marked.size(), LPARAM(marked.data()));
    single = SendMessage(list, LB_GETSELCOUNT, 0, 0);
    char text[256];
    SendMessage(list, LB_GETTEXT, 1, LPARAM(text));
    EXPECT_STREQ(text, "d");
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, LPARAM(text)), LB_ERR);
    EndDialog(d, 1);
    return TRUE;
  };
  EXPECT_EQ(DialogBoxParam(GetProgramInstance(), "probe", nullptr, TestDialogProc, 0), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::vector<int>(marked.begin(), marked.begin() + 2), (std::vector<int>{2, 3}));
  EXPECT_EQ(single, 2);
}

int g_created = 0, g_destroyed = 0;
LRESULT CountingProc(HWND w, UINT m, WPARAM wParam, LPARAM lParam) {
  if (m == WM_CREATE) ++g_created;
  if (m == WM_DESTROY) ++g_destroyed;
  if (m == WM_USER) return LRESULT(lParam) * 2;
  return DefWindowProc(w, m, wParam, lParam);
}

TEST_F(HeadlessTest, WindowsOfOwnClassesAreMessageTargets) {
  WNDCLASS wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = "Counter";
  ASSERT_TRUE(RegisterClass(&wc));
  EXPECT_FALSE(RegisterClass(&wc));  // a second registration of the name
  HWND w = CreateWindow("counter", "title", 0, 0, 0, 10, 10, nullptr, 0, nullptr, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_created, 1);
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 21), 42);
  char text[8];
  EXPECT_EQ(GetWindowText(w, text, sizeof text), 5);
  SendMessage(w, WM_CLOSE, 0, 0);  // the default answer destroys the window
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 1), 0);  // a dead handle is answered, not followed
}

// Files dropped on a window that goes before it reads them are freed with its queued messages:
// the sanitizer build's leak check sees the paths otherwise. The messages posted after it move
// the queue past the place the drop stood in, so that no stale copy of the pointer is left.
TEST_F(HeadlessTest, DropQueuedForADestroyedWindowIsFreed) {
  WNDCLASS wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = "DropTarget";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND target = CreateWindow("DropTarget", "", 0, 0, 0, 10, 10, nullptr, 0, nullptr, 0);
  HWND other = CreateWindow("DropTarget", "", 0, 0, 0, 10, 10, nullptr, 0, nullptr, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(other, nullptr);
  DragAcceptFiles(target, TRUE);
  DropFiles(target, {"/tmp/never-read-a-rather-long-name-that-is-not-kept-inline.dbf"});
  EXPECT_TRUE(PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE));
  DestroyWindow(target);
  EXPECT_FALSE(PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE));
  MSG msg;
  for (int i = 0; i < 200; ++i) {
    PostMessage(other, WM_USER, 0, 0);
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  DestroyWindow(other);
}

TEST_F(HeadlessTest, ScriptedMessageBoxesAnswerFromQueueThenResponderAndAreRecorded) {
  QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "The database (x)\ncould not be opened.", "Error",
                       MB_OKCANCEL | MB_ICONEXCLAMATION),
            IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "plain", "Vantro", MB_OK), IDOK);
  SetMessageBoxResponder([](const MessageBoxRecord& r) { return r.caption == "Ask" ? IDCANCEL : IDOK; });
  EXPECT_EQ(MessageBox(nullptr, "sure?", "Ask", MB_OKCANCEL), IDCANCEL);
  const auto& boxes = RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "The database (x)\ncould not be opened.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].flags, MB_OKCANCEL | MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[0].owner, nullptr);
}

TEST_F(HeadlessTest, ScriptedFileDialogsFillTheCallersBufferOrCancel) {
  char path[8] = "keep";
  OPENFILENAME ofn{};
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Open File";
  QueueFileDialogAnswer("/tmp/catalog.dbf");
  QueueFileDialogAnswer(nullptr);
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(path, "/tmp/ca");  // cut to the buffer
  std::strcpy(path, "keep");
  ofn.lpstrTitle = "Save Converted File As";
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_FALSE(GetSaveFileName(&ofn));  // nothing queued: cancelled
  EXPECT_STREQ(path, "keep");
  EXPECT_EQ(RecordedFileDialogTitles(),
            (std::vector<std::string>{"Open File", "Save Converted File As", "Save Converted File As"}));
}

TEST_F(HeadlessTest, ClipboardKeepsTheOemTextHandedOver) {
  const char text[] = "line\r\n\x84";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(block), text, sizeof text);
  GlobalUnlock(block);
  EXPECT_FALSE(SetClipboardData(CF_OEMTEXT, block));  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(SetClipboardData(CF_OEMTEXT, block));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(ScriptedClipboardText(), "line\r\n\x84");
}

}  // namespace
