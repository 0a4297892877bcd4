// The desktop's light or dark scheme: the main window, its labels, the dialogs it opens and the
// progress bar take the palette the platform theme gives, and follow a change of it while the
// program runs. The change is made here as a platform theme makes it: a new application palette.
#include "resources/ids.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace shelltest {
namespace {

using namespace MainIds;

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(group, QPalette::Window, window);
    dark.setColor(group, QPalette::WindowText, text);
    dark.setColor(group, QPalette::Base, base);
    dark.setColor(group, QPalette::Text, text);
    dark.setColor(group, QPalette::Button, window);
    dark.setColor(group, QPalette::ButtonText, text);
  }
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  return dark;
}

// The colour a label of the window shows its text in.
QColor LabelText(const char* text) {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == QString::fromLatin1(text))
        return label->palette().color(QPalette::Active, QPalette::WindowText);
  return QColor();
}

// The background the main window's Description field is filled with.
QColor FieldBase() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle().startsWith(QStringLiteral("Vantro 2")))
      for (QLineEdit* edit : top->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parentWidget()) && edit->width() > 300)
          return edit->palette().color(QPalette::Active, QPalette::Base);
  return QColor();
}

class ColorsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    light_ = QApplication::palette();
    UseIni("[Settings]\n");
    catalog_ = MakeCatalog("cat.dbf", {Record("util", "ONE.ZIP", "930101", "One")});
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  }
  void TearDown() override {
    QApplication::setPalette(light_);
    ShellTest::TearDown();
  }
  QPalette light_;
  fs::path catalog_;
};

// A light scheme of other colours (grey fields, dark grey text) keeps the window as it always
// was: white, black text, grey labels; dialogs' texts black.
TEST_F(ColorsTest, ALightSchemeKeepsTheClassicColours) {
  QPalette tinted = light_;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    tinted.setColor(group, QPalette::Base, QColor(224, 224, 210));
    tinted.setColor(group, QPalette::Text, QColor(40, 40, 60));
    tinted.setColor(group, QPalette::WindowText, QColor(40, 40, 60));
  }
  QApplication::setPalette(tinted);
  COLORREF back = 0;
  QColor label, dialogText;
  RunMainWindow([&](HWND main) {
    GetWindowPixel(main, 2, 2, &back);
    label = LabelText("Directory");
    RunWhenDialogShows("DBinfo", [&](HWND info) {
      dialogText = LabelText("Filename:");
      ClickControl(info, DbInfoIds::kCmdOk);
    });
    Command(main, kCmdDbInfo);
  });
  EXPECT_EQ(back, RGB(255, 255, 255));
  EXPECT_EQ(label, QColor(128, 128, 128));
  EXPECT_EQ(dialogText, QColor(0, 0, 0));
}

TEST_F(ColorsTest, WindowsFollowTheDesktopsLightOrDarkScheme) {
  COLORREF lightBack = 0, darkBack = 0, lightBackAgain = 0;
  QColor lightLabel, darkLabel, darkField, dialogText;
  RunMainWindow([&](HWND main) {
    GetWindowPixel(main, 2, 2, &lightBack);
    lightLabel = LabelText("Directory");
    QApplication::setPalette(DarkPalette());  // the desktop turned dark while the program runs
    PumpUntil([&] { return GetWindowPixel(main, 2, 2, &darkBack) && darkBack == RGB(53, 53, 53); });
    darkLabel = LabelText("Directory");
    darkField = FieldBase();
    RunWhenDialogShows("DBinfo", [&](HWND info) {
      dialogText = LabelText("Filename:");
      ClickControl(info, DbInfoIds::kCmdOk);
    });
    Command(main, kCmdDbInfo);
    QApplication::setPalette(light_);  // and light again
    PumpUntil([&] { return GetWindowPixel(main, 2, 2, &lightBackAgain) && lightBackAgain == lightBack; });
  });
  // A light desktop: white, with labels in the grey of 128, as the window always was.
  EXPECT_EQ(lightBack, RGB(255, 255, 255));
  EXPECT_EQ(lightLabel, QColor(128, 128, 128));
  // Dark: the dialogs' background, with the fields on their own darker one so that they show;
  // labels halfway between the text and the background; a dialog's texts in the text colour.
  EXPECT_EQ(darkBack, RGB(53, 53, 53));
  EXPECT_EQ(darkField, QColor(35, 35, 35));
  EXPECT_EQ(darkLabel, QColor(142, 142, 142));
  EXPECT_EQ(dialogText, QColor(230, 230, 230));
  EXPECT_EQ(lightBackAgain, RGB(255, 255, 255));
}

}  // namespace
}  // namespace shelltest
