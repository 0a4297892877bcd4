// IMGIMP's own resources: the Info dialog.
#include "filters/common/info_dialog.h"

namespace {

// Positions are set by hand: the three-line text at 41 takes 25 and ends at 66, just above the
// next at 68, so a longer text means moving what follows.
const ControlTemplate kInfoControls[] = {
    InfoText("Disc Image and Archive Import Filter", 0, 6),
    InfoText("Version 1.0", 0, 14),
    InfoText("(c) the Vantro developers", 0, 22),
    InfoRule(36),
    InfoText("Imports every file of a CD-ROM image\n(ISO 9660) or of a ZIP, LHA, tar,\n7-Zip, CAB or RAR archive.", 0,
             41, 25),
    InfoText("Descriptions come from each folder's\nFILES.BBS or DESCRIPT.ION, or from\nthe FILE_ID.DIZ inside an archive.",
             0, 68, 25),
    InfoOkButton(99),
};

// The control count follows the array; 119 does not.
const DialogTemplate kInfoDialog =
    InfoDialog("IMGIMP.DLL", 119, kInfoControls, PLATFORM_COUNT_OF(kInfoControls));

}  // namespace

// Must stay in this file, since kInfoDialog has internal linkage.
FILTER_INFO_RESOURCES(kInfoDialog)
