// HALVIMP's own resources: the Info dialog.
#include "filters/common/info_dialog.h"

namespace {

// The last text has three lines and so 33 units, from 80 to 113, clear of the button at 117, which
// ends at 131 inside the dialog's 135. A text that gains a line pushes down what follows and the
// dialog's height.
const ControlTemplate kInfoControls[] = {
    InfoText("HALVEX20 Index Import Filter", 0, 6),
    InfoText("Version 1.0 patch 1a", 0, 14),
    InfoText("(c) the Vantro developers", 0, 22),
    InfoRule(36),
    InfoText("Imports the .IDX index file of the\nHalvex archive's MS-DOS collection.", 0, 41, 17),
    InfoText("The index is published with the\ncollection, in its top directory.", 0, 58, 17),
    InfoRule(77),
    InfoText("The MS-DOS collection is mirrored\nby volunteer sites; each keeps the\nsame directories and "
             "the same .IDX\nindex as the archive itself.",
             0, 80, 33),
    InfoOkButton(117),
};

const DialogTemplate kInfoDialog =
    InfoDialog("HALVIMP.DLL", 135, kInfoControls, PLATFORM_COUNT_OF(kInfoControls));

}  // namespace

FILTER_INFO_RESOURCES(kInfoDialog)
