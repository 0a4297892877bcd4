// The program's named resources. Each dialog template is defined in its own file here; the
// program's table gathers them and is registered for the program's module at start.
#pragma once

#include "platform/resources.h"

extern const DialogTemplate kMainDialog;     // "dbase"
extern const DialogTemplate kSearchDialog;   // "search"
extern const DialogTemplate kImportDialog;   // "import"
extern const DialogTemplate kFilterDialog;   // "filter"
extern const DialogTemplate kScriptDialog;   // "SCRIPT"
extern const DialogTemplate kAboutDialog;    // "About"
extern const DialogTemplate kDbInfoDialog;   // "DBinfo"
extern const MenuTemplate kMainMenu;         // "MyMenu"
extern const IconTemplate kDisksIcon;        // "disks"

extern const ModuleResources kProgramResources;
