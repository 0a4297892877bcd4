// The shared file-dialog routine: the filter texts it hands to the platform's dialog.
#include "program/file_dialog.h"

#include "platform/scripted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableScriptedMode(TRUE);
    ClearScriptedQueues();
  }
  void TearDown() override { EnableScriptedMode(FALSE); }

  // The file types the dialog was given for the text (a cancelled dialog: no answer is queued).
  static std::vector<std::string> TypesFor(char* text) {
    char path[kPathSize];
    EXPECT_EQ(FileDialog(nullptr, text, path, kSaveOutputDialog), kFileCancelled);
    EXPECT_FALSE(RecordedFileDialogTypes().empty());
    return RecordedFileDialogTypes().empty() ? std::vector<std::string>{} : RecordedFileDialogTypes().back();
  }
};

// The list ends where the caller's text ends, whether or not it closes with "|": bytes after the
// text's NUL (here a pair that would read as one more type) are never taken as part of it.
TEST_F(FileDialogTest, TypesEndWithTheCallersText) {
  const struct {
    const char* what;
    std::string text;  // the text, its NUL, then what lies after it in the caller's buffer
    std::vector<std::string> types;
  } cases[] = {
      {"pairs closed by |", "Text (*.txt)|*.txt|All|*|\0B\0*.b\0"s, {"Text (*.txt) (*.txt)", "All (*)"}},
      {"the last pair open", "Text (*.txt)|*.txt\0B\0*.b\0"s, {"Text (*.txt) (*.txt)"}},
      {"a display without a pattern", "Text\0B\0*.b\0"s, {}},
      {"an empty text", "\0B\0*.b\0"s, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    EXPECT_EQ(TypesFor(buffer.data()), c.types);
  }
}

}  // namespace
