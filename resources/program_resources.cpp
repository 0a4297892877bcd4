// The program's resource table: every dialog template, the menu bar and the icon, registered for
// the program's own module at start. The templates themselves live one file per dialog family.
#include "resources/resources.h"

namespace {

const DialogTemplate kDialogs[] = {
    kMainDialog, kSearchDialog, kImportDialog, kFilterDialog, kScriptDialog, kAboutDialog, kDbInfoDialog,
};
const MenuTemplate kMenus[] = {kMainMenu};
const IconTemplate kIcons[] = {kDisksIcon};

}  // namespace

const ModuleResources kProgramResources = {
    kDialogs, PLATFORM_COUNT_OF(kDialogs), kMenus, PLATFORM_COUNT_OF(kMenus),
    kIcons,   PLATFORM_COUNT_OF(kIcons),
};
