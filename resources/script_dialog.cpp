// The "SCRIPT" dialog: the small progress box a report script runs in, with its Cancel button.
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

using namespace ProgressIds;

constexpr ControlTemplate kScriptControls[] = {
    {kStaticClass, "Running Script", kTitleText, 1, 23, 149, 9, WS_CHILD | WS_VISIBLE | SS_CENTER},
    {kStaticClass, "Please Wait...", kCounterText, 1, 32, 149, 10, WS_CHILD | WS_VISIBLE | SS_CENTER},
    {kButtonClass, "Cancel", kCmdCancel, 54, 56, 42, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
};

}  // namespace

const DialogTemplate kScriptDialog = {
    "SCRIPT",
    WS_POPUP | WS_DLGFRAME | DS_SETFONT,
    144,
    183,
    150,
    76,
    "Vantro - Scripting",
    "Helv",
    8,
    nullptr,
    kScriptControls,
    PLATFORM_COUNT_OF(kScriptControls),
};
