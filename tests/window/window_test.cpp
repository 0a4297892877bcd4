// The window system with the toolkit running (offscreen): modal dialogs and their start command,
// work loops that pump, the dialog keys, list boxes, painting of our own classes, menus, nested
// dialogs, capture and timers, and text typed through the real widgets.
#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "tests/support/window_fixture.h"
#include "tests/window/test_template.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

class WindowTest : public testsupport::WindowSystemTest {
 protected:
  static void SetUpTestSuite() {
    WindowSystemTest::SetUpTestSuite();
    RegisterTestResources();
  }
  void SetUp() override {
    WindowSystemTest::SetUp();
    g_seen.clear();
    g_handler = nullptr;
  }
  static int RunProbe(LPARAM param = 0) {
    return DialogBoxParam(GetProgramInstance(), "probe", nullptr, TestDialogProc, param);
  }
};

// Runs `act` on the toolkit's own dialog of type W once one shows, looking again on every turn
// of its loop, however long a loaded machine takes to show it (a dialog that never shows leaves
// its test to the CTest timeout).
template <typename W>
void WhenShown(std::function<void(W*)> act) {
  RunAfter(1, [act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<W*>(w); shown && shown->isVisible()) {
        act(shown);
        return;
      }
    WhenShown<W>(act);
  });
}

QWidget* ProbeWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == QStringLiteral("Probe")) return w;
  return nullptr;
}

QLineEdit* ProbeEdit() {
  for (QLineEdit* e : ProbeWindow()->findChildren<QLineEdit*>())
    if (!qobject_cast<QComboBox*>(e->parentWidget())) return e;
  return nullptr;
}

// Ends the dialog with 5 when WM_USER arrives; everything else is left to the platform.
BOOL EndOnUser(HWND d, UINT m, WPARAM, LPARAM) {
  if (m == WM_USER) EndDialog(d, 5);
  return m == WM_USER;
}

TEST_F(WindowTest, PostedStartCommandArrivesOnceTheDialogIsShownAndPainted) {
  bool visibleAtStart = false, aliveAfterEnd = false;
  int paintsBeforeStart = -1;
  LPARAM initParam = 0;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_INITDIALOG) {
      initParam = l;
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      PostMessage(d, WM_COMMAND, kStartCommand + 1, 0);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == kStartCommand) {
      visibleAtStart = IsWindowVisible(d);
      paintsBeforeStart = CountSeen(WM_PAINT);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == kStartCommand + 1) {
      EndDialog(d, 7);
      aliveAfterEnd = IsWindow(d);  // the end comes when this handler returns
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(RunProbe(42), 7);
  EXPECT_EQ(initParam, 42);
  EXPECT_TRUE(visibleAtStart);
  EXPECT_GT(paintsBeforeStart, 0);
  EXPECT_TRUE(aliveAfterEnd);
  EXPECT_EQ(SeenCommands(), (std::vector<WPARAM>{kStartCommand, kStartCommand + 1}));
}

TEST_F(WindowTest, BusyLoopThatPumpsSeesCancelButNoDialogKeys) {
  bool running = false, cancelled = false;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m != WM_COMMAND) return FALSE;
    if (LOWORD(w) == kStartCommand) {
      running = true;
      RunAfter(20, [d] {
        PressKey(d, VK_ESCAPE);
        PressKey(d, VK_RETURN);
      });
      RunAfter(50, [d] { ClickControl(d, kStopId); });
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (running && std::chrono::steady_clock::now() < giveUp) PumpWaitingMessages();
      cancelled = !running;
      EndDialog(d, 1);
    }
    if (LOWORD(w) == kStopId) running = false;
    return TRUE;
  };
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(SeenCommands(), (std::vector<WPARAM>{kStartCommand, kStopId}));
}

// A loop that pumps in a burst (a search testing fields) and then slowly (an import of a slow
// listing) must not lose its next pumps to the burst, wherever the burst stops: the click lands
// within a few slow calls.
TEST_F(WindowTest, SlowPumpsAfterABurstStillSeeCancel) {
  for (int burst : {100'000, 100'005, 100'016}) {
    SCOPED_TRACE(burst);
    bool stopped = false;
    int slowCalls = -1;
    g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
      if (m == WM_INITDIALOG) {
        PostMessage(d, WM_COMMAND, kStartCommand, 0);
        return TRUE;
      }
      if (m != WM_COMMAND) return FALSE;
      if (LOWORD(w) == kStopId) stopped = true;
      if (LOWORD(w) != kStartCommand) return TRUE;
      for (int i = 0; i < burst; ++i) PumpWaitingMessages();
      RunAfter(0, [d] { ClickControl(d, kStopId); });
      for (int call = 1; call <= 20 && !stopped; ++call) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PumpWaitingMessages();
        if (stopped) slowCalls = call;
      }
      EndDialog(d, 1);
      return TRUE;
    };
    EXPECT_EQ(RunProbe(), 1);
    EXPECT_GE(slowCalls, 1);
    EXPECT_LE(slowCalls, 3);
  }
}

TEST_F(WindowTest, DialogKeysBecomeCommandsThatEndNothing) {
  struct Case {
    const char* what;
    int focus;
    WPARAM key;
    WPARAM command;
  };
  const Case cases[] = {
      {"Enter in a field presses the default button", kEditId, VK_RETURN, IDOK},
      {"Enter in the combo box presses the default button", kComboId, VK_RETURN, IDOK},
      {"Enter on a push button presses that button", kStopId, VK_RETURN, kStopId},
      {"Escape arrives as Cancel", kEditId, VK_ESCAPE, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_seen.clear();
    g_handler = EndOnUser;
    RunWhenDialogShows("PROBE", [&c](HWND d) {
      SetFocus(GetDlgItem(d, c.focus));
      PressKey(nullptr, c.key);
      PostMessage(d, WM_USER, 0, 0);
    });
    EXPECT_EQ(RunProbe(), 5);
    EXPECT_EQ(SeenCommands(), std::vector<WPARAM>{c.command});
  }
}

TEST_F(WindowTest, RealKeysReachTheFieldsThroughCodePage437) {
  std::string typed;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
      char buffer[16];
      GetDlgItemText(d, kEditId, buffer, sizeof buffer);
      typed = buffer;
      EndDialog(d, 1);
    }
    return m == WM_COMMAND;
  };
  RunWhenDialogShows("probe", [](HWND d) {
    SetFocus(GetDlgItem(d, kEditId));
    QLineEdit* edit = ProbeEdit();
    ASSERT_NE(edit, nullptr);
    // é is in the table (0x82), the euro sign is not.
    QKeyEvent text(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC"));
    QCoreApplication::sendEvent(edit, &text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
  });
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_EQ(typed, "a\x82?");
  EXPECT_EQ(CountSeen(WM_COMMAND), 2);  // EN_CHANGE, then the default button
}

// The toolkit builds each key event on its stack, so one key after another usually comes at the
// same address; every one of them is a new key, and Enter after typing still presses the default
// button, as does Enter after Escape.
TEST_F(WindowTest, KeysThatArriveAtTheAddressOfTheLastOneAreNewKeys) {
  g_handler = [](HWND d, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_USER) EndDialog(d, 1);
    return m == WM_COMMAND || m == WM_USER;
  };
  RunWhenDialogShows("probe", [](HWND d) {
    SetFocus(GetDlgItem(d, kEditId));
    QLineEdit* edit = ProbeEdit();
    ASSERT_NE(edit, nullptr);
    std::optional<QKeyEvent> key;
    key.emplace(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(edit, &*key);
    key.emplace(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &*key);
    key.emplace(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &*key);
    key.emplace(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &*key);
    PostMessage(d, WM_USER, 0, 0);  // after what the keys posted
  });
  EXPECT_EQ(RunProbe(), 1);
  // EN_CHANGE, the default button, Escape as IDCANCEL, the default button again.
  std::vector<WPARAM> ids;
  for (WPARAM c : SeenCommands()) ids.push_back(LOWORD(c));
  EXPECT_EQ(ids, (std::vector<WPARAM>{kEditId, IDOK, IDCANCEL, IDOK}));
}

TEST_F(WindowTest, CloseBoxBecomesSystemCommandThenCloseThenCancel) {
  g_handler = [](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) PostMessage(d, WM_USER, 0, 0);
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [](HWND) { ProbeWindow()->close(); });
  EXPECT_EQ(RunProbe(), 5);
  std::vector<UINT> sequence;
  for (const Seen& s : g_seen)
    if (s.message == WM_SYSCOMMAND || s.message == WM_CLOSE || s.message == WM_COMMAND)
      sequence.push_back(s.message);
  EXPECT_EQ(sequence, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_COMMAND}));
  EXPECT_EQ(g_seen[0].message, UINT(WM_INITDIALOG));
}

TEST_F(WindowTest, ExtendedListKeepsInsertionOrderAndReturnsMarksAscending) {
  std::vector<int> all(8, -1), firstTwo(2, -1);
  LRESULT marked = 0, firstCount = 0, caret = 0, shown = 0;
  char text[256] = {};
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m != WM_USER) return FALSE;
    HWND list = GetDlgItem(d, kListId);
    marked = SendMessage(list, LB_GETSELITEMS, all.size(), LPARAM(all.data()));
    firstCount = SendMessage(list, LB_GETSELITEMS, 2, LPARAM(firstTwo.data()));
    caret = SendMessage(list, LB_GETCARETINDEX, 0, 0);
    SendMessage(list, LB_GETTEXT, 0, LPARAM(text));
    shown = ProbeWindow()->findChild<QListWidget*>()->selectedItems().size();
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [](HWND d) {
    HWND list = GetDlgItem(d, kListId);
    for (const char* item : {"delta", "alpha", "charlie"}) SendMessage(list, LB_ADDSTRING, 0, LPARAM(item));
    SendMessage(list, LB_INSERTSTRING, WPARAM(-1), LPARAM("bravo"));
    SelectListItems(d, kListId, {3, 0, 2});
    PostMessage(d, WM_USER, 0, 0);
  });
  EXPECT_EQ(RunProbe(), 5);
  EXPECT_EQ(marked, 3);
  EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 3), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(firstCount, 2);
  EXPECT_EQ(firstTwo, (std::vector<int>{0, 2}));
  EXPECT_EQ(caret, 2);  // the last item clicked
  EXPECT_STREQ(text, "delta");
  EXPECT_EQ(shown, 3);
  const WPARAM selChange = WPARAM(MAKELPARAM(kListId, LBN_SELCHANGE));
  EXPECT_EQ(SeenCommands(), (std::vector<WPARAM>{selChange, selChange, selChange}));
}

// A focused list box takes the movement keys (one line, a page, either end) and Return as its
// double click, which is followed by the default button as from any control.
TEST_F(WindowTest, ListKeysMoveTheCaretAndReturnIsTheDoubleClick) {
  std::vector<LRESULT> carets;
  int currentRow = -1;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m != WM_USER) return FALSE;
    currentRow = ProbeWindow()->findChild<QListWidget*>()->currentRow();
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [&](HWND d) {
    HWND list = GetDlgItem(d, kListId);
    for (int i = 0; i < 30; ++i) {
      char item[8];
      std::snprintf(item, sizeof item, "i%02d", i);
      SendMessage(list, LB_ADDSTRING, 0, LPARAM(item));
    }
    SetFocus(list);
    for (WPARAM key : {VK_DOWN, VK_END, VK_UP, VK_HOME, VK_UP, VK_NEXT, VK_NEXT, VK_PRIOR, VK_PRIOR}) {
      PressKey(d, key);
      carets.push_back(SendMessage(list, LB_GETCURSEL, 0, 0));
    }
    PressKey(d, VK_RETURN);
    PostMessage(d, WM_USER, 0, 0);
  });
  EXPECT_EQ(RunProbe(), 5);
  ASSERT_EQ(carets.size(), 9u);
  EXPECT_EQ(std::vector<LRESULT>(carets.begin(), carets.begin() + 5), (std::vector<LRESULT>{0, 29, 28, 0, 0}));
  const LRESULT page = carets[5];
  EXPECT_GT(page, 1);  // more than a line: the lines the box shows
  EXPECT_LT(page, 29);
  EXPECT_EQ(carets[6], std::min<LRESULT>(2 * page, 29));
  EXPECT_EQ(carets[7], std::min<LRESULT>(2 * page, 29) - page);
  EXPECT_EQ(carets[8], 0);
  EXPECT_EQ(currentRow, 0);  // the view follows
  const std::vector<WPARAM> commands = SeenCommands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[commands.size() - 2], WPARAM(MAKELPARAM(kListId, LBN_DBLCLK)));
  EXPECT_EQ(commands.back(), WPARAM(MAKELPARAM(IDOK, BN_CLICKED)));
}

TEST_F(WindowTest, OwnClassPaintsThroughThePaintingCalls) {
  COLORREF left = 0, right = 0;
  bool darkTextInMiddle = false;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m != WM_USER) return FALSE;
    HWND bar = GetDlgItem(d, kBarId);
    RECT client;
    GetClientRect(bar, &client);
    GetWindowPixel(bar, 2, 2, &left);
    GetWindowPixel(bar, client.right - 2, 2, &right);
    for (int x = client.right / 2; x < client.right && !darkTextInMiddle; ++x)
      for (int y = 0; y < client.bottom; ++y) {
        COLORREF c = 0xFFFFFF;
        GetWindowPixel(bar, x, y, &c);
        if ((c & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && ((c >> 16) & 0xFF) < 96) darkTextInMiddle = true;
      }
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [](HWND d) { PostMessage(d, WM_USER, 0, 0); });
  EXPECT_EQ(RunProbe(), 5);
  EXPECT_EQ(left, RGB(255, 0, 0));
  EXPECT_EQ(right, RGB(255, 255, 255));
  EXPECT_TRUE(darkTextInMiddle);
  EXPECT_EQ(g_seen.back().message, UINT(WM_DESTROY));  // the bar went with its dialog
}

// The dialog asks for white between controls and every control asks for yellow: the check box
// shows yellow behind its text, the label across the group's frame leaves the line visible, and
// the group box keeps its inside the dialog's white.
TEST_F(WindowTest, ControlBrushesPaintBehindTextsButNotOverFramesOrGroups) {
  const QColor white(255, 255, 255), yellow(255, 255, 0);
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
  auto hasYellow = [&](const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == yellow) return true;
    return false;
  };
  bool checkYellow = false, labelYellow = false, lineShows = false, titleYellow = false;
  QColor inside;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_CTLCOLOR) {
      auto* info = reinterpret_cast<CTLCOLORINFO*>(l);
      info->background = info->controlId == 0 ? GetStockBrush(WHITE_BRUSH) : brush;
      return TRUE;
    }
    if (m != WM_USER) return FALSE;
    QWidget* surface = ProbeWindow()->findChild<QCheckBox*>()->parentWidget();
    QImage all = surface->grab().toImage();
    auto area = [&](QWidget* control) { return all.copy(control->geometry()); };
    checkYellow = hasYellow(area(surface->findChild<QCheckBox*>()));
    for (QLabel* label : surface->findChildren<QLabel*>()) {
      if (label->text() != QStringLiteral("Across")) continue;
      labelYellow = hasYellow(area(label));
      QRect below = label->geometry().adjusted(0, label->fontMetrics().height(), 0, 0);
      QImage rows = all.copy(below);
      for (int y = 0; y < rows.height(); ++y) {
        QColor c = rows.pixelColor(rows.width() / 2, y);
        if (c != white && c != yellow) lineShows = true;
      }
    }
    QGroupBox* group = surface->findChild<QGroupBox*>();
    titleYellow = hasYellow(all.copy(group->x(), group->y(), group->width(), group->fontMetrics().height()));
    // Between the list and the combo box, inside the group.
    QRect list = surface->findChild<QListWidget*>()->geometry();
    inside = all.pixelColor(list.right() + 3, list.center().y());
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [](HWND d) { PostMessage(d, WM_USER, 0, 0); });
  EXPECT_EQ(RunProbe(), 5);
  DeleteObject(brush);
  EXPECT_TRUE(checkYellow);
  EXPECT_TRUE(labelYellow);
  EXPECT_TRUE(lineShows);
  EXPECT_TRUE(titleYellow);
  EXPECT_EQ(inside, white);
}

// A text colour chosen for the controls is that of usable ones: a disabled button keeps the
// desktop's greyed text, so the user sees that it does not answer.
TEST_F(WindowTest, DisabledButtonShowsGreyedTextWhateverTheTextColour) {
  // Smoothed glyphs blend with the button face; their cores stay plainly red.
  auto Reddish = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
  bool redWhenEnabled = false, redWhenDisabled = true;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_CTLCOLOR) {
      reinterpret_cast<CTLCOLORINFO*>(l)->textColor = RGB(255, 0, 0);
      return TRUE;
    }
    if (m != WM_USER) return FALSE;
    auto showsRed = [&] {
      for (QPushButton* b : ProbeWindow()->findChildren<QPushButton*>()) {
        if (b->text() != QStringLiteral("Stop")) continue;
        QImage image = b->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x)
            if (Reddish(image.pixelColor(x, y))) return true;
      }
      return false;
    };
    redWhenEnabled = showsRed();
    EnableWindow(GetDlgItem(d, kStopId), FALSE);
    redWhenDisabled = showsRed();
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [](HWND d) { PostMessage(d, WM_USER, 0, 0); });
  EXPECT_EQ(RunProbe(), 5);
  EXPECT_TRUE(redWhenEnabled);
  EXPECT_FALSE(redWhenDisabled);
}

// The program asks its file dialogs for the default extension "*": a name typed without one
// takes the extension of the file type shown, and none when that type leaves it open; a name
// typed with an extension keeps it.
TEST_F(WindowTest, SaveDialogGivesATypedNameTheExtensionOfTheFileTypeShown) {
  struct Case {
    const char* filter;  // pairs, the literal's own NUL ending the list
    const char* typed;
    const char* chosen;
  };
  const Case cases[] = {
      {"DBase III files (*.dbf)\0*.dbf\0", "newcat", "newcat.dbf"},
      {"DBase III files (*.dbf)\0*.dbf\0", "notes.txt", "notes.txt"},
      {"All files (*.*)\0*.*\0", "newcat", "newcat"},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  EnableScriptedMode(FALSE);
  for (const Case& c : cases) {
    char path[512] = {};
    OPENFILENAME ofn{nullptr,
                     c.filter,
                     1,
                     path,
                     sizeof path,
                     "Save Converted File As",
                     OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                     "*"};
    QString typed = folder.filePath(QString::fromLatin1(c.typed));
    WhenShown<QFileDialog>([typed](QFileDialog* dialog) {
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(typed);                   // as the user types it
      static_cast<QDialog*>(dialog)->accept();  // public there, the file dialog's own runs
    });
    EXPECT_TRUE(GetSaveFileName(&ofn)) << c.typed;
    EXPECT_EQ(std::string(path), folder.filePath(QString::fromLatin1(c.chosen)).toStdString()) << c.filter;
  }
  EnableScriptedMode(TRUE);
}

// A short text under a long caption: the box is wide enough for the caption in a title bar's
// bold and, beside it, the window manager's buttons (about a line square each, three of them).
TEST_F(WindowTest, MessageBoxIsAsWideAsItsCaption) {
  const char* caption = "A caption much longer than its text";
  int boxWidth = 0, captionWidth = 0, line = 0;
  EnableScriptedMode(FALSE);
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    QFont bold = box->font();
    bold.setBold(true);
    captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
    line = QFontMetrics(bold).height();
    boxWidth = box->width();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(MessageBox(nullptr, "Done", caption, MB_OK), IDOK);
  EnableScriptedMode(TRUE);
  EXPECT_GT(captionWidth, 0);
  EXPECT_GE(boxWidth, captionWidth + 3 * line);
}

TEST_F(WindowTest, GreyedPopupCannotBeOpenedAndCommandItemsPostCommands) {
  BOOL file = FALSE, reports = TRUE, reportItem = TRUE, help = FALSE, exitItem = FALSE;
  std::vector<int> greyed;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_INITDIALOG) {
      HMENU bar = GetMenu(d);
      HMENU popup = CreatePopupMenu();
      AppendMenu(popup, MF_STRING, 2000, "First report");
      AppendMenu(bar, MF_POPUP | MF_GRAYED, std::uintptr_t(popup), "&Reports");
      AppendMenu(bar, MF_STRING, 500, "&Help");
      DrawMenuBar(d);
      return TRUE;
    }
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [&](HWND d) {
    greyed = {MenuBarItemGrayed(d, 0), MenuBarItemGrayed(d, 1), MenuBarItemGrayed(d, 2),
              MenuBarItemGrayed(d, 3), MenuItemGrayed(d, 202),  MenuItemGrayed(d, 2000),
              MenuItemGrayed(d, 500),  MenuItemGrayed(d, 999)};
    file = OpenMenuBarPopup(d, 0);
    reports = OpenMenuBarPopup(d, 1);
    reportItem = ChooseMenuItem(d, 2000);
    help = ChooseMenuItem(d, 500);
    exitItem = ChooseMenuItem(d, 202);
    PostMessage(d, WM_USER, 0, 0);
  });
  EXPECT_EQ(RunProbe(), 5);
  EXPECT_TRUE(file);
  EXPECT_FALSE(reports);
  EXPECT_FALSE(reportItem);
  EXPECT_TRUE(help);
  EXPECT_TRUE(exitItem);
  // File, the greyed Reports, Help, no fourth item; Exit, the report inside the greyed pop-up,
  // Help, a command nobody added.
  EXPECT_EQ(greyed, (std::vector<int>{0, 1, 0, -1, 0, 1, 0, -1}));
  EXPECT_EQ(SeenCommands(), (std::vector<WPARAM>{500, 202}));
}

BOOL InnerProc(HWND d, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && LOWORD(w) == IDOK) EndDialog(d, 9);
  return m == WM_COMMAND;
}

TEST_F(WindowTest, NestedDialogFromInsideAPumpingLoopTakesItsKeysAndFreesItsOwner) {
  int innerResult = 0;
  BOOL ownerEnabledMeanwhile = TRUE, ownerEnabledAfter = FALSE;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == kStartCommand) {
      bool done = false;
      RunAfter(10, [&, d] {
        RunWhenDialogShows("inner", [&, d](HWND inner) {
          ownerEnabledMeanwhile = IsWindowEnabled(d);
          PressKey(inner, VK_RETURN);  // a modal dialog of its own takes Enter, loop or not
        });
        innerResult = DialogBoxParam(GetProgramInstance(), "Inner", GetDlgItem(d, kBarId), InnerProc, 0);
        done = true;
      });
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!done && std::chrono::steady_clock::now() < giveUp) PumpWaitingMessages();
      ownerEnabledAfter = IsWindowEnabled(d);
      EndDialog(d, 1);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_EQ(innerResult, 9);
  EXPECT_FALSE(ownerEnabledMeanwhile);  // owned through a control: its dialog is disabled
  EXPECT_TRUE(ownerEnabledAfter);
}

TEST_F(WindowTest, FocusReturnsToTheOwnersFieldWhenADialogEnds) {
  HWND focusAfter = nullptr, field = nullptr;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == kStartCommand) {
      field = GetDlgItem(d, kEditId);
      SetFocus(field);  // the caret stands in a field when the user presses Enter there
      RunWhenDialogShows("inner", [](HWND inner) { PressKey(inner, VK_RETURN); });
      DialogBoxParam(GetProgramInstance(), "Inner", d, InnerProc, 0);
      focusAfter = GetFocus();
      EndDialog(d, 1);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_NE(field, nullptr);
  EXPECT_EQ(focusAfter, field);
}

TEST_F(WindowTest, CapturedClicksAndTimerEndASplash) {
  g_handler = [](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    switch (m) {
      case WM_INITDIALOG:
        SetCapture(d);
        SetTimer(d, 111, 40);
        return TRUE;
      case WM_TIMER:
        if (w == 111) EndDialog(d, 1);
        return TRUE;
      case WM_DESTROY:
        KillTimer(d, 111);
        ReleaseCapture();
        return FALSE;
      default:
        return FALSE;
    }
  };
  RunWhenDialogShows("probe", [](HWND d) {
    ClickControl(d, kStopId);  // lands on the capturing dialog, not on the button
    PressKey(d, VK_RETURN);    // still a command, for the procedure to ignore
  });
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_EQ(CountSeen(WM_LBUTTONDOWN), 1);
  EXPECT_EQ(CountSeen(WM_TIMER), 1);
  EXPECT_EQ(SeenCommands(), std::vector<WPARAM>{IDOK});
}

// A dialog is owned by the window it was opened from, on screen too (the window manager keeps it
// above its owner), and asks for exactly the title-bar buttons of its style; an empty caption
// stays empty instead of turning into the program's name; an owned dialog shows its owner's icon.
TEST_F(WindowTest, DialogsAreOwnedOnScreenWithTheirStylesButtonsAndTheOwnersIcon) {
  struct Seen {
    HWND window = nullptr, owner = nullptr, viewOwner = nullptr;
    UINT buttons = 0;
    std::string title;
    BOOL icon = FALSE;
  } probe, owned;
  HICON icon = LoadIcon(GetProgramInstance(), "probe");
  ASSERT_NE(icon, nullptr);
  auto look = [](HWND d, Seen* seen) {
    seen->window = d;
    seen->owner = GetWindow(d, GW_OWNER);
    seen->viewOwner = ViewOwner(d);
    seen->buttons = ViewTitleBarButtons(d);
    seen->title = ViewTitle(d);
    seen->icon = ViewHasIcon(d);
  };
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      SetClassIcon(d, icon);
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == kStartCommand) {
      look(d, &probe);
      RunWhenDialogShows("owned", [&](HWND o) {
        look(o, &owned);
        PressKey(o, VK_RETURN);
      });
      DialogBoxParam(GetProgramInstance(), "Owned", d, InnerProc, 0);
      EndDialog(d, 1);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(RunProbe(), 1);
  SetClassIcon(nullptr, nullptr);
  DestroyIcon(icon);
  EXPECT_EQ(probe.owner, nullptr);
  EXPECT_EQ(probe.viewOwner, nullptr);
  EXPECT_EQ(probe.buttons, kTitleBar | kTitleClose | kTitleMinimize) << "caption, system menu, minimise box";
  EXPECT_EQ(probe.title, "Probe");
  ASSERT_NE(owned.window, nullptr);
  EXPECT_EQ(owned.owner, probe.window);
  EXPECT_EQ(owned.viewOwner, probe.window);
  EXPECT_EQ(owned.buttons, kTitleBar | kTitleClose) << "a modal frame: no minimise or maximise button";
  EXPECT_EQ(owned.title, " ") << "an empty caption must not show the program's name";
  EXPECT_TRUE(owned.icon);
}

// The focused push button is the default while it has the focus: Enter presses it, and it is
// drawn so. With the focus on anything else the template's default button is both again. The
// focus shows on a check box as the style draws it.
TEST_F(WindowTest, FocusedPushButtonTakesTheDefaultLookAndFocusShows) {
  struct Step {
    int focus;
    bool okLooksDefault, stopLooksDefault;
    WPARAM enterCommand;
  };
  const Step steps[] = {
      {kEditId, true, false, IDOK},
      {kStopId, false, true, kStopId},
      {IDOK, true, false, IDOK},
      {kCheckId, true, false, IDOK},
  };
  std::vector<std::string> failures;
  QImage checkFocused, checkUnfocused;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m != WM_COMMAND || LOWORD(w) != kStartCommand) return m == WM_COMMAND;
    for (const Step& step : steps) {
      SetFocus(GetDlgItem(d, step.focus));
      g_seen.clear();
      PressKey(d, VK_RETURN);  // posts the command of the button Enter presses
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      const std::string at = "focus on " + std::to_string(step.focus);
      if (ButtonHasDefaultLook(GetDlgItem(d, IDOK)) != BOOL(step.okLooksDefault))
        failures.push_back(at + ": OK");
      if (ButtonHasDefaultLook(GetDlgItem(d, kStopId)) != BOOL(step.stopLooksDefault))
        failures.push_back(at + ": Stop");
      if (SeenCommands() != std::vector<WPARAM>{step.enterCommand}) failures.push_back(at + ": Enter");
    }
    auto* check = ProbeWindow()->findChild<QCheckBox*>();
    SetFocus(GetDlgItem(d, kCheckId));
    checkFocused = check->grab().toImage();
    SetFocus(GetDlgItem(d, kEditId));
    checkUnfocused = check->grab().toImage();
    EndDialog(d, 1);
    return TRUE;
  };
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_FALSE(checkFocused.isNull());
  EXPECT_NE(checkFocused, checkUnfocused) << "the check box looks the same with and without the focus";
}

// Alt and the letter a label marks move the focus to the control after the label, through the
// real key as well; a label that shows "&" literally marks nothing.
TEST_F(WindowTest, LabelMnemonicMovesTheFocusToTheControlAfterIt) {
  HWND afterAltN = nullptr, afterAltR = nullptr, afterRealKey = nullptr, edit = nullptr, stopButton = nullptr;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m != WM_COMMAND || LOWORD(w) != kStartCommand) return FALSE;
    edit = GetDlgItem(d, kEditId);
    SetFocus(GetDlgItem(d, kStopId));
    PressAltKey(d, 'n');
    afterAltN = GetFocus();
    stopButton = GetDlgItem(d, kStopId);
    SetFocus(stopButton);
    PressAltKey(d, 'D');  // "R&D" is shown as it is written
    afterAltR = GetFocus();
    QWidget* stop = nullptr;
    for (QPushButton* b : ProbeWindow()->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Stop")) stop = b;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_N, Qt::AltModifier, QStringLiteral("n"));
    QCoreApplication::sendEvent(stop, &press);
    afterRealKey = GetFocus();
    EndDialog(d, 1);
    return TRUE;
  };
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_EQ(afterAltN, edit);
  EXPECT_EQ(afterAltR, stopButton) << "a literal & moved the focus";
  EXPECT_EQ(afterRealKey, edit);
}

// A pick from a combo box's list tells the dialog that the selection changed and that the field
// shows new text; typing tells it only of the text. Picking through the real list does the same.
TEST_F(WindowTest, ComboBoxPickSendsSelectionAndEditChanges) {
  std::vector<WPARAM> picked, typed, pickedInView;
  LRESULT selAfterPick = 0, selAfterTyping = 0;
  std::string textAfterPick;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      for (const char* item : {"games", "utils", "fonts"})
        SendDlgItemMessage(d, kComboId, CB_ADDSTRING, 0, LPARAM(item));
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m != WM_COMMAND || LOWORD(w) != kStartCommand) return FALSE;
    auto commandsAfter = [](const std::function<void()>& input) {
      g_seen.clear();
      input();
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      return SeenCommands();
    };
    picked = commandsAfter([d] { PickComboItem(d, kComboId, 1); });
    selAfterPick = SendDlgItemMessage(d, kComboId, CB_GETCURSEL, 0, 0);
    textAfterPick = [&] {
      char text[64];
      GetDlgItemText(d, kComboId, text, sizeof text);
      return std::string(text);
    }();
    typed = commandsAfter([d] { TypeText(d, kComboId, "x"); });
    selAfterTyping = SendDlgItemMessage(d, kComboId, CB_GETCURSEL, 0, 0);
    auto* combo = ProbeWindow()->findChild<QComboBox*>();
    pickedInView = commandsAfter([combo] {
      combo->setCurrentIndex(2);
      emit combo->activated(2);  // what the list sends when the user clicks its item
    });
    EndDialog(d, 1);
    return TRUE;
  };
  EXPECT_EQ(RunProbe(), 1);
  const WPARAM sel = MAKELPARAM(kComboId, CBN_SELCHANGE), edited = MAKELPARAM(kComboId, CBN_EDITCHANGE);
  EXPECT_EQ(picked, (std::vector<WPARAM>{sel, edited}));
  EXPECT_EQ(selAfterPick, 1);
  EXPECT_EQ(textAfterPick, "utils");
  EXPECT_EQ(typed, std::vector<WPARAM>{edited});
  EXPECT_EQ(selAfterTyping, LB_ERR);
  EXPECT_EQ(pickedInView, (std::vector<WPARAM>{sel, edited}));
}

// InvalidateRect marks the rectangle it is given and no more: the next paint is asked for that
// part; a null rectangle marks the whole client area.
TEST_F(WindowTest, InvalidateRectRepaintsOnlyItsRectangle) {
  RECT part{}, whole{}, client{};
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m != WM_COMMAND || LOWORD(w) != kStartCommand) return FALSE;
    HWND bar = GetDlgItem(d, kBarId);
    GetClientRect(bar, &client);
    RECT left{0, 0, 10, client.bottom};
    InvalidateRect(bar, &left, TRUE);
    UpdateWindow(bar);
    part = g_lastBarPaint;
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    whole = g_lastBarPaint;
    EndDialog(d, 1);
    return TRUE;
  };
  EXPECT_EQ(RunProbe(), 1);
  auto same = [](RECT a, RECT b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(same(part, RECT{0, 0, 10, client.bottom}))
      << part.left << "," << part.top << "," << part.right << "," << part.bottom;
  EXPECT_TRUE(same(whole, client)) << whole.left << "," << whole.top << "," << whole.right << ","
                                   << whole.bottom;
}

// The file dialog selects files by the pair's pattern, not by what the display text says in
// parentheses, and matches without regard to case; it shows the display text as it is.
TEST_F(WindowTest, FileDialogSelectsByThePatternOfThePair) {
  const char filter[] = "MERA INDEX (INDEX)\0index*\0";
  char path[512] = {};
  OPENFILENAME ofn{nullptr, filter, 1, path, sizeof path, "Open File", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                   "*"};
  EXPECT_FALSE(GetOpenFileName(&ofn));  // scripted: no answer queued
  ASSERT_EQ(RecordedFileDialogTypes().size(), 1u);
  EXPECT_EQ(RecordedFileDialogTypes()[0], std::vector<std::string>{"MERA INDEX (INDEX) (index*)"});

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* name : {"INDEX", "INDEX.95", "index-1995", "OTHER.TXT"}) {
    QFile f(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString before = QDir::currentPath();
  QDir::setCurrent(folder.path());  // the dialog opens in the program's current folder
  QStringList listed;
  QString shownType;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::function<void()> look = [&] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    auto* view = dialog ? dialog->findChild<QTreeView*>() : nullptr;
    if (view && dialog->directory().absolutePath() != QDir(folder.path()).absolutePath()) {
      shownType = QStringLiteral("opened in ") + dialog->directory().absolutePath();
      dialog->reject();
      return;
    }
    if (view) {
      listed.clear();
      QModelIndex root = view->rootIndex();
      for (int row = 0; row < view->model()->rowCount(root); ++row)
        listed << view->model()->index(row, 0, root).data().toString();
      listed.sort();
      if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        shownType = types->currentText();
    }
    // The folder is read in the background: look again until all three are there.
    if (dialog && (listed.size() >= 3 || std::chrono::steady_clock::now() > deadline))
      dialog->reject();
    else
      RunAfter(20, look);
  };
  RunAfter(20, look);
  EnableScriptedMode(FALSE);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EnableScriptedMode(TRUE);
  QDir::setCurrent(before);
  EXPECT_EQ(listed,
            (QStringList{QStringLiteral("INDEX"), QStringLiteral("INDEX.95"), QStringLiteral("index-1995")}));
  EXPECT_EQ(shownType.toStdString(), "MERA INDEX (INDEX)");
}

// A message box with an empty caption has an empty title, not the program's name.
TEST_F(WindowTest, MessageBoxWithEmptyCaptionHasNoTitle) {
  QString title = QStringLiteral("(not shown)");
  EnableScriptedMode(FALSE);
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    title = box->windowHandle() ? box->windowHandle()->title() : box->windowTitle();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(MessageBox(nullptr, "Cannot Load Filter DLL", "", MB_OK), IDOK);
  EnableScriptedMode(TRUE);
  EXPECT_EQ(title.trimmed(), QString());
}

// While a window captures the mouse, a press anywhere else (here: a window that is not ours)
// reaches it, and the toolkit's grab holds.
TEST_F(WindowTest, CaptureTakesPressesOutsideTheWindow) {
  QWidget elsewhere;
  elsewhere.setWindowTitle(QStringLiteral("Elsewhere"));
  elsewhere.resize(100, 100);
  elsewhere.show();
  bool grabbed = false;
  auto over = std::make_shared<bool>(false);
  g_handler = [&](HWND d, UINT m, WPARAM, LPARAM) -> BOOL {
    switch (m) {
      case WM_INITDIALOG:
        SetCapture(d);
        RunAfter(30000, [d, over] {
          if (!*over) EndDialog(d, -2);  // the press never came
        });
        return TRUE;
      case WM_LBUTTONDOWN:
        EndDialog(d, 3);
        return TRUE;
      case WM_DESTROY:
        ReleaseCapture();
        return FALSE;
      default:
        return FALSE;
    }
  };
  RunWhenDialogShows("probe", [&](HWND) {
    grabbed = QWidget::mouseGrabber() == ProbeWindow();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), elsewhere.mapToGlobal(QPointF(50, 50)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &press);
  });
  EXPECT_EQ(RunProbe(), 3);
  *over = true;
  EXPECT_TRUE(grabbed);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// Files dropped on a window that accepts them arrive as WM_DROPFILES with their paths, from the
// file manager's drop as well; a window that does not accept them, or is disabled, gets nothing.
TEST_F(WindowTest, DroppedFilesReachAWindowThatAcceptsThem) {
  std::vector<std::vector<std::string>> drops;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m == WM_DROPFILES) {
      HDROP drop = reinterpret_cast<HDROP>(w);
      std::vector<std::string> paths;
      for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0); ++i) {
        char path[512];
        DragQueryFile(drop, i, path, sizeof path);
        paths.push_back(path);
      }
      DragFinish(drop);
      drops.push_back(paths);
      return TRUE;
    }
    if (m != WM_COMMAND || LOWORD(w) != kStartCommand) return FALSE;
    auto settle = [] {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    };
    DropFiles(d, {"/tmp/refused.dbf"});  // not accepted yet
    settle();
    DragAcceptFiles(d, TRUE);
    DropFiles(d, {"/tmp/a.dbf", "/tmp/b c.dbf"});
    settle();
    QWidget* frame = ProbeWindow();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.dbf"))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    settle();
    EnableWindow(d, FALSE);
    DropFiles(d, {"/tmp/while-disabled.dbf"});
    settle();
    EnableWindow(d, TRUE);
    EndDialog(d, 1);
    return TRUE;
  };
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_EQ(drops,
            (std::vector<std::vector<std::string>>{{"/tmp/a.dbf", "/tmp/b c.dbf"}, {"/tmp/dropped.dbf"}}));
}

// A menu item's text may name its key after a tab: the menu shows the key beside the text, and
// the key is the item's shortcut.
TEST_F(WindowTest, MenuItemKeyAfterATabBecomesItsShortcut) {
  QString text;
  QKeySequence key;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      PostMessage(d, WM_COMMAND, kStartCommand, 0);
      return TRUE;
    }
    if (m != WM_COMMAND || LOWORD(w) != kStartCommand) return FALSE;
    for (QAction* a : ProbeWindow()->findChildren<QAction*>())
      if (a->data().toInt() == 201) {
        text = a->text();
        key = a->shortcut();
      }
    EndDialog(d, 1);
    return TRUE;
  };
  EXPECT_EQ(RunProbe(), 1);
  EXPECT_EQ(text, QStringLiteral("&Open..."));
  EXPECT_EQ(key, QKeySequence(Qt::CTRL | Qt::Key_O));
}

}  // namespace

// A menu changed after it is built: items inserted and deleted by position and by command, a
// check mark and a greyed item, and a file name shown in the system's encoding, elided in the
// middle with the whole name in the tooltip and its "&" taken literally. A choice leaves the mark
// to the program.
TEST_F(WindowTest, MenusChangeAtRunTimeAndShowCheckMarksAndFileNames) {
  const std::string longName = "/home/ann/\xc3\xbc/" + std::string(150, 'x') + "/Cat & Dog.dbf";
  UINT wasChecked = 9, checkedAgain = 9, missingCheck = 0, wasGreyed = 9;
  int countAfterInsert = 0, countAfterDelete = 0;
  int checkedShown = -2, checkedAfterChoice = -2, missingShown = -2;
  std::string shortShown, shortTip, longShown, longTip;
  int greyedShown = -2;
  g_handler = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_INITDIALOG) {
      HMENU file = GetSubMenu(GetMenu(d), 0);
      EXPECT_EQ(GetSubMenu(GetMenu(d), 5), nullptr);
      EXPECT_EQ(GetSubMenu(file, 0), nullptr);  // a command, no pop-up
      EXPECT_TRUE(InsertMenu(file, 202, MF_BYCOMMAND | MF_STRING | MF_FILENAME, 301, "&1 /tmp/a.dbf"));
      EXPECT_TRUE(InsertMenu(file, 202, MF_BYCOMMAND | MF_STRING | MF_FILENAME, 302, ("&2 " + longName).c_str()));
      EXPECT_TRUE(InsertMenu(file, 1, MF_BYPOSITION | MF_STRING, 303, "Gone"));
      EXPECT_TRUE(InsertMenu(file, 99, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));  // past the end: last
      EXPECT_FALSE(InsertMenu(file, 999, MF_BYCOMMAND | MF_STRING, 304, "Nowhere"));
      countAfterInsert = GetMenuItemCount(file);
      EXPECT_TRUE(DeleteMenu(GetMenu(d), 303, MF_BYCOMMAND));  // found inside the pop-up
      EXPECT_TRUE(DeleteMenu(file, UINT(GetMenuItemCount(file) - 1), MF_BYPOSITION));
      EXPECT_FALSE(DeleteMenu(file, 303, MF_BYCOMMAND));
      countAfterDelete = GetMenuItemCount(file);
      wasChecked = CheckMenuItem(file, 201, MF_CHECKED);
      checkedAgain = CheckMenuItem(GetMenu(d), 201, MF_CHECKED);
      missingCheck = CheckMenuItem(file, 999, MF_CHECKED);
      wasGreyed = EnableMenuItem(file, 301, MF_GRAYED);
      DrawMenuBar(d);
      return TRUE;
    }
    return EndOnUser(d, m, w, l);
  };
  RunWhenDialogShows("probe", [&](HWND d) {
    checkedShown = MenuItemChecked(d, 201);
    missingShown = MenuItemChecked(d, 999);
    greyedShown = MenuItemGrayed(d, 301);
    shortShown = MenuItemShownText(d, 301, &shortTip);
    longShown = MenuItemShownText(d, 302, &longTip);
    ChooseMenuItem(d, 201);
    checkedAfterChoice = MenuItemChecked(d, 201);
    PostMessage(d, WM_USER, 0, 0);
  });
  EXPECT_EQ(RunProbe(), 5);
  EXPECT_EQ(countAfterInsert, 7);  // Open, Gone, separator, &1, &2, Exit, separator
  EXPECT_EQ(countAfterDelete, 5);
  EXPECT_EQ(wasChecked, MF_UNCHECKED);
  EXPECT_EQ(checkedAgain, MF_CHECKED);
  EXPECT_EQ(missingCheck, UINT(-1));
  EXPECT_EQ(wasGreyed, MF_ENABLED);
  EXPECT_EQ(checkedShown, 1);
  EXPECT_EQ(missingShown, -1);
  EXPECT_EQ(greyedShown, 1);
  EXPECT_EQ(checkedAfterChoice, 1);
  EXPECT_EQ(SeenCommands(), (std::vector<WPARAM>{201}));
  EXPECT_EQ(shortShown, "&1 /tmp/a.dbf");
  EXPECT_EQ(shortTip, "/tmp/a.dbf");
  // The whole name, in UTF-8, in the tooltip; the menu shows its head and tail around an
  // ellipsis, the file's own name whole, with "&" doubled so that it shows as itself.
  EXPECT_EQ(longTip, longName);
  EXPECT_EQ(longShown.rfind("&2 /home/ann/", 0), 0u) << longShown;
  EXPECT_NE(longShown.find("\xe2\x80\xa6"), std::string::npos) << longShown;
  EXPECT_LT(longShown.size(), longName.size());
  EXPECT_EQ(longShown.substr(longShown.size() - 15), "/Cat && Dog.dbf");
}
