// The file-dialog routine: the four kinds of Open and Save dialogs the program shows.
#include "program/file_dialog.h"

#include "platform/window.h"

#include <cstring>
#include <string>

namespace {

struct KindSettings {
  bool save;
  const char* title;
  DWORD flags;
};

constexpr KindSettings kKinds[] = {
    {false, "Open File", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY},
    {true, "Save Converted File As", OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY},
    {true, "Save Output File As", OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY},
    {false, "Append to File", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY},
};

}  // namespace

int FileDialog(HWND owner, const char* filterText, char* path, int kind) {
  path[0] = '\0';
  if (kind < 0 || kind > 3) return kFileCancelled;

  // Every "|" that ends an item becomes a NUL. The list handed on always ends in two NULs, also
  // when the text does not end in "|" (a plug-in's pattern or a script's `device ask` line may
  // not), so the dialog never reads past the caller's text.
  std::string list;
  if (filterText != nullptr) {
    list.assign(filterText);
    for (char& c : list) {
      if (c == '|') c = '\0';
    }
    list.push_back('\0');  // with the string's own NUL, the list's end
  }

  const KindSettings& settings = kKinds[kind];
  OPENFILENAME ofn{};
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filterText != nullptr ? list.c_str() : nullptr;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kPathSize;
  ofn.lpstrTitle = settings.title;
  ofn.Flags = settings.flags;
  ofn.lpstrDefExt = "*";

  BOOL chosen = settings.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (!chosen) {
    path[0] = '\0';
    return kFileCancelled;
  }
  return kFileChosen;
}
