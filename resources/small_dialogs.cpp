// The small modal dialogs the main window opens: the filter choice ("filter"), About ("About")
// and the catalog information ("DBinfo"). They use the platform's default dialog font.
#include "resources/ids.h"
#include "resources/resources.h"
#include "resources/version.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// WS_VISIBLE is not needed, since a modal dialog is shown by the call that runs it. Without
// DS_SETFONT the templates below leave font name and size at nullptr and 0. The close box and
// Escape send IDCANCEL, which is 2 and not the id of a button here, so a dialog procedure has to
// handle it besides its own ids.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// LBS_NOTIFY lets the dialog hear of selections and double clicks in the list. Info starts
// disabled and takes no clicks until code enables it.
const ControlTemplate kFilterControls[] = {
    {kStaticClass, "Select a File Import Filter from the list.", kUnnamedControl, 3, 7, 137, 10,
     kChild | SS_CENTER},
    {kListBoxClass, nullptr, FilterIds::kFilterList, 7, 21, 131, 49,
     kChild | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {kButtonClass, "OK", FilterIds::kCmdOk, 10, 74, 34, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Cancel", FilterIds::kCmdCancel, 53, 74, 34, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Info", FilterIds::kCmdInfo, 97, 74, 34, 14,
     kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED},
};

// The texts left to us: who made it, how it may be passed on, where comments go.
const ControlTemplate kAboutControls[] = {
    {kStaticClass, "Halvex Database", AboutIds::kNameText, 0, 1, 107, 8, kChild | SS_CENTER},
    {kStaticClass, "Viewer", AboutIds::kViewerText, 1, 8, 106, 9, kChild | SS_CENTER},
    {kStaticClass, "Version " VANTRO_VERSION, AboutIds::kVersionText, 0, 15, 110, 8, kChild | SS_CENTER},
    {kStaticClass, nullptr, AboutIds::kUpperRule, 0, 25, 113, 2, kChild | SS_BLACKRECT},
    {kStaticClass, "Written by the Vantro team", AboutIds::kAuthorText, 0, 28, 107, 10, kChild | SS_CENTER},
    {kStaticClass, nullptr, AboutIds::kMiddleRule, 0, 38, 113, 2, kChild | SS_BLACKRECT},
    {kStaticClass, "Free to copy and pass on, unchanged and complete, as long as no money is asked for it.",
     AboutIds::kTermsText, 0, 44, 113, 32, kChild | SS_CENTER},
    {kStaticClass, nullptr, AboutIds::kLowerRule, 0, 80, 113, 2, kChild | SS_BLACKRECT},
    {kStaticClass, "Comments are welcome on the project's issue list.", AboutIds::kCommentsText, 0, 84, 113,
     17, kChild | SS_CENTER},
    {kButtonClass, "OK", AboutIds::kCmdOk, 33, 105, 49, 12, kChild | BS_PUSHBUTTON | WS_TABSTOP},
};

// Labels and values come in pairs on one line, 10 units apart: y 7, 17, 27 and 37. One more pair
// fits at 47, ending at 55 just above the button at 56; a further one needs the button moved and
// the dialog made taller. The values start empty and are filled by id. The file name may be a long
// path, so SS_PATHELLIPSIS shortens its middle and keeps the end readable, and SS_NOPREFIX leaves
// ampersands as they are.
const ControlTemplate kDbInfoControls[] = {
    {kStaticClass, "Filename:", kUnnamedControl, 4, 7, 48, 8, kChild | SS_LEFT},
    {kStaticClass, nullptr, DbInfoIds::kFilename, 56, 7, 130, 8, kChild | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS},
    {kStaticClass, "Date:", kUnnamedControl, 4, 17, 48, 8, kChild | SS_LEFT},
    {kStaticClass, nullptr, DbInfoIds::kFileDate, 56, 17, 130, 8, kChild | SS_LEFT},
    {kStaticClass, "Index date:", kUnnamedControl, 4, 27, 48, 8, kChild | SS_LEFT},
    {kStaticClass, nullptr, DbInfoIds::kIndexDate, 56, 27, 130, 8, kChild | SS_LEFT},
    {kStaticClass, "# records:", kUnnamedControl, 4, 37, 48, 8, kChild | SS_LEFT},
    {kStaticClass, nullptr, DbInfoIds::kRecords, 56, 37, 130, 8, kChild | SS_LEFT},
    {kButtonClass, "OK", DbInfoIds::kCmdOk, 77, 56, 44, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

}  // namespace

// The filter choice has no place of its own; it opens near the top left of the main window.
const DialogTemplate kFilterDialog = {
    "filter",
    kModal,
    40,
    40,
    142,
    92,
    "Filters",
    nullptr,
    0,
    nullptr,
    kFilterControls,
    PLATFORM_COUNT_OF(kFilterControls),
};

// The width of 113 is also that of the three rules in kAboutControls, which run from edge to edge;
// widen them together.
const DialogTemplate kAboutDialog = {
    "About",
    kModal,
    70,
    83,
    113,
    121,
    "About",
    nullptr,
    0,
    nullptr,
    kAboutControls,
    PLATFORM_COUNT_OF(kAboutControls),
};

// The value column ends at 56 + 130 = 186, which leaves 2 units of the width; longer values need
// both enlarged.
const DialogTemplate kDbInfoDialog = {
    "DBinfo",
    kModal,
    114,
    90,
    188,
    76,
    "Database Information",
    nullptr,
    0,
    nullptr,
    kDbInfoControls,
    PLATFORM_COUNT_OF(kDbInfoControls),
};
