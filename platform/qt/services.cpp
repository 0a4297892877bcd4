// The window system's services around the windows: message boxes, the clipboard, the file
// dialogs, the help window, and the scripted mode that answers message boxes and file dialogs
// from prepared queues and records what was asked. Menu and pixel helpers for the scripted
// driver sit here too.
#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/core/window_model.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

namespace {

bool g_scripted = false;
std::deque<int> g_messageBoxAnswers;
std::function<int(const MessageBoxRecord&)> g_responder;
std::vector<MessageBoxRecord> g_messageBoxes;
std::deque<std::optional<std::string>> g_fileAnswers;
std::vector<std::string> g_fileDialogTitles;
std::vector<std::string> g_helpRequests;

bool g_clipboardOpen = false;
std::string g_clipboardText;

QPointer<QTextBrowser> g_helpWindow;

// Parent for a Qt dialog: the owner's top-level window while it is on screen.
QWidget* ParentFor(HWND owner) {
  QWidget* w = ViewWidgetOf(owner);
  return w && w->isVisible() ? w : nullptr;
}

// Runs a Qt dialog with the owner disabled, keeping our posted messages and timers flowing.
template <typename Dialog>
void RunQtDialog(Dialog& dialog, HWND owner) {
  HWND top = TopLevelOf(owner);
  bool wasEnabled = top && top->enabled;
  if (top) EnableWindow(top, FALSE);
  bool done = false;
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] { done = true; });
  dialog.setWindowModality(Qt::NonModal);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  RunLoopUntil([&done] { return done; });
  if (top && ValidWindow(top) && wasEnabled) EnableWindow(top, TRUE);
  if (top && ValidWindow(top)) ViewRaise(top);
}

void CopyPath(const std::string& path, OPENFILENAME* ofn) {
  // The caller's buffer decides how much of the path it gets.
  std::size_t n = std::min<std::size_t>(path.size(), ofn->nMaxFile - 1);
  std::memcpy(ofn->lpstrFile, path.data(), n);
  ofn->lpstrFile[n] = 0;
}

// The file types as the dialog takes them: the display text, then the pair's own patterns in
// parentheses. The dialog selects files by the last parentheses and shows only what comes
// before them, so "MERA INDEX (INDEX)" with the pattern "index*" lists INDEX.95 and index-1995,
// not only a file named INDEX, and still reads "MERA INDEX (INDEX)". Patterns match without
// regard to case, as the listings' names come in either.
QStringList NameFilters(const char* pairs) {
  QStringList out;
  if (!pairs) return out;
  const char* p = pairs;
  while (*p) {
    QString display = ToQt(p);
    p += std::strlen(p) + 1;
    if (!*p) break;
    QString pattern = QString::fromLocal8Bit(p).replace(u';', u' ').simplified();
    p += std::strlen(p) + 1;
    out << display + QStringLiteral(" (") + pattern + u')';
  }
  return out;
}

std::vector<std::vector<std::string>> g_fileDialogTypes;

// The extension a name typed without one takes from the pattern of file type `index` of the
// pairs: "*.dbf" gives "dbf"; a pattern whose extension is open ("*.*", "*", "*.t?t") gives none.
QString PatternSuffix(const char* pairs, int index) {
  if (!pairs) return QString();
  const char* p = pairs;
  for (int i = 0; *p; ++i) {
    p += std::strlen(p) + 1;  // the display text
    if (!*p) break;
    if (i == index) {
      QString first = QString::fromLocal8Bit(p).section(u';', 0, 0).trimmed();
      if (!first.startsWith(QStringLiteral("*."))) return QString();
      QString suffix = first.mid(2);
      if (suffix.isEmpty() || suffix.contains(u'*') || suffix.contains(u'?') || suffix.contains(u'['))
        return QString();
      return suffix;
    }
    p += std::strlen(p) + 1;
  }
  return QString();
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  if (g_scripted) {
    g_fileDialogTitles.push_back(title);
    std::vector<std::string> types;
    for (const QString& type : NameFilters(ofn->lpstrFilter)) types.push_back(type.toStdString());
    g_fileDialogTypes.push_back(std::move(types));
    if (g_fileAnswers.empty()) return FALSE;
    std::optional<std::string> answer = g_fileAnswers.front();
    g_fileAnswers.pop_front();
    if (!answer) return FALSE;
    CopyPath(*answer, ofn);
    return TRUE;
  }
  if (!ToolkitRunning()) {
    std::fprintf(stderr, "vantro: \"%s\" needs the window system\n", Cp437ToUtf8(title).c_str());
    return FALSE;
  }
  QFileDialog dialog(ParentFor(ofn->hwndOwner), ToQt(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // No initial folder is given: the dialog opens in the program's current folder, not in the
  // folder the toolkit remembers from the last dialog.
  dialog.setDirectory(QDir::currentPath());
  QStringList filters = NameFilters(ofn->lpstrFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    int index =
        ofn->nFilterIndex >= 1 && int(ofn->nFilterIndex) <= filters.size() ? int(ofn->nFilterIndex) - 1 : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!(ofn->Flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  if (ofn->lpstrDefExt && ofn->lpstrDefExt[0]) {
    QString defaultExt = QString::fromLocal8Bit(ofn->lpstrDefExt);
    if (!defaultExt.contains(u'*') && !defaultExt.contains(u'?')) {
      dialog.setDefaultSuffix(defaultExt);
    } else {
      // A wildcard is no extension to append ("catalog" must not become "catalog.*"): a name
      // typed without extension takes that of the file type shown, as the user would expect.
      const char* pairs = ofn->lpstrFilter;
      auto follow = [&dialog, filters, pairs](const QString& chosen) {
        // The dialog names the type as it shows it, without the patterns after the text.
        int index = -1;
        for (int i = 0; i < filters.size() && index < 0; ++i)
          if (filters[i] == chosen || filters[i].left(filters[i].lastIndexOf(QStringLiteral(" ("))) == chosen)
            index = i;
        dialog.setDefaultSuffix(PatternSuffix(pairs, index));
      };
      follow(dialog.selectedNameFilter());
      QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    }
  }
  if (ofn->lpstrFile[0]) dialog.selectFile(QString::fromLocal8Bit(ofn->lpstrFile));
  // Wide enough for the name, size, type and date columns without cutting them: each column
  // gets the room its longest usual entry needs in the dialog's own font.
  const QFontMetrics fm(dialog.font());
  const int pad = 3 * fm.averageCharWidth();
  const int nameWidth = fm.horizontalAdvance(QStringLiteral("M")) * 24;
  const int sizeWidth = fm.horizontalAdvance(QStringLiteral("1023.9 KiB")) + pad;
  const int typeWidth = fm.horizontalAdvance(QStringLiteral("plain text document")) + pad;
  const int dateWidth = fm.horizontalAdvance(QStringLiteral("12/31/2026 12:59 PM")) + pad;
  const int sidebar = fm.horizontalAdvance(QStringLiteral("M")) * 12;
  if (auto* details = dialog.findChild<QTreeView*>()) {
    details->header()->resizeSection(0, nameWidth);
    details->header()->resizeSection(1, sizeWidth);
    details->header()->resizeSection(2, typeWidth);
    details->header()->resizeSection(3, dateWidth);
  }
  dialog.resize(std::max(760, nameWidth + sizeWidth + typeWidth + dateWidth + sidebar + 8 * pad),
                std::max(480, 28 * fm.height()));
  RunQtDialog(dialog, ofn->hwndOwner);
  if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return FALSE;
  QString chosen = dialog.selectedFiles().first();
  if ((ofn->Flags & OFN_PATHMUSTEXIST) && !QFileInfo(chosen).absoluteDir().exists()) return FALSE;
  // Paths stay in the file system's own bytes, so that the file opens as chosen.
  CopyPath(QFile::encodeName(chosen).toStdString(), ofn);
  return TRUE;
}

std::string HelpPath(const char* helpFile) {
  // Beside the program, else in the data folders the program named at start-up.
  char path[4096];
  FindDataFile(helpFile, path, int(sizeof path));
  return path;
}

}  // namespace

// ---- Message boxes -----------------------------------------------------------------------------

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  MessageBoxRecord record{text ? text : "", caption ? caption : "", flags, owner};
  if (g_scripted) {
    g_messageBoxes.push_back(record);
    if (!g_messageBoxAnswers.empty()) {
      int answer = g_messageBoxAnswers.front();
      g_messageBoxAnswers.pop_front();
      return answer;
    }
    if (g_responder) return g_responder(g_messageBoxes.back());
    return IDOK;
  }
  if (!ToolkitRunning()) {
    std::fprintf(stderr, "%s: %s\n", Cp437ToUtf8(record.caption).c_str(), Cp437ToUtf8(record.text).c_str());
    return IDOK;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case MB_ICONSTOP:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONEXCLAMATION:
      icon = QMessageBox::Warning;
      break;
    case MB_ICONINFORMATION:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  QMessageBox box(icon, ToQt(record.caption), ToQt(record.text), QMessageBox::NoButton, ParentFor(owner));
  SetViewTitle(&box, record.caption);
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = (flags & 0xF) == MB_OKCANCEL ? box.addButton(QMessageBox::Cancel) : nullptr;
  box.setDefaultButton(ok);
  box.setEscapeButton(cancel ? cancel : ok);
  // The box is as wide as its caption needs, as a message box of the old desktop was: a short
  // text under a caption such as "Index Import" must not leave the title bar to show "In...ort"
  // beside the window manager's buttons. The box sizes itself from its layout, so the width goes
  // in as an empty item spanning the layout's bottom row.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    QFontMetrics fm(titleFont);
    int width = fm.horizontalAdvance(box.windowTitle()) + 6 * fm.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  // Centred on its owner, as it is its owner's message.
  box.adjustSize();
  if (QWidget* over = ParentFor(owner)) {
    const QRect frame = over->frameGeometry();
    box.move(frame.center() - QPoint(box.width() / 2, box.height() / 2));
  }
  RunQtDialog(box, owner);
  return cancel && box.clickedButton() == cancel ? IDCANCEL : IDOK;
}

// ---- Clipboard -------------------------------------------------------------------------------

BOOL OpenClipboard(HWND) {
  if (g_clipboardOpen) return FALSE;
  g_clipboardOpen = true;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!g_clipboardOpen) return FALSE;
  g_clipboardText.clear();
  if (ToolkitRunning() && !g_scripted) QGuiApplication::clipboard()->clear();
  return TRUE;
}

BOOL SetClipboardData(UINT format, HGLOBAL block) {
  if (!g_clipboardOpen || format != CF_OEMTEXT || !block) return FALSE;
  const char* bytes = static_cast<const char*>(GlobalLock(block));
  if (!bytes) return FALSE;
  DWORD size = GlobalSize(block);
  std::size_t length = 0;
  while (length < size && bytes[length]) ++length;  // the text ends at its NUL or at the block's end
  g_clipboardText.assign(bytes, length);
  GlobalUnlock(block);
  GlobalFree(block);
  if (ToolkitRunning() && !g_scripted) QGuiApplication::clipboard()->setText(ToQt(g_clipboardText));
  return TRUE;
}

BOOL CloseClipboard() {
  if (!g_clipboardOpen) return FALSE;
  g_clipboardOpen = false;
  return TRUE;
}

// ---- File dialogs and help ---------------------------------------------------------------------

BOOL GetOpenFileName(OPENFILENAME* ofn) {
  return RunFileDialog(ofn, false);
}
BOOL GetSaveFileName(OPENFILENAME* ofn) {
  return RunFileDialog(ofn, true);
}

BOOL WinHelp(HWND owner, const char* helpFile, UINT, DWORD) {
  if (!helpFile || !helpFile[0]) return FALSE;
  g_helpRequests.push_back(helpFile);
  std::string path = HelpPath(helpFile);
  if (g_scripted) return QFileInfo::exists(QString::fromLocal8Bit(path.c_str())) ? TRUE : FALSE;
  if (!ToolkitRunning()) {
    std::fprintf(stderr, "vantro: the help (%s) needs the window system\n", path.c_str());
    return FALSE;
  }
  QFile file(QString::fromLocal8Bit(path.c_str()));
  QString html;
  bool found = file.open(QIODevice::ReadOnly);
  if (found)
    html = QString::fromUtf8(file.readAll());
  else
    html = QStringLiteral("<p>The help file <b>%1</b> was not found.</p>")
               .arg(QString::fromLocal8Bit(path.c_str()).toHtmlEscaped());
  if (!g_helpWindow) {
    g_helpWindow = new QTextBrowser;
    g_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    g_helpWindow->setOpenExternalLinks(true);
    g_helpWindow->resize(560, 480);
  }
  g_helpWindow->setWindowTitle(QStringLiteral("Vantro Help"));
  g_helpWindow->setHtml(html);
  g_helpWindow->moveCursor(QTextCursor::Start);  // the index is the top of the file
  if (QWidget* near = ParentFor(owner)) g_helpWindow->move(near->geometry().topRight() + QPoint(16, 0));
  g_helpWindow->show();
  g_helpWindow->raise();
  g_helpWindow->activateWindow();
  return found ? TRUE : FALSE;
}

// ---- Scripted mode -----------------------------------------------------------------------------

void EnableScriptedMode(BOOL on) {
  g_scripted = on != FALSE;
}
BOOL ScriptedModeEnabled() {
  return g_scripted ? TRUE : FALSE;
}
void QueueMessageBoxAnswer(int answer) {
  g_messageBoxAnswers.push_back(answer);
}
void SetMessageBoxResponder(std::function<int(const MessageBoxRecord&)> responder) {
  g_responder = std::move(responder);
}
const std::vector<MessageBoxRecord>& RecordedMessageBoxes() {
  return g_messageBoxes;
}
void ClearRecordedMessageBoxes() {
  g_messageBoxes.clear();
}
void QueueFileDialogAnswer(const char* pathOrNull) {
  g_fileAnswers.push_back(pathOrNull ? std::optional<std::string>(pathOrNull) : std::nullopt);
}
const std::vector<std::string>& RecordedFileDialogTitles() {
  return g_fileDialogTitles;
}
const std::vector<std::vector<std::string>>& RecordedFileDialogTypes() {
  return g_fileDialogTypes;
}
void ClearScriptedQueues() {
  g_messageBoxAnswers.clear();
  g_responder = nullptr;
  g_fileAnswers.clear();
  g_fileDialogTitles.clear();
  g_fileDialogTypes.clear();
  g_helpRequests.clear();
}
std::string ScriptedClipboardText() {
  return g_clipboardText;
}
const std::vector<std::string>& RecordedHelpRequests() {
  return g_helpRequests;
}

// ---- Menus and pixels for the scripted driver -----------------------------------------------------

namespace {

bool FindInMenu(HMENU menu, int id, bool* reachable) {
  for (const PlatformMenuItem& item : menu->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (item.flags & MF_POPUP) {
      bool inner = true;
      if (FindInMenu(reinterpret_cast<HMENU>(item.id), id, &inner)) {
        *reachable = inner && !(item.flags & MF_GRAYED);
        return true;
      }
    } else if (int(item.id) == id) {
      *reachable = !(item.flags & MF_GRAYED);
      return true;
    }
  }
  return false;
}

}  // namespace

BOOL ChooseMenuItem(HWND window, int id) {
  HWND w = TopLevelOf(window);
  if (!w || !w->menu) return FALSE;
  BOOL chosen = FALSE;
  if (ViewMenuCommand(w, id, &chosen)) return chosen;
  bool reachable = false;
  if (!FindInMenu(w->menu, id, &reachable) || !reachable || !w->enabled) return FALSE;
  PostQueued(w, WM_COMMAND, WPARAM(WORD(id)), 0);
  return TRUE;
}

BOOL OpenMenuBarPopup(HWND window, int position) {
  HWND w = TopLevelOf(window);
  if (!w || !w->menu) return FALSE;
  BOOL opened = FALSE;
  if (ViewOpenMenuBarPopup(w, position, &opened)) return opened;
  if (position < 0 || position >= int(w->menu->items.size())) return FALSE;
  const PlatformMenuItem& item = w->menu->items[std::size_t(position)];
  return (item.flags & MF_POPUP) && !(item.flags & MF_GRAYED) && w->enabled ? TRUE : FALSE;
}

int MenuItemGrayed(HWND window, int id) {
  HWND w = TopLevelOf(window);
  bool reachable = false;
  if (!w || !w->menu || !FindInMenu(w->menu, id, &reachable)) return -1;
  return reachable ? 0 : 1;
}

int MenuBarItemGrayed(HWND window, int position) {
  HWND w = TopLevelOf(window);
  if (!w || !w->menu || position < 0 || position >= int(w->menu->items.size())) return -1;
  const PlatformMenuItem& item = w->menu->items[std::size_t(position)];
  if (item.flags & MF_SEPARATOR) return -1;
  return (item.flags & MF_GRAYED) ? 1 : 0;
}

BOOL GetWindowPixel(HWND window, int x, int y, COLORREF* color) {
  HWND w = ValidWindow(window);
  if (!w || !color) return FALSE;
  return ViewPixel(w, x, y, color) ? TRUE : FALSE;
}
