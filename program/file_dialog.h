// The file-dialog routine every part shares: Open and Save dialogs of four kinds, with the
// program's filter texts ("Display (*.x)|*.x|" pairs, turned into the platform's list).
#pragma once

#include "platform/paths.h"
#include "platform/types.h"

constexpr int kFileChosen = 300;
constexpr int kFileCancelled = 301;

enum FileDialogKind : int {
  kOpenFileDialog = 0,       // "Open File": the file and its folder must exist
  kSaveConvertedDialog = 1,  // "Save Converted File As": folder must exist, asks before replacing
  kSaveOutputDialog = 2,     // "Save Output File As": as kind 1
  kAppendToFileDialog = 3,   // "Append to File": as kind 0
};

// `path` holds kPathSize bytes. Returns 300 with the chosen full path in it, or 301 (cancelled,
// failed, or a kind other than 0 to 3) with it empty. `filterText` is left as it is; it may be
// null (no file types).
int FileDialog(HWND owner, const char* filterText, char* path, int kind);
// The same, opening in `folder` (null or empty: the current folder, as FileDialog does).
int FileDialogIn(HWND owner, const char* filterText, char* path, int kind, const char* folder);
// The same, opening in the folder that the key `folderKey` of the INI file's Settings names, and
// keeping the chosen file's folder there: each kind of file (catalogs, listings) opens where the
// last one of its kind was chosen.
int FileDialogRemembering(HWND owner, const char* filterText, char* path, int kind, const char* folderKey);
