// Report template expansion: turns one template line into the text a report writes, filling in
// the placeholders from the current marked record, the page number and the run start time, and
// applying the backslash escapes. Pure text work over the results buffer and the selection list;
// it writes nothing and knows nothing of devices, paging or scripts.
#include "report/report.h"

#include "catalog/catalog.h"
#include "platform/codepage.h"

#include <cstdio>
#include <cstring>

WORD g_selectionList[kMaxMarked];
int g_markedCount = 0;

namespace {
const ReportRecords* g_reportRecords = nullptr;
}

void SetReportRecords(const ReportRecords* records) {
  g_reportRecords = records;
}

const ReportRecords* CurrentReportRecords() {
  return g_reportRecords;
}

namespace {

constexpr int kOutputLimit = kExpansionSize - 1;

// In table order; a placeholder's number is its position here.
constexpr const char* kPlaceholderNames[] = {
    "filename", "dosdir", "dir",  "unixdir", "desc", "rdate",  "page",
    "drive",    "ver",    "size", "type",    "date", "record", "sfilename",
};
constexpr int kPlaceholderCount = int(sizeof kPlaceholderNames / sizeof kPlaceholderNames[0]);

enum Placeholder : int {
  kFilename = 0,
  kDosDir,
  kDir,
  kUnixDir,
  kDesc,
  kRunDate,
  kPage,
  kDrive,
  kVersion,
  kSize,
  kType,
  kDate,
  kRecord,
  kLowerFilename,
};
static_assert(kPlaceholderCount == kLowerFilename + 1, "one name for each placeholder, in order");
static_assert(kPlaceholderDescriptionCut == kPlaceholderCount, "the nameless %dNN follows the named");

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};


// Does the text begin with the name, letters compared without regard to case? The text's NUL
// never equals a name character, so the compare never runs past the template's end.
bool BeginsWithName(const char* text, const char* name) {
  for (; *name != '\0'; ++name, ++text) {
    if (AsciiUpper(*text) != AsciiUpper(*name)) return false;
  }
  return true;
}

// The two-character number of %dNN and \pNN, from the character codes without a digit test.
// Past the template's end a character counts as code 0.
int TwoCharacterNumber(const char* templateText, int at, int length) {
  int c1 = at < length ? static_cast<unsigned char>(templateText[at]) : 0;
  int c2 = at + 1 < length ? static_cast<unsigned char>(templateText[at + 1]) : 0;
  return (c1 - 48) * 10 + (c2 - 48);
}

// The field a placeholder reads; -1 for the ones that read none.
int FieldOf(int number) {
  switch (number) {
    case kFilename:
    case kLowerFilename:
      return FIELD_NAME;
    case kDosDir:
    case kDir:
    case kUnixDir:
      return FIELD_DIRECTORY;
    case kDesc:
    case kPlaceholderDescriptionCut:
      return FIELD_DESCRIPT;
    case kDrive:
      return FIELD_DRIVE;
    case kVersion:
      return FIELD_VERSION;
    case kSize:
      return FIELD_SIZE;
    case kType:
      return FIELD_TYPE;
    case kDate:
      return FIELD_DATE;
    default:
      return -1;
  }
}

// Reads a field of the current record. Past the marked records (the footer that `close` writes
// after the record section) the selection list has no entry, so field placeholders there are
// empty (`size` included) rather than showing some other record.
bool ReadCurrentField(const ExpansionContext& context, int field, char* value) {
  value[0] = '\0';
  if (g_reportRecords != nullptr) {
    if (long(context.recordPosition) >= g_reportRecords->Count()) return false;
    return g_reportRecords->Field(long(context.recordPosition), field, value);
  }
  WORD position = LOWORD(context.recordPosition);
  if (position >= g_markedCount || position >= kMaxMarked || g_hResultsBuffer == 0) return false;
  GetField(g_hResultsBuffer, g_selectionList[position], field, value);
  return true;
}

// The decimal conversion a size goes through: leading white space, an optional sign, digits up
// to the first other character; 0 when there are none. Held in 32 bits.
LONG DecimalValue(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  DWORD value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + DWORD(*text - '0');
  return LONG(negative ? 0u - value : value);
}

int FormatRunDate(std::time_t when, char* value) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) {
    value[0] = '\0';
    return 0;
  }
  const char* day = (local.tm_wday >= 0 && local.tm_wday < 7) ? kDayNames[local.tm_wday] : "???";
  const char* month = (local.tm_mon >= 0 && local.tm_mon < 12) ? kMonthNames[local.tm_mon] : "???";
  return std::snprintf(value, kValueSize, "%s %s %02d %02d:%02d:%02d %04d", day, month, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
}

int StripTrailingSpaces(char* value) {
  int length = int(std::strlen(value));
  while (length > 0 && value[length - 1] == ' ') --length;
  value[length] = '\0';
  return length;
}

}  // namespace

int PlaceholderValue(const ExpansionContext& context, int number, int cutLength, char* value) {
  value[0] = '\0';
  switch (number) {
    case kRunDate:
      return FormatRunDate(context.runStart, value);
    case kPage:
      return std::snprintf(value, kValueSize, "%d", int(context.pageNumber));
    case kRecord:
      // The results list's 16-bit position; a set of records handed over counts on past 65535.
      if (g_reportRecords != nullptr) return std::snprintf(value, kValueSize, "%3lu", (unsigned long)context.recordPosition);
      return std::snprintf(value, kValueSize, "%3d", int(LOWORD(context.recordPosition)));
    default:
      break;
  }

  int field = FieldOf(number);
  if (field < 0) return 0;
  if (!ReadCurrentField(context, field, value)) return 0;

  switch (number) {
    case kDosDir:
      for (char* c = value; *c != '\0'; ++c) {
        if (*c == '.' || *c == '/' || *c == '<')
          *c = '\\';
        else if (*c == '>')
          *c = ' ';
      }
      break;
    case kUnixDir:
      for (char* c = value; *c != '\0'; ++c) {
        if (*c == '.' || *c == '<' || *c == '\\')
          *c = '/';
        else if (*c == '>')
          *c = ' ';
        *c = AsciiLower(*c);
      }
      break;
    case kLowerFilename:
      for (char* c = value; *c != '\0'; ++c) *c = AsciiLower(*c);
      break;
    case kPlaceholderDescriptionCut:
      if (cutLength < 0) cutLength = 0;
      if (cutLength < int(std::strlen(value))) value[cutLength] = '\0';
      break;
    case kSize: {
      // A zero size keeps its seven columns as spaces, so columns after it stay aligned.
      LONG size = DecimalValue(value);
      if (size == 0) return std::snprintf(value, kValueSize, "%7s", "");
      return std::snprintf(value, kValueSize, "%7ld", long(size));
    }
    default:
      break;
  }
  return StripTrailingSpaces(value);
}

namespace {

// One expansion under way: the template read at `in`, the output written at `written`. Output
// stops at 1023 characters: the rest of the template is dropped and nothing is written past the
// buffer.
struct Expansion {
  const char* text;
  int length;
  int in;
  char* out;
  int written;
  const ExpansionContext& context;

  bool Done() const { return in >= length || written >= kOutputLimit; }
  void Put(char c) { out[written++] = c; }
  void Append(const char* from, int count) {
    if (count > kOutputLimit - written) count = kOutputLimit - written;
    std::memcpy(out + written, from, size_t(count));
    written += count;
  }
};

// The placeholder named after the '%' at `in`: a name of the table, or d and a cut length of 1
// to 63. Anything else makes the percent sign vanish, and the scan goes on after it.
void ExpandPlaceholder(Expansion& x) {
  ++x.in;
  char value[kValueSize];
  for (int n = 0; n < kPlaceholderCount; ++n) {
    if (BeginsWithName(x.text + x.in, kPlaceholderNames[n])) {
      x.Append(value, PlaceholderValue(x.context, n, 0, value));
      x.in += int(std::strlen(kPlaceholderNames[n]));
      return;
    }
  }
  if (x.text[x.in] != 'd') return;
  const int cut = TwoCharacterNumber(x.text, x.in + 1, x.length);
  if (cut < 1 || cut > 63) return;
  x.Append(value, PlaceholderValue(x.context, kPlaceholderDescriptionCut, cut, value));
  x.in += 3;
}

// The escape after the backslash at `in`: \\, \n, \r, \t, or \pNN (spaces up to column NN).
void ExpandEscape(Expansion& x) {
  const char e = x.in + 1 < x.length ? x.text[x.in + 1] : '\0';
  x.in += 2;
  switch (e) {
    case '\\':
      x.Put('\\');
      break;
    case 'n':
      x.Put('\n');
      break;
    case 'r':
      x.Put('\r');
      break;
    case 't':
      x.Put('\t');
      break;
    case 'p': {
      int column = TwoCharacterNumber(x.text, x.in, x.length);
      if (column > kOutputLimit) column = kOutputLimit;
      while (x.written < column) x.Put(' ');
      x.in += 2;
      break;
    }
    default:
      // An escape we do not know stands for the character after the backslash, so a stray
      // backslash in a path does not eat text; a backslash that ends the template stays one.
      x.Put(e == '\0' ? '\\' : e);
      break;
  }
}

}  // namespace

void ExpandTemplate(const char* templateText, char* out, const ExpansionContext& context) {
  Expansion x{templateText, int(std::strlen(templateText)), 0, out, 0, context};
  while (!x.Done()) {
    const char c = x.text[x.in];
    if (c == '%') {
      ExpandPlaceholder(x);
    } else if (c == '\\') {
      ExpandEscape(x);
    } else {
      x.Put(c);
      ++x.in;
    }
  }
  out[x.written] = '\0';
}
