// Menus and icons as data: the template's menu bar, pop-ups and items appended at run time, and
// icons taken from a module's resources. The views build the visible menu bar from this model
// whenever the bar is redrawn.
#include "platform/library.h"
#include "platform/core/window_model.h"

#include <algorithm>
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
      menu->items.push_back(PlatformMenuItem{item.flags, item.text ? item.text : "", std::uintptr_t(popup), false});
    } else {
      menu->items.push_back(
          PlatformMenuItem{item.flags, item.text ? item.text : "", std::uintptr_t(item.id), false});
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
  menu->items.push_back(PlatformMenuItem{flags, text ? text : "", idOrPopup, false});
  return TRUE;
}

namespace {

PlatformMenuItem* FindCommand(HMENU menu, UINT id, int depth = 0) {
  if (!menu || depth > 16) return nullptr;
  for (PlatformMenuItem& item : menu->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (item.flags & MF_POPUP) {
      if (PlatformMenuItem* inner = FindCommand(reinterpret_cast<HMENU>(item.id), id, depth + 1)) return inner;
    } else if (item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

// Takes the command `id` out of the menu or one of its pop-ups.
bool EraseCommand(HMENU menu, UINT id, int depth = 0) {
  if (!menu || depth > 16) return false;
  for (auto it = menu->items.begin(); it != menu->items.end(); ++it) {
    if (it->flags & MF_SEPARATOR) continue;
    if (it->flags & MF_POPUP) {
      if (EraseCommand(reinterpret_cast<HMENU>(it->id), id, depth + 1)) return true;
    } else if (it->id == id) {
      menu->items.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace

HMENU GetSubMenu(HMENU menu, int position) {
  if (!menu || position < 0 || position >= int(menu->items.size())) return nullptr;
  const PlatformMenuItem& item = menu->items[std::size_t(position)];
  return (item.flags & MF_POPUP) ? reinterpret_cast<HMENU>(item.id) : nullptr;
}

int GetMenuItemCount(HMENU menu) {
  return menu ? int(menu->items.size()) : -1;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, std::uintptr_t idOrPopup, const char* text) {
  if (!menu) return FALSE;
  if ((flags & MF_POPUP) && !idOrPopup) return FALSE;
  std::size_t at = menu->items.size();
  if (flags & MF_BYPOSITION) {
    at = std::min<std::size_t>(position, at);
  } else {
    // Before the command, in whichever menu holds it: only this menu's own items are looked at
    // here, which is where the program puts what it inserts.
    at = menu->items.size() + 1;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
      const PlatformMenuItem& item = menu->items[i];
      if (!(item.flags & (MF_SEPARATOR | MF_POPUP)) && item.id == position) {
        at = i;
        break;
      }
    }
    if (at > menu->items.size()) return FALSE;
  }
  PlatformMenuItem item{flags & ~MF_BYPOSITION, text ? text : "", idOrPopup, false};
  menu->items.insert(menu->items.begin() + std::ptrdiff_t(at), std::move(item));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  if (!menu) return FALSE;
  if (!(flags & MF_BYPOSITION)) return EraseCommand(menu, position) ? TRUE : FALSE;
  if (position >= menu->items.size()) return FALSE;
  const PlatformMenuItem& item = menu->items[position];
  if (item.flags & MF_POPUP) FreeMenuTree(reinterpret_cast<HMENU>(item.id));
  menu->items.erase(menu->items.begin() + std::ptrdiff_t(position));
  return TRUE;
}

namespace {

// Sets the bits of `mask` in an item's flags as `value` has them; the bits as they were, or -1
// for no item.
UINT SwapItemFlags(PlatformMenuItem* item, UINT mask, UINT value) {
  if (!item) return UINT(-1);
  const UINT was = item->flags & mask;
  item->flags = (item->flags & ~mask) | (value & mask);
  return was;
}

}  // namespace

UINT CheckMenuItem(HMENU menu, UINT id, UINT check) {
  PlatformMenuItem* item = FindCommand(menu, id);
  if (item) item->checkable = true;
  return SwapItemFlags(item, MF_CHECKED, check);
}

UINT EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  return SwapItemFlags(FindCommand(menu, id), MF_GRAYED, enable);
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
