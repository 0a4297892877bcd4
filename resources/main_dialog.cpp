// The main window's template "dbase" and its menu bar "MyMenu". The control order is the Tab
// order: the criteria fields and buttons take the focus, the results list and the texts do not.
#include "resources/resources.h"
#include "resources/version.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT;
constexpr DWORD kDetail = kChild | SS_LEFT;
constexpr DWORD kDetailLiteral = kChild | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kLine = kChild | SS_BLACKRECT;
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT;

const ControlTemplate kMainControls[] = {
    {kComboBoxClass, nullptr, 701, 18, 175, 104, 76, kChild | CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
    {kEditClass, nullptr, 702, 19, 199, 90, 12, kEdit},
    {kEditClass, nullptr, 707, 19, 223, 248, 12, kEdit},
    {kEditClass, nullptr, 2100, 154, 175, 43, 12, kEdit},
    {kEditClass, nullptr, 2200, 154, 197, 43, 12, kEdit},
    {kButtonClass, "Go...", 300, 215, 164, 52, 17, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Quit", 302, 215, 186, 52, 15, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Match Case", 3000, 216, 206, 50, 12, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {kButtonClass, "Clear", 301, 215, 48, 52, 15, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {kListBoxClass, nullptr, 400, 20, 83, 248, 65,
     kChild | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_SORT | WS_BORDER | WS_VSCROLL},
    {kStaticClass, "Ver", -1, 18, 40, 13, 8, kLabel},
    {kStaticClass, "Size", -1, 37, 40, 24, 8, kLabel},
    {kStaticClass, "Type", -1, 70, 40, 18, 8, kLabel},
    {kStaticClass, "Date", -1, 91, 40, 32, 8, kLabel},
    {kStaticClass, "Filename", -1, 148, 18, 59, 9, kLabel},
    {kStaticClass, "Disk", -1, 18, 18, 17, 9, kLabel},
    {kStaticClass, "Directory", -1, 42, 18, 64, 9, kLabel},
    {kStaticClass, "Description", -1, 18, 61, 42, 8, kLabel},
    {kStaticClass, nullptr, 607, 18, 70, 248, 8, kDetailLiteral},
    {kStaticClass, nullptr, 603, 19, 50, 14, 8, kDetail},
    {kStaticClass, nullptr, 604, 37, 50, 29, 8, kDetail},
    {kStaticClass, nullptr, 605, 70, 50, 14, 8, kDetail},
    {kStaticClass, nullptr, 606, 90, 50, 32, 8, kDetail},
    {kStaticClass, nullptr, 600, 19, 26, 18, 8, kDetail},
    {kStaticClass, nullptr, 601, 43, 26, 98, 8, kDetailLiteral},
    {kStaticClass, nullptr, 602, 147, 26, 64, 8, kDetailLiteral},
    {kButtonClass, "Search results", 417, 6, 4, 270, 146, kChild | BS_GROUPBOX},
    {kButtonClass, "Search criteria", 418, 6, 154, 270, 90, kChild | BS_GROUPBOX | WS_GROUP},
    {kStaticClass, "Directory", -1, 18, 164, 64, 9, kLabel},
    {kStaticClass, "Filename", -1, 18, 188, 59, 9, kLabel},
    {kStaticClass, "Description", -1, 18, 213, 42, 8, kLabel},
    {kStaticClass, nullptr, 708, 19, 35, 19, 1, kLine},
    {kStaticClass, nullptr, 709, 43, 35, 99, 1, kLine},
    {kStaticClass, nullptr, 710, 147, 35, 65, 1, kLine},
    {kStaticClass, nullptr, 711, 19, 59, 15, 1, kLine},
    {kStaticClass, nullptr, 712, 37, 59, 29, 1, kLine},
    {kStaticClass, nullptr, 713, 70, 59, 15, 1, kLine},
    {kStaticClass, nullptr, 714, 90, 59, 33, 1, kLine},
    {kStaticClass, nullptr, 715, 19, 79, 249, 1, kLine},
    {kButtonClass, "Dates", 114, 129, 163, 72, 53, kChild | BS_GROUPBOX},
    {kStaticClass, "From:", -1, 133, 177, 20, 8, kChild | SS_RIGHT | WS_GROUP},
    {kStaticClass, "To:", -1, 135, 200, 18, 8, kChild | SS_RIGHT | WS_GROUP},
};

const MenuItemTemplate kMainMenuItems[] = {
    {MF_POPUP, "&File", 0},
    {MF_STRING, "&Open...\tCtrl+O", 600},
    {MF_SEPARATOR, nullptr, 0},
    {MF_STRING, "&Import...", 101},
    {MF_STRING, "&Append...", 102},
    {MF_SEPARATOR, nullptr, 0},
    {MF_STRING, "&Exit\tCtrl+Q", 302},
    {MF_END, nullptr, 0},
    {MF_POPUP, "&Info", 0},
    {MF_STRING, "&Promises...", 201},
    {MF_STRING, "&Database Info...", 202},
    {MF_SEPARATOR, nullptr, 0},
    {MF_STRING, "&About...", 100},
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

const MenuTemplate kMainMenu = {"MyMenu", kMainMenuItems, PLATFORM_COUNT_OF(kMainMenuItems)};
