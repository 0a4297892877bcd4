// DISCIMP's own resources: the Info dialog.
#include "filters/common/info_dialog.h"

namespace {

// A text of two lines is 17 units high, room for two of the usual 8. The button at 85 is 14 high
// and ends at 99, inside the dialog's 105.
const ControlTemplate kInfoControls[] = {
    InfoText("CDROM Index Import Filter", 0, 6),
    InfoText("Version 1.0", 0, 14),
    InfoText("(c) the Vantro developers", 0, 22),
    InfoRule(36),
    InfoText("This filter imports the INDEX.TXT file of\nthe CDROM of HALVEX20.", 1, 41, 17),
    InfoText("Disc pressed for the archive's\nsubscribers by its volunteers.", 2, 60, 17),
    InfoOkButton(85),
};

const DialogTemplate kInfoDialog =
    InfoDialog("DISCIMP.DLL", 105, kInfoControls, PLATFORM_COUNT_OF(kInfoControls));

}  // namespace

FILTER_INFO_RESOURCES(kInfoDialog)
