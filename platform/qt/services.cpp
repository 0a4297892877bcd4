// The services a user sees, as the Qt views show them for the core: message boxes, the file
// dialogs, the help window and the system clipboard. The core decides when they show (never in
// the scripted mode) and what they answer.
#include "platform/paths.h"
#include "platform/qt/qt_views.h"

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
#include <climits>

namespace {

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

}  // namespace

// ---- Message boxes -----------------------------------------------------------------------------

int MessageBoxView(const MessageBoxRecord& record) {
  const HWND owner = record.owner;
  const UINT flags = record.flags;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & MB_ICONMASK) {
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
  QPushButton* cancel = (flags & MB_TYPEMASK) == MB_OKCANCEL ? box.addButton(QMessageBox::Cancel) : nullptr;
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

void ClipboardTextView(const std::string* text) {
  if (text)
    QGuiApplication::clipboard()->setText(ToQt(*text));
  else
    QGuiApplication::clipboard()->clear();
}

// ---- File dialogs and help ---------------------------------------------------------------------

BOOL FileDialogView(OPENFILENAME* ofn, bool save, const std::string& title,
                    const std::vector<std::string>& types) {
  QFileDialog dialog(ParentFor(ofn->hwndOwner), ToQt(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // The folder the program names, else the program's current folder; never the folder the
  // toolkit remembers from the last dialog.
  const QString folder = ofn->lpstrInitialDir ? QFile::decodeName(ofn->lpstrInitialDir) : QString();
  dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath());
  QStringList filters;
  for (const std::string& type : types) filters << QString::fromStdString(type);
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
  const int room = int(std::min<DWORD>(ofn->nMaxFile, INT_MAX));
  CopyCut(QFile::encodeName(chosen).toStdString(), ofn->lpstrFile, room);
  return TRUE;
}

BOOL ShowHelpView(HWND owner, const std::string& path, const std::string& title) {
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
  g_helpWindow->setWindowTitle(QString::fromStdString(title));
  g_helpWindow->setHtml(html);
  g_helpWindow->moveCursor(QTextCursor::Start);  // the index is the top of the file
  if (QWidget* near = ParentFor(owner)) g_helpWindow->move(near->geometry().topRight() + QPoint(16, 0));
  g_helpWindow->show();
  KeepOnScreenWhenShown(g_helpWindow);
  g_helpWindow->raise();
  g_helpWindow->activateWindow();
  return found ? TRUE : FALSE;
}

