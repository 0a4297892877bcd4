// vantro-cli's forms for scripts: `--format json` one JSON array against `jsonl` one object a
// line, a search over several catalogs naming each hit's catalog, and `info --format json`.
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CliFormats : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    first_ = Import("first",
                    "R UTIL|PKZIP.EXE|204|42000|B|930115|PKZIP archiver\n"
                    "R GAMES|CHESS.ZIP||9000|B|920610|Chess with \"pkzip\" inside\n");
    second_ = Import("second", "R TEXT|EDIT.ZIP||800|B|000101|Editor from 2000\n");
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::string Import(const std::string& name, const std::string& listing) {
    const std::string catalog = folder_->File(name + ".dbf");
    EXPECT_EQ(
        RunCli({"import", "--filter", TEST_FILTER_PATH, folder_->Write(name + ".tst", listing), catalog})
            .status,
        0);
    return catalog;
  }

  // Python's reading of a search's output: the JSON array, or each JSON line, as one list.
  static std::string AsPython(const std::string& output, bool lines) {
    const std::string path = folder_->Write("out.json", output);
    const CliRun run = RunPython(
        "import json, sys\n"
        "text = open(sys.argv[1], encoding='utf-8').read()\n"
        "data = [json.loads(l) for l in text.splitlines()] if sys.argv[2] == 'lines' else json.loads(text)\n"
        "print(type(data).__name__, [[k + '=' + str(v) for k, v in o.items()] for o in data])\n",
        {path, lines ? "lines" : "array"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  static ScratchFolder* folder_;
  static std::string first_, second_;
};
ScratchFolder* CliFormats::folder_ = nullptr;
std::string CliFormats::first_, CliFormats::second_;

TEST_F(CliFormats, JsonIsOneArrayAndJsonlOneObjectALine) {
  for (const char* name : {"ZIP", "nothing-like-this"}) {
    SCOPED_TRACE(name);
    const CliRun array = RunCli({"search", first_, "--name", name, "--format", "json"});
    const CliRun lines = RunCli({"search", first_, "--name", name, "--format", "jsonl"});
    EXPECT_EQ(array.status, 0) << array.err;
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(array.out.front(), '[');
    // The same objects either way; the array is a list even when it is empty.
    EXPECT_EQ(AsPython(array.out, false), AsPython(lines.out, true));
  }
  EXPECT_EQ(RunCli({"search", first_, "--name", "nothing-like-this", "--format", "json"}).out, "[]\n");
  EXPECT_EQ(RunCli({"search", first_, "--name", "nothing-like-this", "--format", "jsonl"}).out, "");
  EXPECT_EQ(AsPython(RunCli({"search", first_, "--name", "CHESS", "--format", "json"}).out, false),
            "list [['Drive=', 'Directory=GAMES', 'Name=CHESS.ZIP', 'Version=', 'Size=9000', 'Type=B', "
            "'Date=920610', 'Descript=Chess with \"pkzip\" inside']]\n");
}

TEST_F(CliFormats, SeveralCatalogsNameEachHitsCatalog) {
  CliRun run = RunCli({"search", first_, second_, "--name", "ZIP", "--format", "tsv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "catalog\tDrive\tDirectory\tName\tVersion\tSize\tType\tDate\tDescript\n" + first_ +
                         "\t\tUTIL\tPKZIP.EXE\t204\t42000\tB\t930115\tPKZIP archiver\n" + first_ +
                         "\t\tGAMES\tCHESS.ZIP\t\t9000\tB\t920610\tChess with \"pkzip\" inside\n" + second_ +
                         "\t\tTEXT\tEDIT.ZIP\t\t800\tB\t000101\tEditor from 2000\n");

  // One catalog: no catalog column, as before.
  run = RunCli({"search", second_, "--name", "ZIP", "--format", "tsv"});
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "Drive\tDirectory\tName\tVersion\tSize\tType\tDate\tDescript");

  // The key leads each object; the limit counts the hits of all the catalogs.
  run = RunCli({"search", first_, second_, "--name", "ZIP", "--format", "jsonl", "--limit", "2"});
  EXPECT_EQ(run.out.find("{\"catalog\":\"" + first_ + "\",\"Drive\""), 0u) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
  EXPECT_EQ(run.err,
            "vantro-cli: Only the first 2 records will be shown.  You have to narrow down your search.\n");

  // The text form pads the column to the longest name.
  run = RunCli({"search", second_, first_, "--name", "EDIT"});
  const size_t width = std::max(first_.size(), second_.size());
  EXPECT_EQ(run.out.substr(0, width + 7), "catalog" + std::string(width - 7, ' ') + " Drive ");

  // A catalog that cannot be opened is reported; the others are searched, and the status says so.
  const std::string missing = folder_->File("missing.dbf");
  run = RunCli({"search", missing, second_, "--name", "EDIT", "--format", "csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: The database (" + missing + ") could not be opened.: " + missing +
                         ": No such file or directory\n");
  EXPECT_EQ(run.out, "catalog,Drive,Directory,Name,Version,Size,Type,Date,Descript\r\n" + second_ +
                         ",,TEXT,EDIT.ZIP,,800,B,000101,Editor from 2000\r\n");
}

TEST_F(CliFormats, InfoAsJsonHasIsoDates) {
  const std::string listing = folder_->Write("dated.tst", "N 3 A\n");
  ASSERT_TRUE(SetModifiedDate(listing, 2001, 7, 4));  // the header's year byte is 101
  const std::string catalog = folder_->File("dated.dbf");
  ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog}).status, 0);
  ASSERT_TRUE(SetModifiedDate(catalog, 1995, 12, 31));

  const CliRun run = RunCli({"info", catalog, "--format", "json"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string path = folder_->Write("info.json", run.out);
  const CliRun parsed = RunPython(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "print(d['filename'] == sys.argv[2], d['date'], d['index_date'], d['records'], d['record_size'])\n"
      "print(' '.join(f['name'] + ':' + str(f['length']) for f in d['fields']))\n",
      {path, catalog});
  EXPECT_EQ(parsed.out,
            "True 1995-12-31 2001-07-04 3 118\n"
            "Drive:4 Directory:20 Name:12 Version:3 Size:7 Type:1 Date:6 Descript:64\n")
      << run.out << parsed.err;
}

}  // namespace
