// HALVIMP's own resources: the Info dialog.
#include "platform/resources.h"

namespace {

constexpr DWORD kCentred = WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX;
constexpr DWORD kLine = WS_CHILD | WS_VISIBLE | SS_BLACKRECT;

const ControlTemplate kInfoControls[] = {
    {kStaticClass, "HALVEX20 Index Import Filter", -1, 0, 6, 154, 8, kCentred},
    {kStaticClass, "Version 1.0 patch 1a", -1, 0, 14, 154, 8, kCentred},
    {kStaticClass, "(c) the Vantro developers", -1, 0, 22, 154, 8, kCentred},
    {kStaticClass, nullptr, -1, -1, 36, 154, 1, kLine},
    {kStaticClass, "Imports the .IDX index file of the\nHalvex archive's MS-DOS collection.", -1, 0, 41, 154,
     17, kCentred},
    {kStaticClass, "The index is published with the\ncollection, in its top directory.", -1, 0, 58, 154, 17,
     kCentred},
    {kStaticClass, nullptr, -1, -1, 77, 154, 1, kLine},
    {kStaticClass,
     "The MS-DOS collection is mirrored\nby volunteer sites; each keeps the\nsame directories and "
     "the same .IDX\nindex as the archive itself.",
     -1, 0, 80, 154, 33, kCentred},
    {kButtonClass, "OK", 100, 59, 117, 34, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

const DialogTemplate kInfoDialog = {"INFO",
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                    120,
                                    92,
                                    153,
                                    135,
                                    "HALVIMP.DLL",
                                    nullptr,
                                    0,
                                    nullptr,
                                    kInfoControls,
                                    PLATFORM_COUNT_OF(kInfoControls)};

const ModuleResources kHalvexResources = {&kInfoDialog, 1, nullptr, 0, nullptr, 0};

}  // namespace

PLATFORM_MODULE_RESOURCES(kHalvexResources)
