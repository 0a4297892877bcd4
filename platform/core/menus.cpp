// Menus and icons as data: the template's menu bar, pop-ups and items appended at run time, and
// icons taken from a module's resources. The views build the visible menu bar from this model
// whenever the bar is redrawn.
#include "platform/library.h"
#include "platform/core/window_model.h"

#include <strings.h>

namespace {

const MenuTemplate* FindMenuTemplate(HINSTANCE module, const char* name) {
  const ModuleResources* r = GetModuleResources(module ? module : GetProgramInstance());
  if (!r || !name) return nullptr;
  for (int i = 0; i < r->menuCount; ++i)
    if (r->menus[i].name && strcasecmp(r->menus[i].name, name) == 0) return &r->menus[i];
  return nullptr;
}

// Reads items up to the matching END; returns the index after it.
int FillMenu(HMENU menu, const MenuTemplate& t, int at) {
  while (at < t.itemCount) {
    const MenuItemTemplate& item = t.items[at++];
    if (item.flags & MF_END) return at;
    if (item.flags & MF_POPUP) {
      HMENU popup = CreatePopupMenu();
      at = FillMenu(popup, t, at);
      menu->items.push_back(PlatformMenuItem{item.flags, item.text ? item.text : "", std::uintptr_t(popup)});
    } else {
      menu->items.push_back(
          PlatformMenuItem{item.flags, item.text ? item.text : "", std::uintptr_t(item.id)});
    }
  }
  return at;
}

}  // namespace

HMENU MenuFromTemplate(HINSTANCE module, const char* name, HWND owner) {
  const MenuTemplate* t = FindMenuTemplate(module, name);
  if (!t) return nullptr;
  HMENU bar = new PlatformMenu;
  bar->bar = true;
  bar->owner = owner;
  FillMenu(bar, *t, 0);
  return bar;
}

void FreeMenuTree(HMENU menu) {
  if (!menu) return;
  for (PlatformMenuItem& item : menu->items)
    if (item.flags & MF_POPUP) FreeMenuTree(reinterpret_cast<HMENU>(item.id));
  delete menu;
}

HMENU GetMenu(HWND window) {
  HWND w = ValidWindow(window);
  return w ? w->menu : nullptr;
}

HMENU CreatePopupMenu() {
  return new PlatformMenu;
}

BOOL AppendMenu(HMENU menu, UINT flags, std::uintptr_t idOrPopup, const char* text) {
  if (!menu) return FALSE;
  if ((flags & MF_POPUP) && !idOrPopup) return FALSE;
  menu->items.push_back(PlatformMenuItem{flags, text ? text : "", idOrPopup});
  return TRUE;
}

BOOL DrawMenuBar(HWND window) {
  HWND w = ValidWindow(window);
  if (!w || !w->menu) return FALSE;
  ViewMenuBar(w);
  return TRUE;
}

HICON LoadIcon(HINSTANCE module, const char* name) {
  const ModuleResources* r = GetModuleResources(module ? module : GetProgramInstance());
  if (!r || !name) return nullptr;
  for (int i = 0; i < r->iconCount; ++i)
    if (r->icons[i].name && strcasecmp(r->icons[i].name, name) == 0)
      return new PlatformIcon{r->icons[i].xpm, r->icons[i].xpmLineCount};
  return nullptr;
}

BOOL DestroyIcon(HICON icon) {
  if (!icon) return FALSE;
  // Windows showing the icon keep their own copy of the picture.
  ForgetIcon(icon);
  delete icon;
  return TRUE;
}
