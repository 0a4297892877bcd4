// The main window's template "dbase" and its menu bar "MyMenu". The control order is the Tab
// order: the criteria fields, the buttons and the results list take the focus (the list too, so
// that hits can be opened and marked without a mouse), the texts do not.
#include "resources/ids.h"
#include "resources/resources.h"
#include "resources/version.h"

namespace {

using namespace MainIds;

// WS_VISIBLE makes the controls appear together with the window; no control has to be shown on its
// own.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// SS_LEFT is zero, so this equals kChild; the name says what the control is for.
constexpr DWORD kLabel = kChild | SS_LEFT;
// The same bits as kLabel, kept apart for the texts filled in when a hit is chosen.
constexpr DWORD kDetail = kChild | SS_LEFT;
// SS_NOPREFIX is needed where catalog text may hold an ampersand: without it "R&D" would show as
// "RD" with the D underlined. Directory, Filename and Description use it.
constexpr DWORD kDetailLiteral = kChild | SS_LEFT | SS_NOPREFIX;
// A filled rectangle; at a height of 1 it is drawn as an underline.
constexpr DWORD kLine = kChild | SS_BLACKRECT;
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT;

// Each row gives class, text, id, x, y, width, height and style, in dialog units. Rows may not be
// sorted by place: the criteria come first for the Tab key, though they sit in the lower half.
// Detail 600 + n and rule 708 + n belong to the same catalog field: Size is detail 604 at y 50, 8
// high, and its rule 712 lies at y 59. Detail 600 has the same number as kCmdOpen, which does no
// harm as static texts without SS_NOTIFY send no commands.
const ControlTemplate kMainControls[] = {
    {kComboBoxClass, nullptr, kDirectoryBox, 18, 175, 104, 76,
     kChild | CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
    {kEditClass, nullptr, kFilenameBox, 19, 199, 90, 12, kEdit},
    {kEditClass, nullptr, kDescriptionBox, 19, 223, 248, 12, kEdit},
    {kEditClass, nullptr, kFromBox, 154, 175, 43, 12, kEdit},
    {kEditClass, nullptr, kToBox, 154, 197, 43, 12, kEdit},
    {kButtonClass, "Go...", kCmdGo, 215, 164, 52, 17, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Quit", kCmdQuit, 215, 186, 52, 15, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Match Case", kMatchCaseBox, 216, 206, 50, 12, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {kButtonClass, "Clear", kCmdClear, 215, 48, 52, 15, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {kListBoxClass, nullptr, kResultsList, 20, 83, 248, 65,
     kChild | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {kStaticClass, "Ver", kUnnamedControl, 18, 40, 13, 8, kLabel},
    {kStaticClass, "Size", kUnnamedControl, 37, 40, 24, 8, kLabel},
    {kStaticClass, "Type", kUnnamedControl, 70, 40, 18, 8, kLabel},
    {kStaticClass, "Date", kUnnamedControl, 91, 40, 32, 8, kLabel},
    {kStaticClass, "Filename", kUnnamedControl, 148, 18, 59, 9, kLabel},
    {kStaticClass, "Disk", kUnnamedControl, 18, 18, 17, 9, kLabel},
    {kStaticClass, "Directory", kUnnamedControl, 42, 18, 64, 9, kLabel},
    {kStaticClass, "Description", kUnnamedControl, 18, 61, 42, 8, kLabel},
    {kStaticClass, nullptr, kFirstDetail + 7, 18, 70, 248, 8, kDetailLiteral},
    {kStaticClass, nullptr, kFirstDetail + 3, 19, 50, 14, 8, kDetail},
    {kStaticClass, nullptr, kFirstDetail + 4, 37, 50, 29, 8, kDetail},
    {kStaticClass, nullptr, kFirstDetail + 5, 70, 50, 14, 8, kDetail},
    {kStaticClass, nullptr, kFirstDetail + 6, 90, 50, 32, 8, kDetail},
    {kStaticClass, nullptr, kFirstDetail, 19, 26, 18, 8, kDetail},
    {kStaticClass, nullptr, kFirstDetail + 1, 43, 26, 98, 8, kDetailLiteral},
    {kStaticClass, nullptr, kFirstDetail + 2, 147, 26, 64, 8, kDetailLiteral},
    {kButtonClass, "Search results", kResultsGroup, 6, 4, 270, 146, kChild | BS_GROUPBOX},
    {kButtonClass, "Search criteria", kCriteriaGroup, 6, 154, 270, 90, kChild | BS_GROUPBOX | WS_GROUP},
    {kStaticClass, "Directory", kUnnamedControl, 18, 164, 64, 9, kLabel},
    {kStaticClass, "Filename", kUnnamedControl, 18, 188, 59, 9, kLabel},
    {kStaticClass, "Description", kUnnamedControl, 18, 213, 42, 8, kLabel},
    {kStaticClass, nullptr, kFirstRule, 19, 35, 19, 1, kLine},
    {kStaticClass, nullptr, kFirstRule + 1, 43, 35, 99, 1, kLine},
    {kStaticClass, nullptr, kFirstRule + 2, 147, 35, 65, 1, kLine},
    {kStaticClass, nullptr, kFirstRule + 3, 19, 59, 15, 1, kLine},
    {kStaticClass, nullptr, kFirstRule + 4, 37, 59, 29, 1, kLine},
    {kStaticClass, nullptr, kFirstRule + 5, 70, 59, 15, 1, kLine},
    {kStaticClass, nullptr, kFirstRule + 6, 90, 59, 33, 1, kLine},
    {kStaticClass, nullptr, kFirstRule + 7, 19, 79, 249, 1, kLine},
    {kButtonClass, "Dates", kDatesGroup, 129, 163, 72, 53, kChild | BS_GROUPBOX},
    {kStaticClass, "From:", kUnnamedControl, 133, 177, 20, 8, kChild | SS_RIGHT | WS_GROUP},
    {kStaticClass, "To:", kUnnamedControl, 135, 200, 18, 8, kChild | SS_RIGHT | WS_GROUP},
};

// A flat list in which an MF_POPUP row opens a menu and the next MF_END row closes it, so the two
// must stay paired: File runs from row 0 to row 7, Info from 8 to 13, Options from 14 to 16. The
// text after a tab is just a label and does not make the key work. kCmdQuit is also the Quit
// button's id, so both arrive as the same command. The ids from 610 and from 2000 that ids.h sets
// aside have no rows here.
const MenuItemTemplate kMainMenuItems[] = {
    {MF_POPUP, "&File", 0},
    {MF_STRING, "&Open...\tCtrl+O", kCmdOpen},
    {MF_SEPARATOR, nullptr, 0},
    {MF_STRING, "&Import...", kCmdImport},
    {MF_STRING, "&Append...", kCmdAppend},
    {MF_SEPARATOR, nullptr, 0},
    {MF_STRING, "&Exit\tCtrl+Q", kCmdQuit},
    {MF_END, nullptr, 0},
    {MF_POPUP, "&Info", 0},
    {MF_STRING, "&Promises...", kCmdPromises},
    {MF_STRING, "&Database Info...", kCmdDbInfo},
    {MF_SEPARATOR, nullptr, 0},
    {MF_STRING, "&About...", kCmdAbout},
    {MF_END, nullptr, 0},
    {MF_POPUP, "&Options", 0},
    // Greyed while the catalog has no index a search would use.
    {MF_STRING | MF_GRAYED, "Search as you &type", kCmdSearchAsYouType},
    {MF_END, nullptr, 0},
};

}  // namespace

// A top-level window, created hidden: the main window shows itself once it is set up.
const DialogTemplate kMainDialog = {
    "dbase",
    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    110,
    62,
    284,
    251,
    "Vantro - version " VANTRO_VERSION,
    "Helv",
    8,
    "MyMenu",
    kMainControls,
    PLATFORM_COUNT_OF(kMainControls),
};

// kMainDialog asks for its menu by this name, so the two strings must change together. Keep the
// values compile-time constants: program_resources.cpp copies this object into its own table
// during static initialisation, where the order between files is not defined.
const MenuTemplate kMainMenu = {"MyMenu", kMainMenuItems, PLATFORM_COUNT_OF(kMainMenuItems)};
