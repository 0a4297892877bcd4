// The file-dialog routine: the four kinds of Open and Save dialogs the program shows.
#include "program/file_dialog.h"

#include "platform/window.h"

#include <cstring>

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

int FileDialog(HWND owner, char* filterText, char* path, int kind) {
  path[0] = '\0';
  if (kind < 0 || kind > 3) return kFileCancelled;

  // Every "|" that ends an item becomes a NUL; the text's own NUL then ends the list.
  if (filterText != nullptr) {
    for (char* c = filterText; *c != '\0'; ++c) {
      if (*c == '|') *c = '\0';
    }
  }

  const KindSettings& settings = kKinds[kind];
  OPENFILENAME ofn{};
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filterText;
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
