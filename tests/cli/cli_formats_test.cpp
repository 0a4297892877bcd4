// vantro-cli's forms for scripts: `--format json` one JSON array against `jsonl` one object a
// line, a search over several catalogs naming each hit's catalog, and `info --format json`.
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
    // A listing without entries still makes its (empty) catalog, and says that it found none.
    EXPECT_EQ(
        RunCli({"import", "--filter", TEST_FILTER_PATH, folder_->Write(name + ".tst", listing), catalog})
            .status,
        listing.empty() ? 1 : 0);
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
    EXPECT_EQ(array.status, name[0] == 'Z' ? 0 : 1) << array.err;
    EXPECT_EQ(lines.status, name[0] == 'Z' ? 0 : 1) << lines.err;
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
  EXPECT_EQ(run.err, "vantro-cli: only the first 2 of 3 hits shown; --limit 0 shows them all\n");

  // The text form pads the column to the longest name.
  run = RunCli({"search", second_, first_, "--name", "EDIT"});
  const size_t width = std::max(first_.size(), second_.size());
  EXPECT_EQ(run.out.substr(0, width + 7), "catalog" + std::string(width - 7, ' ') + " Drive ");

  // A catalog that cannot be opened is reported; the others are searched, and the status says so.
  const std::string missing = folder_->File("missing.dbf");
  run = RunCli({"search", missing, second_, "--name", "EDIT", "--format", "csv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "vantro-cli: cannot open the catalog: " + missing + ": No such file or directory\n");
  EXPECT_EQ(run.out, "catalog,Drive,Directory,Name,Version,Size,Type,Date,Descript\r\n" + second_ +
                         ",,TEXT,EDIT.ZIP,,800,B,000101,Editor from 2000\r\n");
  // Each one that cannot be opened is named with its own cause.
  const std::string folder = folder_->File("folder.dbf"), text = folder_->Write("text.dbf", "not a catalog");
  std::filesystem::create_directory(folder);
  run = RunCli({"search", missing, folder, text, second_, "--name", "EDIT", "--count"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.err, "vantro-cli: cannot open the catalog: " + missing + ": No such file or directory\n"
                     "vantro-cli: cannot open the catalog: " + folder + ": Is a directory\n"
                     "vantro-cli: cannot open the catalog: " + text + ": not a catalog this program can read\n");
}

// A catalog path that is not valid UTF-8 (a name made under another encoding) is written as valid
// JSON all the same, each stray byte as U+FFFD, by info and by search; nothing aborts.
TEST_F(CliFormats, JsonOfAPathThatIsNotUtf8) {
  const std::string catalog = folder_->File("caf\xe9.dbf");
  ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, folder_->Write("l.tst", "N 2 A\n"), catalog}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"info", catalog, "--format", "json"},
      {"search", catalog, first_, "--name", "F", "--format", "json"},
      {"search", catalog, first_, "--name", "F", "--format", "jsonl"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command.back());
    const CliRun run = RunCli(command);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string path = folder_->Write("out.json", run.out);
    const CliRun parsed = RunPython(
        "import json, sys\n"
        "text = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
        "docs = [json.loads(l) for l in text.splitlines()] if sys.argv[2] == 'jsonl' else [json.loads(text)]\n"
        "print('caf\\ufffd.dbf' in text)\n",
        {path, command.back()});
    EXPECT_EQ(parsed.out, "True\n") << run.out << parsed.err;
  }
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

namespace {

// A dBase III file as another program writes it: the given fields (all character fields), the
// records given as their field values, padded with spaces.
struct ForeignField {
  std::string name;
  int length;
};
std::string ForeignCatalog(const std::vector<ForeignField>& fields,
                           const std::vector<std::vector<std::string>>& records) {
  int recordLength = 1;
  for (const ForeignField& field : fields) recordLength += field.length;
  const int headerLength = 32 + 32 * int(fields.size()) + 1;
  std::string file(32, '\0');
  file[0] = 0x03;
  file[1] = 94;
  file[2] = 3;
  file[3] = 15;
  for (int i = 0; i < 4; ++i) file[4 + i] = char((records.size() >> (8 * i)) & 0xFF);
  file[8] = char(headerLength & 0xFF);
  file[9] = char(headerLength >> 8);
  file[10] = char(recordLength & 0xFF);
  file[11] = char(recordLength >> 8);
  for (const ForeignField& field : fields) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, field.name.size(), field.name);
    descriptor[11] = 'C';
    descriptor[16] = char(field.length);
    file += descriptor;
  }
  file += '\x0D';
  for (const auto& record : records) {
    file += ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string value = i < record.size() ? record[i] : "";
      value.resize(size_t(fields[i].length), ' ');
      file += value;
    }
  }
  return file;
}

}  // namespace

// A catalog made by another dBase program beside one of ours: the columns are the union of the
// fields under their canonical names, whatever case the other file's descriptors use.
TEST_F(CliFormats, CatalogsWithDifferentFieldsShareTheUnionOfTheirColumns) {
  const std::string foreign = folder_->Write(
      "foreign.dbf", ForeignCatalog({{"DRIVE", 4}, {"DIRECTORY", 20}, {"NAME", 12}, {"VERSION", 3}, {"SIZE", 7},
                                     {"TYPE", 1}, {"DATE", 6}, {"DESCRIPT", 64}, {"CDROM", 8}},
                                    {{"", "UTIL", "ZIPIT.EXE", "", "10", "B", "940101", "Zip it", "DISC1"}}));
  CliRun run = RunCli({"search", first_, foreign, "--name", "ZIP", "--format", "csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "catalog,Drive,Directory,Name,Version,Size,Type,Date,Descript,CDROM\r\n" + first_ +
                         ",,UTIL,PKZIP.EXE,204,42000,B,930115,PKZIP archiver,\r\n" + first_ +
                         ",,GAMES,CHESS.ZIP,,9000,B,920610,\"Chess with \"\"pkzip\"\" inside\",\r\n" + foreign +
                         ",,UTIL,ZIPIT.EXE,,10,B,940101,Zip it,DISC1\r\n");
  // Python's csv module finds every value under its own header.
  const std::string csv = folder_->Write("union.csv", run.out);
  const CliRun check = RunPython(
      "import csv, sys\n"
      "rows = list(csv.DictReader(open(sys.argv[1], newline='')))\n"
      "print(all(None not in r for r in rows), [r['CDROM'] for r in rows])\n",
      {csv});
  EXPECT_EQ(check.out, "True ['', '', 'DISC1']\n") << check.err;
  // JSON keys are the canonical names too; a field the catalog lacks is null.
  run = RunCli({"search", foreign, first_, "--name", "ZIPIT", "--format", "jsonl", "--fields", "name,cdrom"});
  EXPECT_EQ(run.out, "{\"Name\":\"ZIPIT.EXE\",\"CDROM\":\"DISC1\"}\n");
  run = RunCli({"search", first_, foreign, "--name", "PKZIP", "--format", "jsonl", "--fields", "Name,CDROM"});
  EXPECT_EQ(run.out, "{\"Name\":\"PKZIP.EXE\",\"CDROM\":null}\n");
  // export names the same keys.
  run = RunCli({"export", foreign, "--format", "jsonl", "--fields", "Name,Date"});
  EXPECT_EQ(run.out, "{\"Name\":\"ZIPIT.EXE\",\"Date\":\"940101\"}\n");
}

// A field name twice in one catalog, or one of the columns besides the fields, gets a name of its
// own: no value is lost under another's name and a JSON object never holds a key twice.
TEST_F(CliFormats, EveryColumnHasANameOfItsOwn) {
  const std::string odd = folder_->Write(
      "odd.dbf", ForeignCatalog({{"DRIVE", 4}, {"DIRECTORY", 20}, {"NAME", 12}, {"VERSION", 3}, {"SIZE", 7},
                                 {"TYPE", 1}, {"DATE", 6}, {"DESCRIPT", 64}, {"size", 7}, {"INDEX", 4}},
                                {{"", "UTIL", "A.ZIP", "", "10", "B", "940101", "a", "20", "7"}}));
  CliRun run = RunCli({"export", odd, "--format", "jsonl", "--raw", "--fields", "Name,Size,Size_2,index_2,index"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"Name\":\"A.ZIP       \",\"Size\":\"10     \",\"Size_2\":\"20     \",\"INDEX_2\":\"7   \","
                     "\"index\":0}\n");
  run = RunCli({"export", odd, "--format", "tsv"});
  EXPECT_EQ(run.out, "Drive\tDirectory\tName\tVersion\tSize\tType\tDate\tDescript\tSize_2\tINDEX_2\n"
                     "\tUTIL\tA.ZIP\t\t10\tB\t940101\ta\t20\t7\n");
}

TEST_F(CliFormats, ExportWritesEveryRecordInEachForm) {
  CliRun run = RunCli({"export", first_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Drive,Directory,Name,Version,Size,Type,Date,Descript\r\n"
            ",UTIL,PKZIP.EXE,204,42000,B,930115,PKZIP archiver\r\n"
            ",GAMES,CHESS.ZIP,,9000,B,920610,\"Chess with \"\"pkzip\"\" inside\"\r\n");
  run = RunCli({"export", first_, "--format", "tsv", "--no-header", "--fields", "Name,index"});
  EXPECT_EQ(run.out, "PKZIP.EXE\t0\nCHESS.ZIP\t1\n");
  // The JSON array and the lines hold the same objects, all of them.
  const CliRun array = RunCli({"export", first_, "--format", "json"});
  const CliRun lines = RunCli({"export", first_, "--format", "jsonl"});
  EXPECT_EQ(AsPython(array.out, false), AsPython(lines.out, true));
  EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'), 2);
  // An empty catalog: the header alone, or an empty array.
  const std::string empty = Import("empty", "");
  EXPECT_EQ(RunCli({"export", empty, "--format", "json"}).out, "[]\n");
  EXPECT_EQ(RunCli({"export", empty, "--format", "tsv"}).out,
            "Drive\tDirectory\tName\tVersion\tSize\tType\tDate\tDescript\n");
  // A catalog shorter than its count is reported, never passed off as whole.
  const std::string whole = ReadAll(first_);
  const std::string cut = folder_->Write("cut.dbf", whole.substr(0, whole.size() - 50));
  run = RunCli({"export", cut, "--format", "tsv", "--no-header", "--fields", "Name"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "PKZIP.EXE\n");
  EXPECT_EQ(run.err, "vantro-cli: cannot read the catalog: " + cut + ": it ends after 1 of its 2 records\n");
  // Usage and missing files.
  const std::string missing = folder_->File("missing.dbf");
  run = RunCli({"export", missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: cannot open the catalog: " + missing + ": No such file or directory\n");
  EXPECT_EQ(RunCli({"export", first_, "--format", "text"}).status, 2);
}

TEST_F(CliFormats, InfoAsJsonGivesNullForADayThatDoesNotExist) {
  const std::string good = ReadAll(first_);
  struct Case {
    int year, month, day;
    const char* shown;
  };
  const Case cases[] = {{94, 2, 30, "None"}, {0, 2, 29, "None"}, {100, 2, 29, "2000-02-29"},
                        {96, 2, 29, "1996-02-29"}, {94, 13, 1, "None"}, {94, 4, 31, "None"}, {94, 0, 10, "None"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string bytes = good;
    bytes[1] = char(c.year);
    bytes[2] = char(c.month);
    bytes[3] = char(c.day);
    const std::string catalog = folder_->Write("dates.dbf", bytes);
    const CliRun run = RunCli({"info", catalog, "--format", "json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const CliRun parsed =
        RunPython("import json, sys\nprint(json.load(open(sys.argv[1]))['index_date'])\n",
                  {folder_->Write("dates.json", run.out)});
    EXPECT_EQ(parsed.out, std::string(c.shown) + "\n") << run.out;
  }
}
