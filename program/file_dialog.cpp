// The file-dialog routine: the four kinds of Open and Save dialogs the program shows.
#include "program/file_dialog.h"

#include "platform/profile.h"
#include "platform/window.h"
#include "program/program_state.h"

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
  return FileDialogIn(owner, filterText, path, kind, nullptr);
}

int FileDialogRemembering(HWND owner, const char* filterText, char* path, int kind, const char* folderKey) {
  char folder[kPathSize];
  GetPrivateProfileString("Settings", folderKey, "", folder, sizeof folder, g_iniPath);
  const int result = FileDialogIn(owner, filterText, path, kind, folder);
  if (result != kFileChosen) return result;
  const std::string chosen = FolderOfPath(path);
  // Only a folder named whole is kept; a failed write is no fault of the choice (the main window
  // says once per run when the settings cannot be saved), so it passes quietly.
  if (chosen.size() < sizeof folder && chosen.find_first_of("\r\n") == std::string::npos)
    WritePrivateProfileString("Settings", folderKey, chosen.c_str(), g_iniPath);
  return result;
}

int FileDialogIn(HWND owner, const char* filterText, char* path, int kind, const char* folder) {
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
  ofn.lpstrInitialDir = folder;

  BOOL chosen = settings.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (!chosen) {
    path[0] = '\0';
    return kFileCancelled;
  }
  return kFileChosen;
}
