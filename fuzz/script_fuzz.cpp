// Fuzz target: the report script interpreter run headless, as the batch program runs it, over
// the fuzz hits, with its file, Save-dialog and clipboard devices. Every "/" of the script becomes
// "_", so whatever file a script names is made in the scratch folder and nowhere else.
// Input: one byte for the marked hits, then the script file's bytes.
#include "fuzz/fuzz_support.h"
#include "fuzz/report_hits.h"
#include "platform/library.h"
#include "platform/resources.h"
#include "platform/scripted.h"
#include "report/report.h"
#include "resources/resources.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    RegisterModuleResources(GetProgramInstance(), &kProgramResources);
    EnableScriptedMode(TRUE);
    LoadFuzzHits();
    SetNextRunStartTime(762000000);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  MarkFuzzHits(data[0] | 1u);
  std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
  std::replace(script.begin(), script.end(), '/', '_');
  const std::string path =
      WriteScratchFile("fuzz.rpt", reinterpret_cast<const uint8_t*>(script.data()), script.size());

  ClearScriptedQueues();
  // The Save dialog answers with a file of the scratch folder once, then is cancelled.
  const std::string asked = ScratchFolder() + "/asked.txt";
  QueueFileDialogAnswer(asked.c_str());
  FUZZ_CHECK(RunScript(path.c_str(), nullptr) == 1);
  const int error = LastScriptError();
  FUZZ_CHECK(error >= kScriptSuccessful && error < kScriptErrorCount);
  char text[200];
  FormatScriptResult(text, sizeof text);
  FUZZ_CHECK(std::strlen(text) < sizeof text);
  ClearRecordedMessageBoxes();
  EmptyScratchFolder();
  return 0;
}
