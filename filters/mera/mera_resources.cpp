// MERAIMP's own resources: the Info dialog.
#include "platform/resources.h"

namespace {

constexpr DWORD kCentred = WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX;

const ControlTemplate kInfoControls[] = {
    {kStaticClass, "MERA INDEX Import Filter", -1, 0, 6, 154, 8, kCentred},
    {kStaticClass, "Version 1.0b", -1, 0, 14, 154, 8, kCentred},
    {kStaticClass, "(c) the Vantro developers", -1, 0, 22, 154, 8, kCentred},
    {kStaticClass, nullptr, -1, -1, 36, 154, 1, WS_CHILD | WS_VISIBLE | SS_BLACKRECT},
    {kStaticClass, "Imports the INDEX file of the\nMERA collection of Windows programs.", -1, 1, 41, 154, 17,
     kCentred},
    {kStaticClass, "The file lies in the folder\n/pub/win3 of the archive's server.", -1, 2, 57, 154, 17,
     kCentred},
    {kButtonClass, "OK", 100, 59, 85, 34, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

const DialogTemplate kInfoDialog = {"INFO",
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                    120,
                                    92,
                                    153,
                                    105,
                                    "MERAIMP.DLL",
                                    nullptr,
                                    0,
                                    nullptr,
                                    kInfoControls,
                                    PLATFORM_COUNT_OF(kInfoControls)};

const ModuleResources kMeraResources = {&kInfoDialog, 1, nullptr, 0, nullptr, 0};

}  // namespace

PLATFORM_MODULE_RESOURCES(kMeraResources)
