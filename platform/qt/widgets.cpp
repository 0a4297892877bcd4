// The views: Qt widgets that mirror the window model. A top-level window is a frame (title,
// border, menu bar) around a client surface; each standard control is the matching Qt widget;
// a window of a registered class is a surface that paints its class background and then lets
// its procedure paint. The user's input goes back to the model through the OnUser* calls, and
// an application-wide event filter applies the dialog keys, mouse capture and disabled windows.
// Nothing here decides behaviour; the model does.
#include "platform/codepage.h"
#include "platform/qt/qt_views.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <QKeySequence>
#include <QWidget>
#include <QWindow>
#include <QStyleHints>

#include <QFile>

#ifdef VANTRO_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <strings.h>

namespace {

QApplication* g_app = nullptr;
QTimer* g_wake = nullptr;
int g_syncing = 0;  // the model is writing to a view: its signals are not the user's input
int g_painting = 0;

struct Syncing {
  Syncing() { ++g_syncing; }
  ~Syncing() { --g_syncing; }
};

// Tags a widget with the window it shows.
const char* const kWindowProperty = "platformWindow";
// Marks an icon whose window went off the screen (see NoteExposure).
const char* const kWentOffScreen = "platformWentOffScreen";

COLORREF FromColor(QColor c) {
  return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
}

}  // namespace

const WindowModelCalls* g_model = nullptr;

QColor ToColor(COLORREF c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QString ToQt(const std::string& bytes) {
  QString out;
  out.reserve(qsizetype(bytes.size()));
  for (unsigned char b : bytes) out.append(QChar(char16_t(Cp437ToUnicode(b))));
  return out;
}

std::string FromQt(const QString& text) {
  std::string out;
  for (char32_t c : text.toUcs4()) out += char(UnicodeToCp437(c));
  return out;
}

namespace {

HWND HwndOf(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    QVariant v = o->property(kWindowProperty);
    if (v.isValid()) return ValidWindow(reinterpret_cast<HWND>(v.value<qulonglong>()));
    const QWidget* w = qobject_cast<const QWidget*>(o);
    if (!w || w->isWindow()) return nullptr;
  }
  return nullptr;
}

void Tag(QObject* o, HWND w) {
  o->setProperty(kWindowProperty, qulonglong(reinterpret_cast<std::uintptr_t>(w)));
}

int BorderOf(HWND w) {
  if (w->topLevel) {
    if ((w->style & WS_CAPTION) == WS_CAPTION) return 0;  // the window manager frames it
    if (w->style & (WS_DLGFRAME | WS_THICKFRAME | DS_MODALFRAME)) return 2;
    return 1;  // a framed pop-up without title bar still gets a thin line round it
  }
  return (w->kind == WindowKind::Custom && (w->style & WS_BORDER)) ? 1 : 0;
}

void ShowFocusCues(QWidget* widget) {
  // The style draws the focus (a check box's dotted frame, a button's outline) only in a window
  // that the keyboard moved the focus in; ours always show it, whatever moved it.
  if (QWidget* window = widget->window(); window && !window->testAttribute(Qt::WA_KeyboardFocusChange))
    window->setAttribute(Qt::WA_KeyboardFocusChange);
}

QFont DialogFont(const std::string& name, int points) {
  if (name.empty()) return QApplication::font();
  QFont f;
  if (strcasecmp(name.c_str(), "Helv") == 0 || strcasecmp(name.c_str(), "MS Sans Serif") == 0) {
    f = QFont(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
  } else {
    f = QFont(QString::fromLatin1(name.c_str()));
  }
  if (points > 0) f.setPointSize(points);
  return f;
}

// The client area of a window: where its controls live and where it paints.
class Surface : public QWidget {
 public:
  Surface(HWND w, QWidget* parent) : QWidget(parent), window_(w) { Tag(this, w); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    HWND w = ValidWindow(window_);
    if (!w) return;
    QPainter p(this);
    int b = w->topLevel ? 0 : BorderOf(w);
    if (b) {
      p.setPen(Qt::black);
      p.drawRect(0, 0, width() - 1, height() - 1);
    }
    QRect client(b, b, width() - 2 * b, height() - 2 * b);
    if (w->kind == WindowKind::Dialog) {
      p.fillRect(client, w->hasBackground ? ToColor(w->background) : palette().color(QPalette::Window));
    } else if (w->windowClass && w->windowClass->wc.hbrBackground) {
      p.fillRect(client, ToColor(w->windowClass->wc.hbrBackground->color));
    }
    p.translate(b, b);
    p.setClipRect(0, 0, client.width(), client.height());
    // What this paint covers, in client coordinates: what the procedure may skip outside it.
    const QRect asked =
        e->rect().translated(-b, -b).intersected(QRect(0, 0, client.width(), client.height()));
    const RECT area{asked.left(), asked.top(), asked.right() + 1, asked.bottom() + 1};
    if (w->invalid && asked.contains(QRect(w->invalidRect.left, w->invalidRect.top,
                                           w->invalidRect.right - w->invalidRect.left,
                                           w->invalidRect.bottom - w->invalidRect.top)))
      w->invalid = false;
    ++g_painting;
    SetActivePainter(w, &p, &area);
    CallProcedure(w, WM_PAINT, 0, 0);
    SetActivePainter(nullptr, nullptr);
    --g_painting;
  }

 private:
  HWND window_;
};

// A top-level window: border, menu bar and the client surface.
class Frame : public QWidget {
 public:
  Frame(HWND w, Qt::WindowFlags flags) : QWidget(nullptr, flags), window_(w) {
    Tag(this, w);
    client = new Surface(w, this);
  }
  void Arrange() {
    HWND w = ValidWindow(window_);
    if (!w) return;
    int b = BorderOf(w);
    int barHeight = 0;
    if (bar) {
      barHeight = bar->sizeHint().height();
      bar->setGeometry(b, b, w->clientWidth, barHeight);
    }
    client->setGeometry(b, b + barHeight, w->clientWidth, w->clientHeight);
    setFixedSize(w->clientWidth + 2 * b, w->clientHeight + 2 * b + barHeight);
  }
  Surface* client;
  QMenuBar* bar = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    HWND w = ValidWindow(window_);
    if (!w) return;
    int b = BorderOf(w);
    if (!b) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(64, 64, 64));
    if (b > 1) p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Window).darker(115));
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // nothing ends a window except its procedure
    if (!g_syncing) OnUserClose(window_);
  }
  // Files from the desktop's file manager: only local files, and only while the window takes
  // input (a modal dialog of its own disables it).
  static std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
  }
  bool TakesDrops() const {
    HWND w = ValidWindow(window_);
    return w && w->acceptsFiles && w->enabled;
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (TakesDrops() && !LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (TakesDrops()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    std::vector<std::string> paths = LocalFiles(e->mimeData());
    if (!TakesDrops() || paths.empty()) return;
    e->acceptProposedAction();
    OnUserDrop(window_, std::move(paths));
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    // A window the program holds hidden is no business of the window manager's any more: what it
    // says of it then (an owner made an icon along with its dialog a moment before it was hidden)
    // is out of date, and acting on it would show the window again.
    if (e->type() == QEvent::WindowStateChange && !g_syncing && ValidWindow(window_) && window_->visible &&
        isVisible())
      OnUserStateChange(window_, isMinimized(), isMaximized());
  }

 private:
  HWND window_;
};

class BlackRect : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Black; in a dark scheme the text's colour, so that it is still seen.
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), DesktopIsDark() ? palette().color(QPalette::Active, QPalette::WindowText)
                                                    : QColor(Qt::black));
  }
};

// The background brush a dialog procedure chose for a control through WM_CTLCOLOR, if any.
bool ControlBrush(HWND window, QColor* color) {
  HWND w = ValidWindow(window);
  if (!w || !w->hasBackground) return false;
  *color = ToColor(w->background);
  return true;
}

// Texts, check boxes and group box titles paint their brush behind what they draw and nowhere
// else: a label or a check box placed across a frame line, or a frame around other controls,
// must not paint the line or the controls over with its background.
void SetLabelText(QLabel* label, HWND w);

// A file name in the system's encoding; code page 437 only where the bytes are no text of that
// encoding.
QString FileNameText(const std::string& name) {
  const QByteArray bytes = QByteArray::fromStdString(name);
  const QString text = QFile::decodeName(bytes);
  return QFile::encodeName(text) == bytes ? text : ToQt(name);
}

class Label : public QLabel {
 public:
  Label(HWND w, QWidget* parent) : QLabel(parent), window_(w) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    HWND w = ValidWindow(window_);
    if (w && (w->style & SS_PATHELLIPSIS)) SetLabelText(this, w);  // elided to the new width
  }
  void paintEvent(QPaintEvent* e) override {
    QColor brush;
    HWND w = ValidWindow(window_);
    if (w && ControlBrush(w, &brush) && !w->text.empty()) {
      int flags = int(alignment()) | Qt::TextWordWrap | ((w->style & SS_NOPREFIX) ? 0 : Qt::TextShowMnemonic);
      const QString shown = (w->style & SS_PATHELLIPSIS) ? text() : ToQt(w->text);
      QRect behind = fontMetrics().boundingRect(contentsRect(), flags, shown);
      QPainter(this).fillRect(behind.intersected(rect()), brush);
    }
    QLabel::paintEvent(e);
  }

 private:
  HWND window_;
};

class CheckBox : public QCheckBox {
 public:
  CheckBox(HWND w, QWidget* parent) : QCheckBox(ToQt(w->text), parent), window_(w) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QColor brush;
    if (ControlBrush(window_, &brush)) {
      QStyleOptionButton option;
      initStyleOption(&option);
      QRect behind = style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, this);
      QPainter(this).fillRect(behind.intersected(rect()), brush);
    }
    QCheckBox::paintEvent(e);
  }

 private:
  HWND window_;
};

// A frame line round the group with the title set into its top edge. The inside is left alone:
// the controls in the group, and a smaller group within it, show through.
class GroupBox : public QGroupBox {
 public:
  GroupBox(HWND w, QWidget* parent) : QGroupBox(ToQt(w->text), parent), window_(w) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const QString text = title();
    const int top = fm.height() / 2;
    const int indent = fm.averageCharWidth();
    QRect label;
    if (!text.isEmpty()) {
      label = fm.boundingRect(QRect(indent, 0, width() - 2 * indent, fm.height()),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text);
      label.adjust(-2, 0, 2, 0);
    }
    p.setPen(palette().color(QPalette::Mid));
    const int right = width() - 1, bottom = height() - 1;
    if (label.isNull()) {
      p.drawLine(0, top, right, top);
    } else {
      p.drawLine(0, top, label.left(), top);
      p.drawLine(label.right(), top, right, top);
    }
    p.drawLine(0, top, 0, bottom);
    p.drawLine(right, top, right, bottom);
    p.drawLine(0, bottom, right, bottom);
    if (label.isNull()) return;
    QColor brush;
    if (ControlBrush(window_, &brush)) p.fillRect(label, brush);
    style()->drawItemText(&p, label, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text,
                          QPalette::WindowText);
  }

 private:
  HWND window_;
};

// Labels show "&x" as an underlined x unless the control says "&" is literal. A path label
// shows its file name in the system's encoding, elided in the middle to the label's width, and
// the whole name in its tooltip.
void SetLabelText(QLabel* label, HWND w) {
  const std::string& text = w->text;
  if (w->style & SS_PATHELLIPSIS) {
    const QString whole = FileNameText(text);
    label->setTextFormat(Qt::PlainText);
    label->setText(label->fontMetrics().elidedText(whole, Qt::ElideMiddle, label->contentsRect().width()));
    label->setToolTip(whole);
    return;
  }
  if ((w->style & SS_NOPREFIX) || text.find('&') == std::string::npos) {
    label->setTextFormat(Qt::PlainText);
    label->setText(ToQt(text));
    return;
  }
  QString html;
  QString plain = ToQt(text);
  for (qsizetype i = 0; i < plain.size(); ++i) {
    QChar c = plain[i];
    if (c == u'&' && i + 1 < plain.size()) {
      QChar next = plain[++i];
      if (next == u'&')
        html += QStringLiteral("&amp;");
      else
        html += QStringLiteral("<u>") + QString(next).toHtmlEscaped() + QStringLiteral("</u>");
    } else if (c == u'\n') {
      html += QStringLiteral("<br>");
    } else {
      html += QString(c).toHtmlEscaped();
    }
  }
  label->setTextFormat(Qt::RichText);
  label->setText(html);
}

Frame* FrameOf(HWND w) {
  return w && w->topLevel ? static_cast<Frame*>(w->widget) : nullptr;
}

QWidget* SurfaceOf(HWND w) {
  if (!w || !w->widget) return nullptr;
  if (Frame* f = FrameOf(w)) return f->client;
  return w->widget;
}

void ScheduleListSync(QListWidget* list, HWND w) {
  if (list->property("syncPending").toBool()) return;
  list->setProperty("syncPending", true);
  // Selection and current item change in separate steps of one click; report them once.
  QMetaObject::invokeMethod(
      list,
      [list, w] {
        list->setProperty("syncPending", false);
        if (!ValidWindow(w) || w->widget != list || g_syncing) return;
        std::vector<char> selected(std::size_t(list->count()), 0);
        for (int i = 0; i < list->count(); ++i)
          selected[std::size_t(i)] = list->item(i)->isSelected() ? 1 : 0;
        OnUserListSelection(w, selected, list->currentRow());
      },
      Qt::QueuedConnection);
}

// A static text (a label, or a black rectangle).
QWidget* MakeStatic(HWND w, QWidget* parent) {
  DWORD type = w->style & SS_TYPEMASK;
  if (type == SS_BLACKRECT) return new BlackRect(parent);
  auto* label = new Label(w, parent);
  Qt::Alignment align = Qt::AlignTop | (type == SS_CENTER  ? Qt::AlignHCenter
                                        : type == SS_RIGHT ? Qt::AlignRight
                                                           : Qt::AlignLeft);
  label->setAlignment(align);
  label->setWordWrap(true);
  label->setContentsMargins(0, 0, 0, 0);
  label->setIndent(0);
  SetLabelText(label, w);
  return label;
}

// An edit field that reports what the user types.
QWidget* MakeEdit(HWND w, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame((w->style & WS_BORDER) != 0);
  edit->setText(ToQt(w->text));
  QObject::connect(edit, &QLineEdit::textEdited, edit, [w](const QString& t) {
    if (!g_syncing && ValidWindow(w)) OnUserEditChanged(w, FromQt(t));
  });
  return edit;
}

// A group box, a check box that toggles itself, or a push button.
QWidget* MakeButton(HWND w, QWidget* parent) {
  DWORD type = w->style & BS_TYPEMASK;
  if (type == BS_GROUPBOX) return new GroupBox(w, parent);
  if (type == BS_AUTOCHECKBOX) {
    auto* check = new CheckBox(w, parent);
    check->setChecked(w->check != 0);
    QObject::connect(check, &QCheckBox::clicked, check, [w] {
      if (!g_syncing && ValidWindow(w)) OnUserButtonClicked(w);
    });
    return check;
  }
  auto* button = new QPushButton(ToQt(w->text), parent);
  button->setAutoDefault(false);
  button->setDefault(w->defaultLook);
  QObject::connect(button, &QPushButton::clicked, button, [w] {
    if (!g_syncing && ValidWindow(w)) OnUserButtonClicked(w);
  });
  return button;
}

// A list box that keeps its items in the order they were put, and reports selection and double click.
QWidget* MakeListBox(HWND w, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setSortingEnabled(false);  // items stay where they were put, whatever the style says
  list->setUniformItemSizes(true);
  list->setSelectionMode((w->style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                      : QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (!(w->style & WS_BORDER)) list->setFrameShape(QFrame::NoFrame);
  for (const std::string& item : w->items) list->addItem(ToQt(item));
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list, w] {
    if (!g_syncing) ScheduleListSync(list, w);
  });
  QObject::connect(list, &QListWidget::currentRowChanged, list, [list, w] {
    if (!g_syncing) ScheduleListSync(list, w);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [w] {
    if (!g_syncing && ValidWindow(w)) OnUserListDoubleClick(w);
  });
  return list;
}

// A drop-down combo box: an edit field with a list to pick from.
QWidget* MakeComboBox(HWND w, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(12);
  for (const std::string& item : w->items) combo->addItem(ToQt(item));
  combo->setEditText(ToQt(w->text));
  QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [w](const QString& t) {
    if (!g_syncing && ValidWindow(w)) OnUserEditChanged(w, FromQt(t));
  });
  // A pick from the list: the selection changes, and the field shows the item.
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [w](int index) {
    if (!g_syncing && ValidWindow(w)) OnUserComboPick(w, index);
  });
  return combo;
}

// A window of a registered class: a surface its procedure paints.
QWidget* MakeSurface(HWND w, QWidget* parent) {
  auto* surface = new Surface(w, parent);
  surface->setFont(QApplication::font());
  return surface;
}

QWidget* MakeControl(HWND w, QWidget* parent) {
  switch (w->kind) {
    case WindowKind::Static:
      return MakeStatic(w, parent);
    case WindowKind::Edit:
      return MakeEdit(w, parent);
    case WindowKind::Button:
      return MakeButton(w, parent);
    case WindowKind::ListBox:
      return MakeListBox(w, parent);
    case WindowKind::ComboBox:
      return MakeComboBox(w, parent);
    case WindowKind::Custom:
      return MakeSurface(w, parent);
    case WindowKind::Dialog:
      break;
  }
  return nullptr;
}

Qt::FocusPolicy FocusPolicyOf(HWND w) {
  if (w->kind == WindowKind::Static || w->kind == WindowKind::Custom) return Qt::NoFocus;
  if (w->kind == WindowKind::Button && (w->style & BS_TYPEMASK) == BS_GROUPBOX) return Qt::NoFocus;
  return (w->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

QPoint PlaceOf(HWND w, HWND owner) {
  QPoint place(w->x, w->y);
  // A pop-up's place is counted from its owner's client area.
  if (owner && (w->style & WS_POPUP)) {
    if (QWidget* s = SurfaceOf(owner)) place += s->mapToGlobal(QPoint(0, 0));
  }
  return place;
}

// A file name in a menu is elided to about this many characters.
constexpr int kMenuFileNameChars = 60;

void BuildMenu(QMenu* target, QMenuBar* bar, HMENU menu, HWND owner) {
  for (const PlatformMenuItem& item : menu->items) {
    if (item.flags & MF_SEPARATOR) {
      if (target)
        target->addSeparator();
      else
        bar->addSeparator();
      continue;
    }
    if (item.flags & MF_POPUP) {
      QMenu* sub = target ? target->addMenu(ToQt(item.text)) : bar->addMenu(ToQt(item.text));
      BuildMenu(sub, nullptr, reinterpret_cast<HMENU>(item.id), owner);
      sub->menuAction()->setEnabled(!(item.flags & MF_GRAYED));
      continue;
    }
    // "&Open...\tCtrl+O": the text, and after the tab the key that chooses the command. A file
    // name item ("&1 /home/ann/cat.dbf") has no key: its text after the first space is the name.
    const bool fileName = (item.flags & MF_FILENAME) != 0;
    const std::size_t tab = fileName ? std::string::npos : item.text.find('\t');
    QString text = ToQt(item.text.substr(0, tab));
    QString whole;
    if (fileName) {
      const std::size_t space = item.text.find(' ');
      whole = FileNameText(space == std::string::npos ? item.text : item.text.substr(space + 1));
      // Elided in the middle to a width a menu can show; a tab would read as a key's name and
      // an "&" as a mnemonic, so neither is taken from the name.
      QString shown = whole;
      shown.replace(u'\t', u' ');
      const QFontMetrics metrics(target ? target->font() : bar->font());
      shown = metrics.elidedText(shown, Qt::ElideMiddle, metrics.averageCharWidth() * kMenuFileNameChars);
      shown.replace(QStringLiteral("&"), QStringLiteral("&&"));
      text = space == std::string::npos ? shown : ToQt(item.text.substr(0, space)) + u' ' + shown;
    }
    QAction* action = target ? target->addAction(text) : bar->addAction(text);
    if (fileName) {
      action->setToolTip(whole);
      if (target) target->setToolTipsVisible(true);
    }
    if (item.checkable) {
      action->setCheckable(true);
      action->setChecked(item.flags & MF_CHECKED);
    }
    if (tab != std::string::npos) {
      action->setShortcut(QKeySequence(QString::fromLatin1(item.text.substr(tab + 1).c_str())));
      action->setShortcutContext(Qt::WindowShortcut);
    }
    action->setEnabled(!(item.flags & MF_GRAYED));
    action->setData(qulonglong(item.id));
    int id = int(item.id);
    const bool checked = item.flags & MF_CHECKED;
    QObject::connect(action, &QAction::triggered, action, [action, owner, id, checked] {
      // The mark is the program's to change: the toolkit's own toggle is taken back.
      if (action->isCheckable()) action->setChecked(checked);
      if (ValidWindow(owner) && owner->enabled) PostQueued(owner, WM_COMMAND, WPARAM(WORD(id)), 0);
    });
  }
}

QAction* FindAction(const QList<QAction*>& actions, int id, bool* reachable) {
  for (QAction* a : actions) {
    if (a->menu()) {
      bool inner = true;
      if (QAction* found = FindAction(a->menu()->actions(), id, &inner)) {
        *reachable = inner && a->isEnabled();
        return found;
      }
    } else if (!a->isSeparator() && a->data().isValid() && int(a->data().toULongLong()) == id) {
      *reachable = a->isEnabled();
      return a;
    }
  }
  return nullptr;
}

QIcon IconOf(HICON icon) {
  if (!icon || !icon->xpm) return QIcon();
  return QIcon(QPixmap(icon->xpm));
}

// The window that takes the input meant for a disabled one: the enabled window it owns that is
// on screen, through any disabled windows between (a dialog that opened a dialog of its own).
QWidget* InputTakerFor(HWND disabled, int depth = 0) {
  if (depth > 16) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    HWND o = HwndOf(top);
    if (!o || o == disabled || !o->topLevel || ValidWindow(o->parent) != disabled) continue;
    if (!top->isVisible() || top->isMinimized() || o->iconic || !o->visible) continue;
    if (o->enabled) return top;
    if (QWidget* inner = InputTakerFor(o, depth + 1)) return inner;
  }
  return nullptr;
}

// A disabled window that the user clicked or the window manager activated hands the activation
// on to the dialog that disabled it, which comes to the top: the dialog keeps the keys.
void PassActivationOn(QWidget* frame) {
  HWND w = HwndOf(frame);
  if (!w || !w->topLevel || w->enabled) return;
  QWidget* taker = InputTakerFor(w);
  if (!taker) taker = QApplication::activeModalWidget();  // a message box or file dialog
  if (!taker || taker == frame) return;
  // Later, once the toolkit is done with the activation; by then the disabled window may be on
  // its way out (hidden as its dialog became an icon), and an icon is left as it is: activating
  // it would restore it behind the program's back.
  QPointer<QWidget> target(taker), from(frame);
  QTimer::singleShot(0, target, [target, from] {
    if (!target || !from || !target->isVisible() || !from->isVisible() || target->isMinimized()) return;
    HWND t = HwndOf(target), f = HwndOf(from);
    if ((t && (t->iconic || !t->visible)) || !f || f->enabled || !f->visible) return;
    target->raise();
    target->activateWindow();
  });
}

// An icon whose window comes back on screen was restored. The toolkit learns a window's state by
// reading it when it gets round to the window manager's notice; a program busy in a work loop may
// read it only after the user restored the icon again, see no change at all and leave the program
// believing in an icon. That the window went off the screen and came back is told by the window
// system itself, in order, so it is what counts here.
void NoteExposure(QWindow* window) {
  QWidget* widget = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) widget = top;
  HWND w = widget ? HwndOf(widget) : nullptr;
  if (!w || !w->topLevel || g_syncing) return;
  if (!w->iconic || !w->visible) {
    widget->setProperty(kWentOffScreen, QVariant());
    return;
  }
  if (!window->isExposed()) {
    widget->setProperty(kWentOffScreen, true);
    return;
  }
  if (!widget->property(kWentOffScreen).toBool()) return;
  widget->setProperty(kWentOffScreen, QVariant());
  {
    Syncing guard;
    widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  }
  OnUserStateChange(w, false, w->maximized);
}

// The desktop's light or dark scheme, as the platform theme gives it in the application's
// palette (the toolkit sends a palette change when the theme changes). The windows are told once
// the toolkit is done with its own widgets, and once for several changes in one turn.
bool g_colorsPending = false;
void FollowDesktopColors() {
  if (g_colorsPending) return;
  g_colorsPending = true;
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    g_colorsPending = false;
    OnSystemColors();
  });
}

bool SysColorView(int index, COLORREF* color) {
  const QPalette palette = QApplication::palette();
  switch (index) {
    case COLOR_WINDOW:
      *color = FromColor(palette.color(QPalette::Active, QPalette::Base));
      return true;
    case COLOR_WINDOWTEXT:
      *color = FromColor(palette.color(QPalette::Active, QPalette::Text));
      return true;
    case COLOR_BTNFACE:
      *color = FromColor(palette.color(QPalette::Active, QPalette::Window));
      return true;
    case COLOR_BTNTEXT:
      *color = FromColor(palette.color(QPalette::Active, QPalette::WindowText));
      return true;
    case COLOR_GRAYTEXT:
      *color = FromColor(palette.color(QPalette::Disabled, QPalette::Text));
      return true;
    default:
      return false;
  }
}

class InputFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        return OnKey(object, static_cast<QKeyEvent*>(event));
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        return OnPress(object, static_cast<QMouseEvent*>(event));
      case QEvent::MouseButtonRelease:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
        return Blocked(object);
      case QEvent::Expose:
        if (auto* window = qobject_cast<QWindow*>(object)) NoteExposure(window);
        return false;
      case QEvent::ApplicationPaletteChange:
        if (object == QCoreApplication::instance()) FollowDesktopColors();
        return false;
      case QEvent::WindowActivate:
        if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow()) PassActivationOn(widget);
        return false;
      case QEvent::FocusIn:
        if (HWND w = HwndOf(object)) {
          if (auto* widget = qobject_cast<QWidget*>(object)) ShowFocusCues(widget);
          if (!w->topLevel) NoteViewFocus(w);
        }
        return false;
      default:
        return false;
    }
  }

 private:
  static bool Blocked(QObject* object) {
    HWND w = HwndOf(object);
    HWND top = TopLevelOf(w);
    return top && !top->enabled;
  }

  bool OnKey(QObject* object, QKeyEvent* key) {
    if (lastKey_.Again(object, key)) return lastKeyTaken_;
    lastKeyTaken_ = false;
    QWidget* widget = qobject_cast<QWidget*>(object);
    if (!widget || widget->window()->windowType() == Qt::Popup) return false;  // combo lists, menus
    HWND w = HwndOf(object);
    if (!w) return false;
    HWND top = TopLevelOf(w);
    if (top && !top->enabled) return lastKeyTaken_ = true;
    WPARAM vk = 0;
    bool shift = false;
    switch (key->key()) {
      case Qt::Key_Tab:
        vk = VK_TAB;
        break;
      case Qt::Key_Backtab:
        vk = VK_TAB;
        shift = true;
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        vk = VK_RETURN;
        break;
      case Qt::Key_Escape:
        vk = VK_ESCAPE;
        break;
      default:
        // Alt and a letter: the control whose label or text marks that letter answers it (a
        // menu bar's letters are the menu's own and come as shortcuts before this).
        if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) &&
            key->key() >= Qt::Key_0 && key->key() <= Qt::Key_Z)
          return lastKeyTaken_ = OnUserMnemonic(w, char(key->key()));
        if (w->kind == WindowKind::Custom && key->key() < 0x80) OnUserKey(w, WPARAM(key->key()), false);
        return false;
    }
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
    return lastKeyTaken_ = OnUserKey(w, vk, shift);
  }

  bool OnPress(QObject* object, QMouseEvent* press) {
    if (lastPress_.Again(object, press)) return lastPressTaken_;
    lastPressTaken_ = false;
    if (!qobject_cast<QWidget*>(object)) return false;
    bool right = press->button() == Qt::RightButton;
    if (CaptureWindow()) {
      if (press->type() == QEvent::MouseButtonPress) OnUserMousePress(nullptr, right);
      return lastPressTaken_ = true;
    }
    if (Blocked(object)) {
      if (auto* widget = qobject_cast<QWidget*>(object)) PassActivationOn(widget->window());
      return lastPressTaken_ = true;
    }
    // Presses on a client surface (a dialog's background or a window of our own class) reach
    // its procedure; presses on controls and menus are the controls' business.
    if (dynamic_cast<Surface*>(object) && press->type() == QEvent::MouseButtonPress)
      OnUserMousePress(HwndOf(object), right);
    return false;
  }

  // The toolkit offers a key or mouse press that its receiver ignores to the receiver's parent,
  // and each of those steps passes this filter again; the input is ours to act on once. An
  // event is a stack object of the toolkit's, so the next key press usually has the address of
  // the last one: only the same event on its way to the parent of its last receiver is the same
  // input, a new press goes to a focus widget or the widget under the mouse.
  class Delivery {
   public:
    bool Again(QObject* receiver, const QEvent* event) {
      bool again = event == event_ && receiver_ && receiver == receiver_->parent();
      event_ = event;
      receiver_ = receiver;
      return again;
    }

   private:
    const QEvent* event_ = nullptr;
    QPointer<QObject> receiver_;
  };

  Delivery lastKey_;
  bool lastKeyTaken_ = false;
  Delivery lastPress_;
  bool lastPressTaken_ = false;
};

}  // namespace

void DialogBaseUnits(const char* fontName, int points, int* baseX, int* baseY) {
  QFontMetrics fm(DialogFont(fontName ? fontName : "", points));
  int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  *baseX = std::max(1, (letters / 26 + 1) / 2);
  *baseY = std::max(1, fm.height());
}

// ---- Creation and destruction -----------------------------------------------------------------

// The title-bar buttons are exactly those of the window's style: a close button with the system
// menu, minimise and maximise only with their boxes. An owned window is the window manager's
// dialog of its owner (see LinkOwner), never a window of its own in the task bar.
Qt::WindowFlags FlagsOf(HWND w, HWND owner) {
  Qt::WindowFlags flags = owner ? Qt::Dialog : Qt::Window;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (w->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (w->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (w->style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  return flags;
}

// Tells the window system which of our windows owns this one, so that it keeps the window above
// its owner and minimises and restores the two together. The owner's native window is made on
// the way if it has none yet (the splash shows before the main window).
void LinkOwner(HWND w) {
  HWND owner = ValidWindow(w->parent);
  if (!w->widget || !owner || !owner->widget || !owner->topLevel) return;
  owner->widget->winId();
  w->widget->winId();
  QWindow* mine = w->widget->windowHandle();
  QWindow* theirs = owner->widget->windowHandle();
  if (mine && theirs && mine->transientParent() != theirs) mine->setTransientParent(theirs);
}

// A window manager takes a window that was hidden and is shown again for a new window, and
// forgets which windows it owned: a click on it would then raise it above its own running
// dialog. The windows it owns name it as their owner again (the window manager reads that
// property afresh when it changes). The toolkit writes it only when a window maps, so on X11 the
// property is written here; elsewhere there is no such property to forget.
void AnnounceOwnerAgain(HWND owner) {
#ifdef VANTRO_HAVE_XCB
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || !owner->widget) return;
  const xcb_window_t ownerId = xcb_window_t(owner->widget->winId());
  bool written = false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    HWND o = HwndOf(top);
    if (!o || o == owner || !o->topLevel || ValidWindow(o->parent) != owner) continue;
    if (!o->visible || o->ended || !top->isVisible() || !top->windowHandle()) continue;
    if (top->windowHandle()->transientParent() != owner->widget->windowHandle()) continue;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(top->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    written = true;
  }
  if (written) xcb_flush(connection);
#else
  (void)owner;
#endif
}

HICON IconFor(HWND w) {
  for (HWND o = w; o; o = ValidWindow(o->parent)) {
    if (o->icon) return o->icon;
    if (o->windowClass && o->windowClass->icon) return o->windowClass->icon;
    if (!o->topLevel) break;
  }
  return nullptr;
}

void ViewCreateTopLevel(HWND w, HWND owner) {
  if (!g_app || w->widget) return;
  auto* frame = new Frame(w, FlagsOf(w, ValidWindow(owner)));
  w->widget = frame;
  // The keyboard focus shows as the style draws it on every control, from the first Tab on.
  frame->setAttribute(Qt::WA_KeyboardFocusChange);
  if (w->kind == WindowKind::Dialog) frame->setFont(DialogFont(w->fontName, w->fontPoints));
  SetViewTitle(frame, w->text);
  if (w->menu) {
    frame->bar = new QMenuBar(frame);
    frame->bar->setNativeMenuBar(false);
    BuildMenu(nullptr, frame->bar, w->menu, w);
  }
  frame->Arrange();
  frame->move(PlaceOf(w, owner));
  // A window without an icon of its own shows its owner's, and in the end the program's.
  if (HICON icon = IconFor(w)) frame->setWindowIcon(IconOf(icon));
  LinkOwner(w);
}

void ViewCreateControl(HWND c) {
  if (!g_app || c->widget) return;
  QWidget* parent = SurfaceOf(c->parent);
  if (!parent) return;
  QWidget* widget = MakeControl(c, parent);
  if (!widget) return;
  Tag(widget, c);
  c->widget = widget;
  int height = c->height;
  // A drop-down combo box's height counts its list; the closed box is one line high.
  if (c->kind == WindowKind::ComboBox) height = std::min(height, widget->sizeHint().height());
  widget->setGeometry(c->x, c->y, c->width, height);
  widget->setFocusPolicy(FocusPolicyOf(c));
  widget->setEnabled(c->enabled);
  if (c->kind == WindowKind::Button && (c->style & BS_TYPEMASK) == BS_GROUPBOX) widget->lower();
  widget->setVisible(c->visible);
}

void ViewDestroy(HWND w) {
  QWidget* widget = w->widget;
  if (!widget) return;
  Syncing guard;
  w->widget = nullptr;
  widget->setProperty(kWindowProperty, QVariant());
  if (QWidget::mouseGrabber() == widget) widget->releaseMouse();
  widget->hide();
  // Inside a paint event the widget may still be on the stack; let Qt delete it afterwards.
  if (g_painting)
    widget->deleteLater();
  else
    delete widget;
}

// ---- Mirroring the model -------------------------------------------------------------------------

void ViewText(HWND w) {
  if (!w->widget) return;
  Syncing guard;
  if (w->topLevel) {
    SetViewTitle(w->widget, w->text);
    return;
  }
  QString text = ToQt(w->text);
  if (auto* label = qobject_cast<QLabel*>(w->widget))
    SetLabelText(label, w);
  else if (auto* edit = qobject_cast<QLineEdit*>(w->widget)) {
    if (edit->text() != text) edit->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w->widget)) {
    if (combo->currentText() != text) combo->setEditText(text);
  } else if (auto* box = qobject_cast<QGroupBox*>(w->widget))
    box->setTitle(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w->widget))
    button->setText(text);
  else
    w->widget->update();
}

void ViewListInsert(HWND w, int at) {
  if (!w->widget) return;
  Syncing guard;
  if (auto* list = qobject_cast<QListWidget*>(w->widget)) {
    if (list->count() + 1 != int(w->items.size())) return ViewList(w);
    list->insertItem(at, ToQt(w->items[std::size_t(at)]));
  } else if (auto* combo = qobject_cast<QComboBox*>(w->widget)) {
    QString text = combo->currentText();
    combo->insertItem(at, ToQt(w->items[std::size_t(at)]));
    combo->setEditText(text);
  }
}

void ViewListReset(HWND w) {
  if (!w->widget) return;
  Syncing guard;
  if (auto* list = qobject_cast<QListWidget*>(w->widget))
    list->clear();
  else if (auto* combo = qobject_cast<QComboBox*>(w->widget)) {
    combo->clear();
    combo->setEditText(ToQt(w->text));
  }
}

void ViewList(HWND w) {
  auto* list = w->widget ? qobject_cast<QListWidget*>(w->widget) : nullptr;
  if (!list) return;
  Syncing guard;
  if (list->count() != int(w->items.size())) {
    list->clear();
    for (const std::string& item : w->items) list->addItem(ToQt(item));
  }
  if (w->caret >= 0 && w->caret < list->count()) list->setCurrentRow(w->caret, QItemSelectionModel::NoUpdate);
  for (int i = 0; i < list->count(); ++i) {
    bool on = w->selected[std::size_t(i)] != 0;
    if (list->item(i)->isSelected() != on) list->item(i)->setSelected(on);
  }
}

void ViewCheck(HWND w) {
  auto* check = w->widget ? qobject_cast<QCheckBox*>(w->widget) : nullptr;
  if (!check) return;
  Syncing guard;
  check->setChecked(w->check != 0);
}

void ViewShow(HWND w) {
  if (!w->widget) return;
  Syncing guard;
  if (!w->topLevel) {
    w->widget->setVisible(w->visible);
    return;
  }
  if (!w->visible) {
    w->widget->hide();
    return;
  }
  const bool wasHidden = !w->widget->isVisible();
  LinkOwner(w);
  if (w->iconic) {
    if (!ValidWindow(w->parent)) {
      w->widget->showMinimized();
      return;
    }
    // An owned window becomes an icon once the program is done with this step: a window manager
    // makes the owner an icon along with it, and the owner the program hides in the same step
    // (a progress dialog's Minimize) would come back as an icon.
    QPointer<QWidget> widget(w->widget);
    QTimer::singleShot(0, widget, [widget, w] {
      if (!widget || !ValidWindow(w) || w->widget != widget || !w->visible || !w->iconic) return;
      Syncing later;
      widget->showMinimized();
    });
    return;
  }
  if (w->maximized) {
    w->widget->showMaximized();
  } else {
    w->widget->showNormal();
    if (wasHidden) KeepOnScreenWhenShown(w->widget);
  }
  // Shown again after its owner (a restored progress dialog): it goes on top of it, and the
  // windows it owns go on top of it.
  if (ValidWindow(w->parent)) {
    w->widget->raise();
    w->widget->activateWindow();
  }
  if (wasHidden) AnnounceOwnerAgain(w);
}

void ViewEnable(HWND w) {
  // A disabled top-level window is not greyed; the input filter simply gives it nothing.
  if (w->widget && !w->topLevel) w->widget->setEnabled(w->enabled);
}

void ViewFocus(HWND w) {
  if (!w->widget) return;
  if (w->topLevel) {
    // The window itself has the focus: its client surface takes the keys.
    if (Frame* frame = FrameOf(w)) frame->client->setFocus(Qt::OtherFocusReason);
    w->widget->activateWindow();
    return;
  }
  ShowFocusCues(w->widget);
  w->widget->setFocus(Qt::OtherFocusReason);
}

void ViewDefaultLook(HWND w) {
  if (auto* button = w->widget ? qobject_cast<QPushButton*>(w->widget) : nullptr) {
    Syncing guard;
    button->setDefault(w->defaultLook);
  }
}

void ViewAcceptDrops(HWND w) {
  if (w->widget && w->topLevel) w->widget->setAcceptDrops(w->acceptsFiles);
}

void SetViewTitle(QWidget* widget, const std::string& caption) {
  // The toolkit names a window with an empty title after the program; a blank one stays blank.
  // A title is the program's own words and file names, never catalog text: it is read in the
  // system's encoding (a catalog "ü/Kätalog.dbf" shows as such), code page 437 only where the
  // bytes are no text of that encoding.
  if (caption.empty()) {
    widget->setWindowTitle(QStringLiteral(" "));
    return;
  }
  widget->setWindowTitle(FileNameText(caption));
}

void ViewColors(HWND w) {
  if (!w->widget || !w->hasColors) return;
  if (w->kind == WindowKind::Dialog) {
    SurfaceOf(w)->update();
    return;
  }
  QPalette pal = w->widget->palette();
  QColor text = ToColor(w->textColor);
  // The colour is that of a usable control: a disabled one keeps the desktop's greyed text, so
  // a button such as the filter choice's Info shows that it does not answer yet.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::WindowText, text);
    pal.setColor(group, QPalette::Text, text);
    pal.setColor(group, QPalette::ButtonText, text);
  }
  // Fields and lists take the brush as their own background; texts, check boxes and group box
  // titles paint it behind what they draw (see Label, CheckBox, GroupBox); push buttons keep the
  // desktop's button face.
  const bool field =
      w->kind == WindowKind::Edit || w->kind == WindowKind::ListBox || w->kind == WindowKind::ComboBox;
  if (w->hasBackground && field) {
    pal.setColor(QPalette::Base, ToColor(w->background));
  } else if (field) {
    // Without a brush (any longer: a new scheme may drop it), the desktop's own.
    const QPalette desktop = QApplication::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      pal.setColor(group, QPalette::Base, desktop.color(group, QPalette::Base));
  }
  w->widget->setPalette(pal);
  w->widget->update();
}

void ViewMenuBar(HWND w) {
  Frame* frame = FrameOf(w);
  if (!frame || !w->menu) return;
  if (!frame->bar) {
    frame->bar = new QMenuBar(frame);
    frame->bar->setNativeMenuBar(false);
    frame->bar->show();
  }
  frame->bar->clear();
  BuildMenu(nullptr, frame->bar, w->menu, w);
  frame->Arrange();
}

void ViewPlace(HWND w) {
  if (!w->widget || !w->topLevel) return;
  // A top-level widget's position is that of its frame, as far as the toolkit knows the frame:
  // not at all before the window manager has framed it on X11, so that the window manager then
  // frames it round the inside.
  QWidget* window = w->widget;
  const QPoint inside = PlaceOf(w, ValidWindow(w->parent));
  window->move(inside - (window->geometry().topLeft() - window->frameGeometry().topLeft()));
  if (window->isVisible()) KeepOnScreenWhenShown(window);
}

bool ViewPlaceOf(HWND w, POINT* place) {
  if (!w->widget || !w->topLevel) return false;
  const QPoint inside = InsideOnScreen(w->widget);
  *place = POINT{inside.x(), inside.y()};
  return true;
}

void ViewIcon(HWND w) {
  if (!w->widget || !w->topLevel) return;
  w->widget->setWindowIcon(IconOf(w->icon));
  // The icon of a window nobody owns is the program's: the file dialogs, message boxes and the
  // help window show it too.
  if (!ValidWindow(w->parent) && w->icon) QApplication::setWindowIcon(IconOf(w->icon));
  for (QWidget* other : QApplication::topLevelWidgets()) {
    HWND o = HwndOf(other);
    if (o && o != w && !o->icon && IconFor(o)) other->setWindowIcon(IconOf(IconFor(o)));
  }
}

namespace {
QRect ClientRectOf(HWND w, const RECT* rect) {
  int b = w->topLevel ? 0 : BorderOf(w);
  if (!rect) return QRect(b, b, w->clientWidth, w->clientHeight);
  return QRect(rect->left + b, rect->top + b, rect->right - rect->left, rect->bottom - rect->top);
}
}  // namespace

void ViewInvalidate(HWND w, const RECT* rect) {
  if (QWidget* s = SurfaceOf(w)) s->update(ClientRectOf(w, rect));
}

void ViewUpdateNow(HWND w) {
  QWidget* s = SurfaceOf(w);
  if (!s) return;
  if (!w->invalid) {
    // Nothing of its own marked: what changed in it (a control's new text) is shown now.
    s->repaint();
    return;
  }
  RECT marked = w->invalidRect;
  s->repaint(ClientRectOf(w, &marked));
  w->invalid = false;
}

void ViewFlushPaint(HWND w) {
  if (!g_app || !w->widget) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (QWidget* s = SurfaceOf(w)) {
    if (s->isVisible()) s->repaint();
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ViewRaise(HWND w) {
  if (w->widget && w->topLevel && w->visible) {
    w->widget->raise();
    w->widget->activateWindow();
  }
}

namespace {
// The window system grants a pointer grab only to a window it shows (with a window manager,
// mapping takes a moment after show()); the grab is asked for again until it holds, for as long
// as the capture lasts, at most a few seconds.
void GrabPointerWhenShown(QPointer<QWidget> widget, HWND w, int triesLeft) {
  if (!widget || CaptureWindow() != w || QWidget::mouseGrabber() != widget) return;
  QWindow* window = widget->windowHandle();
  if (window && window->isExposed() && window->setMouseGrabEnabled(true)) return;
  if (triesLeft <= 0) return;
  QTimer::singleShot(25, widget, [widget, w, triesLeft] { GrabPointerWhenShown(widget, w, triesLeft - 1); });
}
}  // namespace

void ViewGrabMouse(HWND w, bool grab) {
  if (!w->widget) return;
  QWidget* widget = w->topLevel ? w->widget : w->widget->window();
  if (grab && widget->isVisible()) {
    widget->grabMouse();                   // the toolkit sends every press to this window
    GrabPointerWhenShown(widget, w, 200);  // and the window system every press on the screen
  } else if (!grab && QWidget::mouseGrabber() == widget) {
    widget->releaseMouse();
  }
}

void ViewProcessEvents(bool wait, int maxWaitMs) {
  if (!g_app) return;
  if (!wait) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  if (maxWaitMs >= 0) g_wake->start(maxWaitMs);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  g_wake->stop();
}

bool ViewClickButton(HWND button) {
  auto* b = button->widget ? qobject_cast<QAbstractButton*>(button->widget) : nullptr;
  if (!b) return false;
  b->click();
  return true;
}

bool ViewMenuCommand(HWND w, int id, BOOL* chosen) {
  Frame* frame = FrameOf(w);
  if (!frame || !frame->bar) return false;
  bool reachable = false;
  QAction* action = FindAction(frame->bar->actions(), id, &reachable);
  *chosen = action && reachable && w->enabled;
  if (*chosen) action->trigger();
  return true;
}

bool ViewOpenMenuBarPopup(HWND w, int position, BOOL* opened) {
  Frame* frame = FrameOf(w);
  if (!frame || !frame->bar) return false;
  *opened = FALSE;
  QList<QAction*> actions = frame->bar->actions();
  if (position < 0 || position >= actions.size() || !frame->isVisible()) return true;
  QAction* action = actions[position];
  // Click the bar where the item is, as the user would, and see whether its menu opens.
  QPoint at = frame->bar->actionGeometry(action).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, frame->bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(frame->bar, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, frame->bar->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(frame->bar, &release);
  QCoreApplication::processEvents();
  if (action->menu() && action->menu()->isVisible()) {
    *opened = TRUE;
    action->menu()->hide();
  }
  return true;
}

bool ViewPixel(HWND w, int x, int y, COLORREF* color) {
  QWidget* s = SurfaceOf(w);
  if (!s) return false;
  int b = w->topLevel ? 0 : BorderOf(w);
  QImage image = s->grab().toImage();
  if (x + b < 0 || y + b < 0 || x + b >= image.width() || y + b >= image.height()) return false;
  *color = FromColor(image.pixelColor(x + b, y + b));
  return true;
}

QWidget* ViewWidgetOf(HWND window) {
  HWND top = TopLevelOf(window);
  return top ? top->widget : nullptr;
}

// ---- Keeping windows on the screen ---------------------------------------------------------------

namespace {

// The border and title bar the window manager puts round a window: what it has told for this
// window once framed, else what it puts round another of ours with a title bar, else a guess.
QMargins FrameMarginsOf(QWidget* window) {
  const QRect frame = window->frameGeometry(), inside = window->geometry();
  if (frame != inside)
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
  if (window->windowFlags() & Qt::FramelessWindowHint) return QMargins();
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || (other->windowFlags() & Qt::FramelessWindowHint)) continue;
    const QRect f = other->frameGeometry(), g = other->geometry();
    if (f != g) return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  }
  const int title = QFontMetrics(window->font()).height() + 8;
  return QMargins(4, title, 4, 4);
}

}  // namespace

QPoint InsideOnScreen(QWidget* window) {
  QPoint inside = window->geometry().topLeft();
#ifdef VANTRO_HAVE_XCB
  // The toolkit learns where the window manager puts a window from its notices, and just after
  // the window is framed it may hold a place that is not the window's (0,0, inside the frame):
  // the X server is asked instead.
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || !window->isVisible() || !window->windowHandle()) return inside;
  const xcb_window_t id = xcb_window_t(window->winId());
  // Until it is on screen the window is where the toolkit will put it, not where the X server has it.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  if (viewable) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0), nullptr);
    if (reply) {
      // In the toolkit's own pixels, which are the screen's divided by a scale factor.
      const qreal ratio = window->devicePixelRatioF();
      inside = QPoint(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
      std::free(reply);
    }
  }
#endif
  return inside;
}

void KeepOnScreen(QWidget* window) {
  if (!window || !window->isWindow() || window->isMaximized() || window->isMinimized()) return;
  const QMargins margins = FrameMarginsOf(window);
  const QRect inside(InsideOnScreen(window), window->size());
  QRect outer = inside.marginsAdded(margins);
  // The screen it opens on: the one under its middle, else under its top left corner.
  QScreen* screen = QGuiApplication::screenAt(outer.center());
  if (!screen) screen = QGuiApplication::screenAt(outer.topLeft());
  if (!screen) screen = window->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // A window the user may resize (the help) is made to fit; a fixed one keeps its size.
  if (window->minimumSize() != window->maximumSize()) {
    const QSize room = area.size().shrunkBy(margins);
    if (inside.width() > room.width() || inside.height() > room.height()) {
      window->resize(std::min(inside.width(), room.width()), std::min(inside.height(), room.height()));
      outer.setSize(window->size().grownBy(margins));
    }
  }
  int dx = 0, dy = 0;
  if (outer.right() > area.right()) dx = area.right() - outer.right();
  if (outer.left() + dx < area.left()) dx = area.left() - outer.left();
  if (outer.bottom() > area.bottom()) dy = area.bottom() - outer.bottom();
  if (outer.top() + dy < area.top()) dy = area.top() - outer.top();
  if (dx == 0 && dy == 0) return;
  // A top-level widget's position is that of its frame, as far as the toolkit knows the frame.
  const QPoint known = window->geometry().topLeft() - window->frameGeometry().topLeft();
  window->move(inside.topLeft() - known + QPoint(dx, dy));
}

void KeepOnScreenWhenShown(QWidget* window) {
  KeepOnScreen(window);
  // The window manager frames a window a moment after it maps, and says how thick the frame is
  // a moment after that: looked at again then.
  QPointer<QWidget> target(window);
  for (int ms : {0, 100, 400}) {
    QTimer::singleShot(ms, window, [target] {
      if (target && target->isVisible()) KeepOnScreen(target);
    });
  }
}

// ---- How windows show, for the scripted driver ---------------------------------------------------

namespace {

UINT TitleBarButtons(HWND w) {
  if (!w->widget) return 0;
  const Qt::WindowFlags flags = w->widget->windowFlags();
  if (flags & Qt::FramelessWindowHint) return 0;
  UINT buttons = (flags & Qt::WindowTitleHint) ? kTitleBar : 0;
  if (flags & Qt::WindowCloseButtonHint) buttons |= kTitleClose;
  if (flags & Qt::WindowMinimizeButtonHint) buttons |= kTitleMinimize;
  if (flags & Qt::WindowMaximizeButtonHint) buttons |= kTitleMaximize;
  return buttons;
}

HWND OwnerOf(HWND w) {
  if (!w->widget || !w->widget->windowHandle()) return nullptr;
  QWindow* owner = w->widget->windowHandle()->transientParent();
  if (!owner) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == owner) return HwndOf(top);
  return nullptr;
}

bool HasIcon(HWND w) {
  return w->widget && !w->widget->windowIcon().isNull();
}

std::string TitleOf(HWND w) {
  if (!w->widget) return std::string();
  QWindow* handle = w->widget->windowHandle();
  return (handle ? handle->title() : w->widget->windowTitle()).toStdString();
}

std::string ShownTextOf(HWND w, std::string* tip) {
  if (!w->widget) return std::string();
  if (tip) *tip = w->widget->toolTip().toStdString();
  if (auto* label = qobject_cast<QLabel*>(w->widget)) return label->text().toStdString();
  return std::string();
}

bool MenuItemView(HWND w, int id, std::string* shown, std::string* tip, bool* checked) {
  Frame* frame = FrameOf(w);
  if (!frame || !frame->bar) return false;
  bool reachable = false;
  QAction* action = FindAction(frame->bar->actions(), id, &reachable);
  if (!action) return false;
  if (shown) *shown = action->text().toStdString();
  if (tip) *tip = action->toolTip() == action->text() ? std::string() : action->toolTip().toStdString();
  if (checked) *checked = action->isChecked();
  return true;
}

bool ButtonDefaultLook(HWND b, bool* look) {
  auto* push = b->widget ? qobject_cast<QPushButton*>(b->widget) : nullptr;
  if (!push) return false;
  *look = push->isDefault();
  return true;
}

}  // namespace

// ---- Start-up --------------------------------------------------------------------------------

namespace {

const WindowViews kQtViews{
    .dialogBaseUnits = DialogBaseUnits,
    .createTopLevel = ViewCreateTopLevel,
    .createControl = ViewCreateControl,
    .destroy = ViewDestroy,
    .text = ViewText,
    .list = ViewList,
    .listInsert = ViewListInsert,
    .listReset = ViewListReset,
    .check = ViewCheck,
    .show = ViewShow,
    .enable = ViewEnable,
    .focus = ViewFocus,
    .colors = ViewColors,
    .menuBar = ViewMenuBar,
    .sysColor = SysColorView,
    .place = ViewPlace,
    .placeOf = ViewPlaceOf,
    .icon = ViewIcon,
    .invalidate = ViewInvalidate,
    .defaultLook = ViewDefaultLook,
    .acceptDrops = ViewAcceptDrops,
    .updateNow = ViewUpdateNow,
    .flushPaint = ViewFlushPaint,
    .raise = ViewRaise,
    .grabMouse = ViewGrabMouse,
    .processEvents = ViewProcessEvents,
    .clickButton = ViewClickButton,
    .menuCommand = ViewMenuCommand,
    .openMenuBarPopup = ViewOpenMenuBarPopup,
    .pixel = ViewPixel,
    .titleBarButtons = TitleBarButtons,
    .owner = OwnerOf,
    .hasIcon = HasIcon,
    .title = TitleOf,
    .shownText = ShownTextOf,
    .menuItem = MenuItemView,
    .buttonDefaultLook = ButtonDefaultLook,
    .fillRect = FillRectView,
    .drawText = DrawTextView,
    .messageBox = MessageBoxView,
    .fileDialog = FileDialogView,
    .clipboardText = ClipboardTextView,
    .showHelp = ShowHelpView,
};

}  // namespace

void InitializeWindowSystem(int& argc, char** argv) {
  if (g_app) return;
  g_app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!g_app) g_app = new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  g_app->installEventFilter(new InputFilter(g_app));
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // Where the toolkit reports the desktop's light or dark setting, a change of it is followed
  // too (the palette change that comes with it is then one more of the same notice).
  QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, g_app,
                   [] { FollowDesktopColors(); });
#endif
  g_wake = new QTimer(g_app);
  g_wake->setSingleShot(true);
  g_wake->setTimerType(Qt::PreciseTimer);
  g_model = RegisterWindowViews(&kQtViews);
}
