// BBSIMP's own resources: the Info dialog.
#include "filters/common/info_dialog.h"

namespace {

// Texts broken over two lines pass an extra 17; the one at 41 thus ends before the next at 60.
const ControlTemplate kInfoControls[] = {
    InfoText("FILES.BBS Area Import Filter", 0, 6),
    InfoText("Version 1.0", 0, 14),
    InfoText("(c) the Vantro developers", 0, 22),
    InfoRule(36),
    InfoText("Reads the file lists of boards and\nCD-ROMs, of one area or of many.", 0, 41, 17),
    InfoText("Area headings name the directory,\nelse the list's folder name does.", 0, 60, 17),
    InfoOkButton(85),
};

// The control count follows the array; 105 is set by hand.
const DialogTemplate kInfoDialog =
    InfoDialog("BBSIMP.DLL", 105, kInfoControls, PLATFORM_COUNT_OF(kInfoControls));

}  // namespace

// RunInfoDialog asks for the dialog by the name "Info".
FILTER_INFO_RESOURCES(kInfoDialog)
