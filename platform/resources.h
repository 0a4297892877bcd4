// Named resources of a module: dialog templates, menus and icons, written as plain data tables.
// Names match without regard to case. Positions and sizes are in dialog units, which become
// pixels through the dialog font's metrics (x: a quarter of the average character width,
// y: an eighth of the character height).
#pragma once

#include "platform/types.h"

// Window styles (dialogs and controls).
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_MINIMIZE = 0x20000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_DLGFRAME = 0x00400000u;
constexpr DWORD WS_VSCROLL = 0x00200000u;
constexpr DWORD WS_HSCROLL = 0x00100000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;  // dialogs only (shares a bit with WS_GROUP)
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;  // dialogs only (shares a bit with WS_TABSTOP)
constexpr DWORD DS_MODALFRAME = 0x00000080u;
constexpr DWORD DS_SETFONT = 0x00000040u;

// Static text.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_BLACKRECT = 0x0004;
constexpr DWORD SS_TYPEMASK = 0x001F;  // the kind of static control among the style bits
constexpr DWORD SS_NOPREFIX = 0x0080;  // "&" shown literally
// A file name: shown in the system's encoding, elided in the middle when too long, whole in a
// tooltip.
constexpr DWORD SS_PATHELLIPSIS = 0x8000;
// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_TYPEMASK = 0x000F;  // the kind of button among the style bits
// Edit fields.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
// List boxes.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
// Combo boxes.
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_SORT = 0x0100;

// Control class names a template may use, besides classes registered with RegisterClass.
inline constexpr const char* kStaticClass = "static";
inline constexpr const char* kEditClass = "edit";
inline constexpr const char* kButtonClass = "button";
inline constexpr const char* kListBoxClass = "listbox";
inline constexpr const char* kComboBoxClass = "combobox";

struct ControlTemplate {
  const char* className;
  const char* text;  // 8-bit text, may be null
  int id;            // -1 for controls without a number
  int x, y, cx, cy;  // dialog units
  DWORD style;
};

struct DialogTemplate {
  const char* name;
  DWORD style;
  int x, y, cx, cy;       // dialog units; a pop-up is placed relative to its owner
  const char* caption;    // window text (shown as title, or under the icon when minimised)
  const char* fontName;   // null: the platform's default dialog font
  int fontPoints;
  const char* menuName;   // null: no menu bar
  const ControlTemplate* controls;
  int controlCount;
};

// Menu items in template order. A POPUP item opens a sub-menu whose items follow until the
// matching END; SEPARATOR draws a line.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;  // a check mark before the text
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_END = 0x0080;
// The text after its first space is a file name in the file system's own bytes ("&1 /home/ann/
// cat.dbf"): shown in the system's encoding, elided in the middle when long, whole in a tooltip.
// The text before the space is the program's, as every menu text is.
constexpr UINT MF_FILENAME = 0x00010000;
struct MenuItemTemplate {
  UINT flags;
  const char* text;
  int id;
};
struct MenuTemplate {
  const char* name;
  const MenuItemTemplate* items;
  int itemCount;
};

struct IconTemplate {
  const char* name;
  const char* const* xpm;  // the picture as XPM text lines
  int xpmLineCount;
};

struct ModuleResources {
  const DialogTemplate* dialogs;
  int dialogCount;
  const MenuTemplate* menus;
  int menuCount;
  const IconTemplate* icons;
  int iconCount;
};

// A library names its resource table with this macro; LoadLibrary finds it by this symbol.
#define PLATFORM_MODULE_RESOURCES_SYMBOL "PlatformModuleResources"
#define PLATFORM_MODULE_RESOURCES(table)                                                      \
  extern "C" __attribute__((visibility("default"))) const ModuleResources* PlatformModuleResources() { \
    return &(table);                                                                           \
  }

#define PLATFORM_COUNT_OF(a) int(sizeof(a) / sizeof((a)[0]))
