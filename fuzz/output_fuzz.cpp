// Fuzz target: an arbitrary file opened as a catalog and every record written in each output
// form of search and export, as standard output would get it.
// Input: one byte of settings (bits 0-2 the form, 3 --raw, 4 escaped control bytes, 5 highlighted
// matches, 6 match case, 7 a catalog column), the highlighted Name text up to the first line
// feed, then the catalog file's bytes.
// Checked besides the sanitizers (the scratch row is sized per catalog: a write past it is a
// heap overflow): every JSON line, and the JSON array, parse as JSON; every tsv row has one cell
// per column.
#include "catalog/catalog.h"
#include "cli/catalog_search.h"
#include "cli/hit_writer.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// At most this many records are written, so that one input stays quick.
constexpr long kMostRecords = 2000;

std::string WriteRecords(const std::string& path, const OutputSettings& settings, const std::string& needle,
                         bool matchCase, bool labelled, long* rows, size_t* columns) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  FUZZ_CHECK(out != nullptr);
  HFILE catalog = OpenCatalog(path.c_str(), FALSE);
  if (catalog >= 0) {
    HitWriter writer(settings, out);
    const std::vector<FieldInfo> fields = CatalogFields();
    writer.AddCatalog(path, fields);
    FUZZ_CHECK(writer.ChooseColumns({}, labelled).empty());
    *columns = fields.size() + (labelled ? 1 : 0) + (settings.raw ? 3 : 0);
    writer.HighlightMatches("Name", needle, matchCase);
    writer.SetCatalog(path);
    writer.OnStart();
    const long length = CatalogRecordLength();
    const long count = long(CatalogRecordCount()) < kMostRecords ? long(CatalogRecordCount()) : kMostRecords;
    std::vector<BYTE> record(size_t(length > 0 ? length : 1));
    for (long i = 0; i < count && length > 0; ++i) {
      if (ReadFile(catalog, record.data(), length) != length) break;
      writer.OnHit(0, i, record.data());
      ++*rows;
    }
    writer.OnEnd();
    writer.Finish();
    CloseCatalog(catalog);
  }
  std::fclose(out);
  std::string written(text, size);
  std::free(text);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_hScanBuffer == 0) {
    AllocateWorkBlocks();
    std::atexit(FreeWorkBlocks);
  }
  if (size == 0) return 0;
  const uint8_t bits = data[0];
  OutputSettings settings;
  const HitFormat forms[] = {HitFormat::kText, HitFormat::kTsv, HitFormat::kCsv, HitFormat::kJsonLines,
                             HitFormat::kJson};
  settings.format = forms[(bits & 7) % 5];
  settings.raw = bits & 8;
  settings.escapeControls = bits & 16;
  settings.highlight = bits & 32;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t feed = rest.find('\n');
  const std::string needle(feed == std::string_view::npos ? std::string_view() : rest.substr(0, feed));
  const std::string_view file = feed == std::string_view::npos ? rest : rest.substr(feed + 1);
  const std::string path =
      WriteScratchFile("fuzz.dbf", reinterpret_cast<const uint8_t*>(file.data()), file.size());

  long rows = 0;
  size_t columns = 0;
  const std::string out = WriteRecords(path, settings, needle.substr(0, 79), bits & 64, bits & 128, &rows, &columns);
  if (settings.format == HitFormat::kJson && columns > 0) {
    FUZZ_CHECK(nlohmann::json::accept(out));
  } else if (settings.format == HitFormat::kJsonLines) {
    size_t start = 0, lines = 0;
    while (start < out.size()) {
      const size_t end = out.find('\n', start);
      FUZZ_CHECK(end != std::string::npos);
      FUZZ_CHECK(nlohmann::json::accept(out.substr(start, end - start)));
      start = end + 1;
      ++lines;
    }
    FUZZ_CHECK(long(lines) == rows);
  } else if (settings.format == HitFormat::kTsv && columns > 0) {
    size_t start = 0, lines = 0;
    while (start < out.size()) {
      const size_t end = out.find('\n', start);
      FUZZ_CHECK(end != std::string::npos);
      size_t tabs = 0;
      for (size_t i = start; i < end; ++i) tabs += out[i] == '\t';
      FUZZ_CHECK(tabs + 1 == columns);
      start = end + 1;
      ++lines;
    }
    FUZZ_CHECK(long(lines) == rows + 1);  // and the header
  }
  return 0;
}
