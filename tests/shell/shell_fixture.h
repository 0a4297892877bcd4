// What the desktop tests share: a scratch folder with its own vantro.ini, small catalogs made
// through the catalog layer, and a way to run the main window with a list of steps while its
// modal loop runs (the start-up splash is closed at once).
#pragma once

#include "catalog/catalog.h"
#include "filters/common/filter_contract.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "program/program_state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace shelltest {

namespace fs = std::filesystem;

// The 118-character record a filter would deliver.
inline std::string Record(const char* dir, const char* name, const char* date, const char* desc,
                          const char* size = "1234", const char* version = "1.0") {
  char text[256];
  std::snprintf(text, sizeof text, FILTER_RECORD_FORMAT, "A:", dir, name, version, size, "B", date, desc);
  return text;
}

// A catalog schema whose description field is `extra` bytes wider than ours: a dBase file with
// records longer than 118 bytes, of which fewer than 500 fit the results buffer.
struct WideSchema {
  BYTE descriptors[9][32];
  explicit WideSchema(int extra) {
    std::memcpy(descriptors, kCatalogSchema, sizeof descriptors);
    descriptors[FIELD_DESCRIPT][16] = BYTE(descriptors[FIELD_DESCRIPT][16] + extra);
  }
};

inline void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string IniValue(const char* section, const char* key) {
  char value[256];
  WritePrivateProfileString(nullptr, nullptr, nullptr, g_iniPath);
  GetPrivateProfileString(section, key, "<missing>", value, sizeof value, g_iniPath);
  return value;
}

inline std::string ItemText(HWND dialog, int id) {
  char text[512];
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

inline std::string WindowTitle(HWND window) {
  char text[512];
  GetWindowText(window, text, sizeof text);
  return text;
}

using testsupport::PumpUntil;
using testsupport::Settle;

// Input is queued as a user's would be; each of these lets the windows act on it.
inline void Click(HWND dialog, int id) {
  ClickControl(dialog, id);
  Settle();
}
inline void Select(HWND dialog, int id, const std::vector<int>& indices) {
  SelectListItems(dialog, id, indices);
  Settle();
}
inline void Command(HWND window, int id) {
  SendMessage(window, WM_COMMAND, WPARAM(id), 0);
  Settle();
}

// The folder of the programs and plug-ins: VANTRO_BIN, or bin/ beside the tests' folder.
inline fs::path BinDir() {
  if (const char* bin = std::getenv("VANTRO_BIN")) return bin;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

// Once the input given so far has been handled, if the dialog is still open, notes that and
// closes it with `close`. A dialog that something else closed first leaves `done` false.
inline void CloseSoonWith(HWND dialog, std::shared_ptr<bool> done, std::function<void(HWND)> close) {
  testsupport::WhenInputHandled([=] {
    if (!IsWindow(dialog)) return;
    *done = true;
    close(dialog);
  });
}

class ShellTest : public testsupport::WindowSystemTest {
 protected:
  static void SetUpTestSuite() {
    WindowSystemTest::SetUpTestSuite();
    g_hInstance = GetProgramInstance();
    RegisterModuleResources(g_hInstance, &kProgramResources);
    RegisterBarClass(g_hInstance);
  }

  void SetUp() override {
    WindowSystemTest::SetUp();
    folder_ = std::make_unique<TempFolder>("vantro-shell");
    dir_ = folder_->path();
    SetProgramPathForTesting((dir_ / "vantro").c_str());
    g_currentCatalog[0] = '\0';
  }

  void TearDown() override {
    WindowSystemTest::TearDown();
    folder_.reset();
  }

  // Writes vantro.ini and reads its key lists, as start-up does.
  void UseIni(const std::string& text) {
    WriteText(dir_ / "vantro.ini", text);
    LoadProgramSettings();
  }

  // A catalog of the given records, with a directory list of the given lines beside it.
  fs::path MakeCatalog(const char* name, const std::vector<std::string>& records,
                       const std::vector<std::string>& dirLines = {},
                       const BYTE (*schema)[32] = kCatalogSchema) {
    fs::path path = dir_ / name;
    HFILE file = CreateCatalog(path.c_str(), schema, nullptr);
    EXPECT_GE(file, 0);
    for (const std::string& r : records) EXPECT_TRUE(AppendRecord(file, r.c_str()));
    WriteRecordCount(file, DWORD(records.size()));
    CloseCatalog(file);
    std::string list;
    for (const std::string& line : dirLines) list += line + "\r\n";
    if (!dirLines.empty()) WriteText(fs::path(path).replace_extension("dir"), list);
    return path;
  }

  // Runs the main window, as start-up does, with the steps running once it has shown; the
  // window is then closed with Quit. Returns the dialog's result.
  int RunMainWindow(const std::function<void(HWND)>& steps) {
    RunWhenDialogShows("About", [](HWND splash) { SendMessage(splash, WM_LBUTTONDOWN, 0, 0); });
    RunWhenDialogShows("dbase", [steps](HWND main) {
      steps(main);
      // Quit as a command, so that a window a step left hidden still ends and the test fails
      // instead of waiting.
      SendMessage(main, WM_COMMAND, 302, 0);
    });
    return DialogBoxParam(g_hInstance, "dbase", nullptr, MAINPROC, SW_SHOWNORMAL);
  }

  // The message boxes shown so far with the given caption.
  std::vector<MessageBoxRecord> BoxesCaptioned(const char* caption) const {
    std::vector<MessageBoxRecord> found;
    for (const MessageBoxRecord& box : RecordedMessageBoxes())
      if (box.caption == caption) found.push_back(box);
    return found;
  }

  std::unique_ptr<TempFolder> folder_;
  fs::path dir_;
};

}  // namespace shelltest
