// DISCIMP's own resources: the Info dialog.
#include "platform/resources.h"

namespace {

constexpr DWORD kCentred = WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX;

const ControlTemplate kInfoControls[] = {
    {kStaticClass, "CDROM Index Import Filter", -1, 0, 6, 154, 8, kCentred},
    {kStaticClass, "Version 1.0", -1, 0, 14, 154, 8, kCentred},
    {kStaticClass, "(c) the Vantro developers", -1, 0, 22, 154, 8, kCentred},
    {kStaticClass, nullptr, -1, -1, 36, 154, 1, WS_CHILD | WS_VISIBLE | SS_BLACKRECT},
    {kStaticClass, "This filter imports the INDEX.TXT file of\nthe CDROM of HALVEX20.", -1, 1, 41, 154, 17,
     kCentred},
    {kStaticClass, "Disc pressed for the archive's\nsubscribers by its volunteers.", -1, 2, 60, 154, 17,
     kCentred},
    {kButtonClass, "OK", 100, 59, 85, 34, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

const DialogTemplate kInfoDialog = {"INFO",
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                    120,
                                    92,
                                    153,
                                    105,
                                    "DISCIMP.DLL",
                                    nullptr,
                                    0,
                                    nullptr,
                                    kInfoControls,
                                    PLATFORM_COUNT_OF(kInfoControls)};

const ModuleResources kDiscResources = {&kInfoDialog, 1, nullptr, 0, nullptr, 0};

}  // namespace

PLATFORM_MODULE_RESOURCES(kDiscResources)
