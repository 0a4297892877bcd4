// The two progress dialogs, "search" and "import": small framed pop-ups without a title bar. Their
// caption shows only under the icon when the dialog is minimised. Each holds one progress bar.
#include "program/progress_bar.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

using namespace ProgressIds;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Centred over nearly the full width of 150, so the counter stays in the middle as its number
// grows.
constexpr DWORD kCentred = kChild | SS_CENTER;
constexpr DWORD kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
// No WS_TABSTOP: the bar takes no input, and Tab moves between the two buttons.
constexpr DWORD kBar = kChild | WS_BORDER;

// SearchCatalog's observer reaches the counter and the bar through their ids. It rewrites the
// counter when the number of hits changes, so after a search without hits the text given here is
// still the one shown.
const ControlTemplate kSearchControls[] = {
    {kStaticClass, "Searching...", kTitleText, 1, 8, 149, 9, kCentred},
    {kStaticClass, "0 records found.", kCounterText, 1, 17, 149, 10, kCentred},
    {kButtonClass, "Cancel", kCmdCancel, 30, 61, 42, 12, kButton},
    {kStaticClass, "Percent Searched", kPercentText, 0, 36, 150, 8, kCentred},
    {kBarClassName, nullptr, kProgressBar, 17, 45, 118, 12, kBar},
    {kButtonClass, "Minimize", kCmdMinimize, 77, 61, 42, 12, kButton},
};

// Same ids as the search controls. The buttons stand 11 units apart instead of 5, yet both pairs
// centre on 74.5.
const ControlTemplate kImportControls[] = {
    {kStaticClass, "Importing...", kTitleText, 1, 8, 149, 9, kCentred},
    {kStaticClass, "0 records imported.", kCounterText, 1, 17, 149, 10, kCentred},
    {kStaticClass, "Percent Done", kPercentText, 0, 36, 150, 8, kCentred},
    {kBarClassName, nullptr, kProgressBar, 17, 45, 118, 12, kBar},
    {kButtonClass, "Cancel", kCmdCancel, 27, 62, 42, 12, kButton},
    {kButtonClass, "Minimize", kCmdMinimize, 80, 62, 42, 12, kButton},
};

}  // namespace

// WS_VISIBLE shows the box on creation; the search itself waits for the kCmdStart that the dialog
// posts to itself.
const DialogTemplate kSearchDialog = {
    "search",
    WS_POPUP | WS_DLGFRAME | WS_VISIBLE | DS_SETFONT,
    144,
    183,
    150,
    76,
    "Vantro - Searching",
    "Helv",
    8,
    nullptr,
    kSearchControls,
    PLATFORM_COUNT_OF(kSearchControls),
};

// Same place and size as the search box, so the two control tables can share their column widths.
const DialogTemplate kImportDialog = {
    "import",
    WS_POPUP | WS_DLGFRAME | WS_VISIBLE | DS_SETFONT,
    144,
    183,
    150,
    76,
    "Vantro - Importing",
    "Helv",
    8,
    nullptr,
    kImportControls,
    PLATFORM_COUNT_OF(kImportControls),
};
