// MERAIMP's own resources: the Info dialog.
#include "filters/common/info_dialog.h"

namespace {

// Lays out the Info dialog's controls from top to bottom; only the two-line texts pass the extra
// 17.
const ControlTemplate kInfoControls[] = {
    InfoText("MERA INDEX Import Filter", 0, 6),
    InfoText("Version 1.0b", 0, 14),
    InfoText("(c) the Vantro developers", 0, 22),
    InfoRule(36),
    InfoText("Imports the INDEX file of the\nMERA collection of Windows programs.", 1, 41, 17),
    InfoText("The file lies in the folder\n/pub/win3 of the archive's server.", 2, 57, 17),
    InfoOkButton(85),
};

// The control count follows the table, but 105 is set by hand: moving the OK button from 85 means
// changing it too.
const DialogTemplate kInfoDialog =
    InfoDialog("MERAIMP.DLL", 105, kInfoControls, PLATFORM_COUNT_OF(kInfoControls));

}  // namespace

FILTER_INFO_RESOURCES(kInfoDialog)
