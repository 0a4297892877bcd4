// The file-list line rules; see bbs_lines.h.
#include "filters/bbs/bbs_lines.h"

#include "filters/common/filter_record.h"
#include "filters/common/filter_text.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Character classes, looked up one byte at a time.
enum : unsigned short {
  kGap = 1,       // space and tab: what separates the words of a line
  kTrailing = 2,  // dropped from the end of a line: white space, the line end, a DOS end byte
  kNameChar = 4,  // may stand in a file name
  kLetter = 8,    // a letter, ASCII or of code page 437's accented ones
  kDigit = 16,
  kRule = 32,     // what rulers are drawn with, box-drawing bytes included
  kFrame = 64,    // what frames a title on both sides: rule characters and brackets
  kMarker = 128,  // marks a continuation line
  kNameOrDot = 256,  // a name character or a dot: what a file name is made of
  kLetterOrDot = 512,  // what a name of heading words ("Filename.Ext") is made of
};

constexpr std::array<unsigned short, 256> MakeClasses() {
  std::array<unsigned short, 256> table{};
  for (unsigned char c : {' ', '\t'}) table[c] |= kGap | kTrailing;
  for (unsigned char c : {'\r', '\n', '\v', '\f', '\x1a'}) table[c] |= kTrailing;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kNameChar | kLetter;
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= kNameChar | kLetter;
  for (int c = '0'; c <= '9'; ++c) table[c] |= kNameChar | kDigit;
  for (unsigned char c : std::string_view("!#$%&'()-@^_`{}~")) table[c] |= kNameChar;
  // A damaged or national name may hold any byte above 127; the accented letters and sharp s of
  // code page 437 count as letters, the box-drawing bytes draw rulers and frames.
  for (int c = 0x80; c <= 0xFF; ++c) table[c] |= kNameChar;
  for (int c = 0; c <= 0xFF; ++c)
    if (table[c] & kNameChar) table[c] |= kNameOrDot;
  table[static_cast<unsigned char>('.')] |= kNameOrDot | kLetterOrDot;
  for (int c = 0; c <= 0xFF; ++c)
    if (table[c] & kLetter) table[c] |= kLetterOrDot;
  for (int c = 0x80; c <= 0xA5; ++c) table[c] |= kLetter;
  table[0xE1] |= kLetter;
  for (unsigned char c : std::string_view("-=_*~#+.:<>^'`\"|/\\")) table[c] |= kRule;
  for (unsigned char c : std::string_view("-=_*~#+:<>^|/\\[](){}")) table[c] |= kFrame;
  for (int c = 0xB0; c <= 0xDF; ++c) table[c] |= kRule | kFrame;
  for (int c : {0xF0, 0xF9, 0xFA, 0xFE}) table[c] |= kRule | kFrame;
  for (unsigned char c : {'|', '+', '>'}) table[c] |= kMarker;
  for (int c : {0xB3, 0xBA}) table[c] |= kMarker;  // the box's single and double upright
  return table;
}

constexpr std::array<unsigned short, 256> kClasses = MakeClasses();

bool Is(char c, unsigned short classes) {
  return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

char Lower(char c) {
  return AsciiLower(c);
}

// The text of a short field held with its NUL in an array of `capacity` bytes.
std::string_view Measured(const char* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != '\0') ++n;
  return {text, n};
}

constexpr std::size_t kNameField = 12;
constexpr std::size_t kSizeField = 7;
constexpr std::size_t kDescriptField = 64;
constexpr std::size_t kDirectoryField = 20;
constexpr int kTab = 8;
constexpr int kNumberIndent = 4;  // the most a numbered entry line is indented

const char* SkipGaps(const char* p, const char* end) {
  while (p < end && Is(*p, kGap)) ++p;
  return p;
}

const char* WordEnd(const char* p, const char* end) {
  while (p < end && !Is(*p, kGap)) ++p;
  return p;
}

const char* TrimEnd(const char* begin, const char* end) {
  while (end > begin && Is(end[-1], kTrailing)) --end;
  return end;
}

bool HasLetter(const char* p, const char* end) {
  for (; p < end; ++p)
    if (Is(*p, kLetter)) return true;
  return false;
}

bool HasDigit(const char* p, const char* end) {
  for (; p < end; ++p)
    if (Is(*p, kDigit)) return true;
  return false;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!Is(c, kDigit)) return false;
  return true;
}

// The value of a few digits; a longer run counts as too big for any field it could fill.
int Number(std::string_view s) {
  if (s.size() > 6) return 999999;
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// Whether `word`, without regard to case, is one of `words`.
bool OneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (w.size() != word.size()) continue;
    std::size_t i = 0;
    while (i < w.size() && Lower(word[i]) == w[i]) ++i;
    if (i == w.size()) return true;
  }
  return false;
}

// A fixed set of lowercase words, looked up without regard to case. The words are kept by their
// first letter, so a lookup compares a word with the few that start as it does, not with all.
template <std::size_t N>
struct WordSet {
  std::array<std::string_view, N> words{};  // in the order of their first letters
  std::array<unsigned char, 27> from{};     // words[from[l], from[l + 1]) start with 'a' + l
  std::array<unsigned, 26> lengths{};       // bit n set: a word of n characters starts with 'a' + l
  std::array<unsigned, 26> seconds{};       // bit k set: a word starts with 'a' + l, 'a' + k

  constexpr explicit WordSet(const std::string_view (&list)[N]) {
    static_assert(N < 256);
    std::size_t n = 0;
    for (int l = 0; l < 26; ++l) {
      from[std::size_t(l)] = static_cast<unsigned char>(n);
      for (std::string_view w : list)
        if (w[0] == 'a' + l) {
          words[n++] = w;
          if (w.size() < 32) lengths[std::size_t(l)] |= 1u << w.size();
          if (w.size() >= 2 && w[1] >= 'a' && w[1] <= 'z') seconds[std::size_t(l)] |= 1u << (w[1] - 'a');
        }
    }
    from[26] = static_cast<unsigned char>(n);
  }

  // Whether a word of two characters or more starting with `c0` `c1` can be one of them.
  bool MayStart(char c0, char c1) const {
    const char first = Lower(c0), second = Lower(c1);
    if (first < 'a' || first > 'z' || second < 'a' || second > 'z') return false;
    return (seconds[std::size_t(first - 'a')] & (1u << (second - 'a'))) != 0;
  }

  bool Has(std::string_view word) const {
    if (word.empty()) return false;
    const char first = Lower(word[0]);
    if (first < 'a' || first > 'z') return false;
    const std::size_t l = std::size_t(first - 'a');
    if (word.size() < 32 && (lengths[l] & (1u << word.size())) == 0) return false;
    for (std::size_t i = from[l]; i < from[l + 1]; ++i) {
      const std::string_view w = words[i];
      if (w.size() != word.size()) continue;
      std::size_t k = 1;
      while (k < w.size() && Lower(word[k]) == w[k]) ++k;
      if (k == w.size()) return true;
    }
    return false;
  }
};

// ---- Values: sizes, dates, times, download counts ----

struct Columns {
  bool size = false;  // an exact size was taken
  bool date = false;
  bool rough = false;  // a rounded or too big size was taken (kept for the description)
  bool counter = false;
  char sizeText[kSizeField + 1] = "";
  char dateText[7] = "";
  char roughText[24] = "";
  bool dayFirstSeen = false;    // a date whose first number passes 12
  bool monthFirstSeen = false;  // a date whose second number passes 12
};

bool IsUnit(std::string_view w, std::string_view letter) {
  // "K", "KB", "k", "kb", "Kb" and the same with M and G.
  if (w.empty() || w.size() > 2 || Lower(w[0]) != letter[0]) return false;
  return w.size() == 1 || Lower(w[1]) == 'b';
}

bool IsSizeUnit(std::string_view w) {
  return IsUnit(w, "k") || IsUnit(w, "m") || IsUnit(w, "g");
}

// A size word at `p`: plain digits, digits grouped by "," "." or "'" in threes ("5,248",
// "1.234.567"), either followed by a word "bytes"; or a rounded size ("12K", "1.2M", "12 KB").
// Advances `p` past what it took.
bool TakeSize(const char*& p, const char* end, Columns& out) {
  if (p == end || !Is(*p, kDigit)) return false;
  const char* wordEnd = WordEnd(p, end);
  std::string_view word(p, std::size_t(wordEnd - p));
  char joined[16];
  const char* digits = word.data();  // plain digits are the word itself; grouped ones are joined
  std::size_t n = 0;
  bool exact = false;
  std::size_t i = 1;
  while (i < word.size() && Is(word[i], kDigit)) ++i;
  if (i == word.size()) {
    exact = i <= 10;
    if (exact) n = i;
  } else if (i <= 3 && (word[i] == ',' || word[i] == '.' || word[i] == '\'')) {
    // Grouped in threes with one separator throughout; anything else is no exact size.
    const char separator = word[i];
    std::memcpy(joined, word.data(), i);
    digits = joined;
    n = i;
    std::size_t at = i;
    bool grouped = true;
    while (at < word.size() && grouped) {
      grouped =
          word[at] == separator && at + 4 <= word.size() && AllDigits(word.substr(at + 1, 3)) && n + 3 <= 10;
      if (grouped) {
        std::memcpy(joined + n, word.data() + at + 1, 3);
        n += 3;
        at += 4;
      }
    }
    exact = grouped && at == word.size();
  }
  // The next word matters only as "bytes" or a unit: other words are not measured.
  const char* after = SkipGaps(wordEnd, end);
  const char* nextEnd = after;
  if (after < end) {
    const char first = Lower(*after);
    if (first == 'b' || first == 'k' || first == 'm' || first == 'g') nextEnd = WordEnd(after, end);
  }
  std::string_view next(after, std::size_t(nextEnd - after));
  if (exact) {
    const char* stop = wordEnd;
    if (!next.empty() && Lower(next[0]) == 'b' && OneOf(next, {"bytes", "byte"})) {
      stop = nextEnd;
    } else if (IsSizeUnit(next)) {
      CopyCut(std::string_view(p, std::size_t(nextEnd - p)), out.roughText, int(sizeof out.roughText));
      out.rough = true;
      p = nextEnd;
      return true;
    }
    std::size_t lead = 0;
    while (lead + 1 < n && digits[lead] == '0') ++lead;
    if (n - lead <= kSizeField) {
      CopyCut(std::string_view(digits + lead, n - lead), out.sizeText, int(sizeof out.sizeText));
      out.size = true;
    } else {
      // More bytes than the field's seven digits hold: kept as written for the description.
      CopyCut(std::string_view(p, std::size_t(stop - p)), out.roughText, int(sizeof out.roughText));
      out.rough = true;
    }
    p = stop;
    return true;
  }
  // Digits, perhaps a decimal part, then the unit in the same word or the next: "12K", "1.2M",
  // "1,4MB", "1.2 MB".
  std::size_t j = i;
  if (j < word.size() && (word[j] == '.' || word[j] == ',')) {
    std::size_t k = j + 1;
    while (k < word.size() && Is(word[k], kDigit)) ++k;
    if (k > j + 1) j = k;
  }
  if (j == word.size() && IsSizeUnit(next)) {
    CopyCut(std::string_view(p, std::size_t(nextEnd - p)), out.roughText, int(sizeof out.roughText));
    out.rough = true;
    p = nextEnd;
    return true;
  }
  // A single G after the digits is a version's letter ("PKZip 2.04g"), no size: no list of
  // those years holds a file of gigabytes, and one that did writes "GB".
  if (j < word.size() && IsSizeUnit(word.substr(j)) && !(word.size() - j == 1 && Lower(word[j]) == 'g')) {
    CopyCut(word, out.roughText, int(sizeof out.roughText));
    out.rough = true;
    p = wordEnd;
    return true;
  }
  return false;
}

// A size column's mark for a file that has none to give.
bool TakeSizePlaceholder(const char*& p, const char* end) {
  // Dashes, or one of the words below: most words are ruled out by their first letter.
  if (p == end) return false;
  const char first = Lower(*p);
  if (first != '-' && first != 'o' && first != '[' && first != 'n' && first != 'd' && first != 'm') return false;
  const char* wordEnd = WordEnd(p, end);
  std::string_view word(p, std::size_t(wordEnd - p));
  bool dashes =
      !word.empty() && word.size() <= kSizeField && word.find_first_not_of('-') == std::string_view::npos;
  if (!dashes && !OneOf(word, {"offline", "[offline]", "n/a", "deleted", "missing"})) return false;
  p = wordEnd;
  return true;
}

int MonthNamed(std::string_view w) {
  if (w.size() < 3 || w.size() > 9) return 0;
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  char three[3] = {Lower(w[0]), Lower(w[1]), Lower(w[2])};
  std::string_view head(three, 3);
  for (int m = 0; m < 12; ++m)
    if (head == kMonths[m]) return m + 1;
  if (head == "mai") return 5;
  if (head == "okt") return 10;
  if (head == "dez") return 12;
  return 0;
}

bool LeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Whether the day exists; a two-digit year is of 1900 to 1999 or, below 80, of 2000 onwards.
bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  return month != 2 || day < 29 || LeapYear(year);
}

// "00" to "99", for writing a date without dividing.
struct TwoDigits {
  char text[100][2];
};
constexpr TwoDigits MakeTwoDigits() {
  TwoDigits t{};
  for (int n = 0; n < 100; ++n) {
    t.text[n][0] = char('0' + n / 10);
    t.text[n][1] = char('0' + n % 10);
  }
  return t;
}
constexpr TwoDigits kTwoDigitTable = MakeTwoDigits();
constexpr const char (&kTwoDigits)[100][2] = kTwoDigitTable.text;

bool StoreDate(std::string_view yearText, int month, int day, char* yymmdd) {
  int year = Number(yearText);
  if (yearText.size() == 4) {
    if (year < 1900 || year > 2099) return false;
  } else if (yearText.size() == 2) {
    year += year < 80 ? 2000 : 1900;
  } else {
    return false;
  }
  if (!ValidDate(year, month, day)) return false;
  const char* yy = kTwoDigits[year % 100];
  const char* mm = kTwoDigits[month];
  const char* dd = kTwoDigits[day];
  // Byte by byte: bytes gathered on the stack and copied as wider words stall the copy.
  yymmdd[0] = yy[0];
  yymmdd[1] = yy[1];
  yymmdd[2] = mm[0];
  yymmdd[3] = mm[1];
  yymmdd[4] = dd[0];
  yymmdd[5] = dd[1];
  yymmdd[6] = '\0';
  return true;
}

// A date word: MM-DD-YY, MM/DD/YY and the same with a four-digit year (DD first when the list
// writes its dates so), YYYY-MM-DD, DD.MM.YY, DD.MM.YYYY, DD-Mon-YY and Mon-DD-YY. One digit for
// a month or a day is read too.
bool ParseDate(std::string_view w, bool dayFirst, Columns& out) {
  // Three groups of digits or letters between two like separators; whether the first two are
  // all digits is noted on the way.
  // The usual "12-25-94" is recognised at once.
  auto separator = [](char c) { return c == '-' || c == '/' || c == '.'; };
  std::size_t a = 0, b = 0;
  bool d1 = true, d2 = true;
  if (w.size() >= 7 && Is(w[0], kDigit) && Is(w[1], kDigit) && separator(w[2]) && Is(w[3], kDigit) &&
      Is(w[4], kDigit) && w[5] == w[2]) {
    a = 2;
    b = 5;
  } else {
    for (; a < w.size() && Is(w[a], kDigit | kLetter); ++a) d1 = d1 && Is(w[a], kDigit);
    if (a == 0 || a == w.size() || !separator(w[a])) return false;
    b = a + 1;
    for (; b < w.size() && Is(w[b], kDigit | kLetter); ++b) d2 = d2 && Is(w[b], kDigit);
    if (b == a + 1 || b == w.size() || w[b] != w[a]) return false;
  }
  const char sep = w[a];
  std::string_view g1 = w.substr(0, a), g2 = w.substr(a + 1, b - a - 1), g3 = w.substr(b + 1);
  if (g3.empty() || !AllDigits(g3)) return false;
  if (d1 && d2) {
    if (g1.size() == 4 && g2.size() <= 2 && g3.size() <= 2) {
      return StoreDate(g1, Number(g2), Number(g3), out.dateText);
    }
    if (g1.size() > 2 || g2.size() > 2) return false;
    const int first = Number(g1), second = Number(g2);
    if (sep == '.') return StoreDate(g3, second, first, out.dateText);
    const bool ok =
        dayFirst ? StoreDate(g3, second, first, out.dateText) || StoreDate(g3, first, second, out.dateText)
                 : StoreDate(g3, first, second, out.dateText) || StoreDate(g3, second, first, out.dateText);
    if (ok && first > 12) out.dayFirstSeen = true;
    if (ok && second > 12) out.monthFirstSeen = true;
    // A first number that is no day at all is a year: YY-MM-DD, as some lists write it.
    if (!ok && first > 31 && g1.size() == 2 && g3.size() == 2)
      return StoreDate(g1, second, Number(g3), out.dateText);
    return ok;
  }
  if (d1 && g1.size() <= 2 && MonthNamed(g2) != 0)
    return StoreDate(g3, MonthNamed(g2), Number(g1), out.dateText);
  if (d2 && g2.size() <= 2 && MonthNamed(g1) != 0)
    return StoreDate(g3, MonthNamed(g1), Number(g2), out.dateText);
  return false;
}

// A time of day after a date: 18:34, 6:34p, 06:34pm, 18:34:56, perhaps with a word AM or PM.
bool TakeTime(const char*& p, const char* end) {
  if (p == end || !Is(*p, kDigit)) return false;
  const char* wordEnd = WordEnd(p, end);
  std::string_view w(p, std::size_t(wordEnd - p));
  std::size_t i = 0;
  while (i < w.size() && Is(w[i], kDigit)) ++i;
  if (i == 0 || i > 2 || i + 3 > w.size() || w[i] != ':' || !AllDigits(w.substr(i + 1, 2))) return false;
  i += 3;
  if (i + 3 <= w.size() && w[i] == ':' && AllDigits(w.substr(i + 1, 2))) i += 3;
  std::string_view rest = w.substr(i);
  if (!rest.empty() && !OneOf(rest, {"a", "p", "am", "pm"})) return false;
  p = wordEnd;
  if (rest.empty()) {
    const char* after = SkipGaps(p, end);
    const char* nextEnd = WordEnd(after, end);
    if (OneOf(std::string_view(after, std::size_t(nextEnd - after)), {"am", "pm"})) p = nextEnd;
  }
  return true;
}

// A date in words: "Jan 12 1994", "Jan 12, 94", "12 Jan 1994". Advances `wordEnd` past it.
bool WordsDate(const char* p, const char* end, Columns& out, const char*& wordEnd) {
  std::string_view words[3];
  const char* q = p;
  for (std::string_view& w : words) {
    q = SkipGaps(q, end);
    const char* e = WordEnd(q, end);
    w = std::string_view(q, std::size_t(e - q));
    if (!w.empty() && (w.back() == ',' || w.back() == '.')) w.remove_suffix(1);
    q = e;
    // The first word is a month or a day: any other rules the date out before more is read.
    if (&w == &words[0] && MonthNamed(w) == 0 && !(AllDigits(w) && w.size() <= 2)) return false;
  }
  int month = MonthNamed(words[0]);
  std::string_view day = words[1];
  if (month == 0) {
    month = MonthNamed(words[1]);
    day = words[0];
  }
  if (month == 0 || !AllDigits(day) || day.size() > 2 || !AllDigits(words[2])) return false;
  if (!StoreDate(words[2], month, Number(day), out.dateText)) return false;
  wordEnd = q;
  return true;
}

// A day of the week written with a date ("Tue 03-15-94", "Tuesday, March 15, 1994", "03-15-94
// Tue"): no part of the description.
constexpr std::string_view kWeekdayList[] = {
    "mon",    "tue",      "tues",     "wed",        "thu",     "thur",    "thurs",    "fri",
    "sat",    "sun",      "monday",   "tuesday",    "wednesday", "thursday", "friday", "saturday",
    "sunday", "mo",       "di",       "mi",         "do",      "fr",      "sa",       "so",
    "montag", "dienstag", "mittwoch", "donnerstag", "freitag", "samstag", "sonntag"};
constexpr WordSet kWeekdays(kWeekdayList);

bool IsWeekday(std::string_view w) {
  if (!w.empty() && (w.back() == ',' || w.back() == '.')) w.remove_suffix(1);
  if (w.size() < 2 || w.size() > 10) return false;
  return kWeekdays.Has(w);
}

bool TakeDate(const char*& p, const char* end, bool dayFirst, Columns& out) {
  const char* start = p;
  const char* wordEnd = WordEnd(start, end);
  if (Is(*start, kLetter) && IsWeekday(std::string_view(start, std::size_t(wordEnd - start)))) {
    start = SkipGaps(wordEnd, end);
    if (start == end) return false;
    wordEnd = WordEnd(start, end);
  }
  if (!ParseDate(std::string_view(start, std::size_t(wordEnd - start)), dayFirst, out) &&
      !WordsDate(start, end, out, wordEnd))
    return false;
  out.date = true;
  p = SkipGaps(wordEnd, end);
  if (p < end && !TakeTime(p, end)) p = wordEnd;
  // The day of the week after the date (or after its time); the first letter rules most words out
  // before the word is measured.
  const char* after = SkipGaps(p, end);
  if (after + 1 < end && kWeekdays.MayStart(after[0], after[1])) {
    const char* afterEnd = WordEnd(after, end);
    if (afterEnd - after >= 3 && IsWeekday(std::string_view(after, std::size_t(afterEnd - after)))) p = afterEnd;
  }
  return true;
}

// A download count in brackets or parentheses: "[12]", "[ 3]", "(12)".
bool TakeCounter(const char*& p, const char* end) {
  if (p == end || (*p != '[' && *p != '(')) return false;
  const char close = *p == '[' ? ']' : ')';
  const char* q = p + 1;
  bool digit = false;
  while (q < end && q - p <= 8 && (Is(*q, kDigit) || *q == ' ')) digit |= Is(*q++, kDigit);
  if (q == end || *q != close || !digit) return false;
  p = q + 1;
  return true;
}

bool TakePackedDate(const char*& p, const char* end, Columns& out) {
  if (p == end || !Is(*p, kDigit)) return false;
  const char* wordEnd = WordEnd(p, end);
  std::string_view w(p, std::size_t(wordEnd - p));
  if (w.size() != 6 || !AllDigits(w) ||
      !StoreDate(w.substr(0, 2), Number(w.substr(2, 2)), Number(w.substr(4, 2)), out.dateText))
    return false;
  out.date = true;
  p = wordEnd;
  return true;
}

// A single capital letter followed by a number.
bool TakeTypeLetter(const char*& p, const char* end) {
  if (end - p < 3 || *p < 'A' || *p > 'Z' || !Is(p[1], kGap)) return false;
  const char* q = SkipGaps(p + 1, end);
  if (q == end || !Is(*q, kDigit)) return false;
  const char* qe = WordEnd(q, end);
  if (!AllDigits(std::string_view(q, std::size_t(qe - q)))) return false;
  p = q;
  return true;
}

struct Allowed {
  bool size, date, counter, dayFirst;
};

// In a list whose sizes are too few to make a column, a number right before a date still stands
// where sizes stand: the two are a size and a date.
bool SizeBeforeDate(const char*& p, const char* end, const Allowed& allowed, Columns& out) {
  const char* q = p;
  Columns sized;
  if (!TakeSize(q, end, sized)) return false;
  const char* d = SkipGaps(q, end);
  const char* de = WordEnd(d, end);
  Columns dated;
  if (d == end || !ParseDate(std::string_view(d, std::size_t(de - d)), allowed.dayFirst, dated)) return false;
  std::memcpy(out.sizeText, sized.sizeText, sizeof out.sizeText);
  std::memcpy(out.roughText, sized.roughText, sizeof out.roughText);
  out.size = sized.size;
  out.rough = sized.rough;
  p = q;
  return true;
}

// The values that follow a name, in any order, as far as they are allowed; returns where the
// description starts.
const char* TakeLeadColumns(const char* p, const char* end, const Allowed& allowed, Columns& out) {
  bool dateAfterSize = false;
  bool sizeJustTaken = false;
  for (int i = 0; i < 6; ++i) {
    p = SkipGaps(p, end);
    if (p == end) break;
    const bool afterSize = sizeJustTaken;
    sizeJustTaken = false;
    if (allowed.size && !out.size && !out.rough && TakeSize(p, end, out)) {
      sizeJustTaken = true;
      continue;
    }
    if (!allowed.size && !out.size && !out.rough && !out.date && SizeBeforeDate(p, end, allowed, out)) {
      dateAfterSize = true;
      continue;
    }
    if ((allowed.date || dateAfterSize) && !out.date && TakeDate(p, end, allowed.dayFirst, out)) continue;
    // Six digits right after a size are a date written YYMMDD, as CD-ROM indexes write it.
    if (afterSize && allowed.date && !out.date && TakePackedDate(p, end, out)) continue;
    // A new file's mark set apart from its name: "FOO.ZIP  *  1234 ...".
    if (i == 0 && end - p > 2 && (*p == '*' || *p == '+') && Is(p[1], kGap)) {
      ++p;
      continue;
    }
    // A count right after the name is one in any list: no description starts so.
    if ((allowed.counter || i == 0) && !out.counter && TakeCounter(p, end)) {
      out.counter = true;
      continue;
    }
    if (allowed.size && !out.size && !out.rough && TakeSizePlaceholder(p, end)) continue;
    // A one-letter file type before the size ("B 12345", binary or text) is no description.
    if (i == 0 && allowed.size && !out.size && !out.rough && TakeTypeLetter(p, end)) continue;
    break;
  }
  return SkipGaps(p, end);
}

// The start of the last word before `end`.
const char* LastWord(const char* begin, const char* end) {
  const char* w = end;
  while (w > begin && !Is(w[-1], kGap)) --w;
  return w;
}

const char* TrimGapsEnd(const char* begin, const char* end) {
  while (end > begin && Is(end[-1], kGap)) --end;
  return end;
}

// The values that end a line after its description: a date (and a time), a size, either order.
// Returns the new end of the description; at least one word of it is left.
const char* TakeTrailingColumns(const char* begin, const char* end, const Allowed& allowed, Columns& out) {
  for (int i = 0; i < 4; ++i) {
    end = TrimGapsEnd(begin, end);
    const char* w = LastWord(begin, end);
    if (w == begin) break;
    const char* cut = nullptr;
    if (allowed.date && !out.date) {
      // A time (and a word AM or PM) after its date.
      const char* dateWord = w;
      if (OneOf(std::string_view(w, std::size_t(end - w)), {"am", "pm"}))
        dateWord = LastWord(begin, TrimGapsEnd(begin, w));
      const char* t = dateWord;
      if (dateWord > begin && TakeTime(t, end)) {
        const char* d = LastWord(begin, TrimGapsEnd(begin, dateWord));
        const char* de = WordEnd(d, end);
        if (d > begin && ParseDate(std::string_view(d, std::size_t(de - d)), allowed.dayFirst, out)) cut = d;
      }
      const char* we = end;
      if (cut == nullptr && ParseDate(std::string_view(w, std::size_t(we - w)), allowed.dayFirst, out))
        cut = w;
      // "... 03-15-94 Tue": the day of the week after the date.
      if (cut == nullptr && w - begin > 1 && end - w >= 3 && IsWeekday(std::string_view(w, std::size_t(end - w)))) {
        const char* d = LastWord(begin, TrimGapsEnd(begin, w));
        const char* de = WordEnd(d, end);
        if (d > begin && ParseDate(std::string_view(d, std::size_t(de - d)), allowed.dayFirst, out)) cut = d;
      }
      if (cut != nullptr) {
        // "... Tue 03-15-94": and before it.
        const char* before = TrimGapsEnd(begin, cut);
        const char* weekday = LastWord(begin, before);
        if (weekday > begin && before - weekday >= 3 && IsWeekday(std::string_view(weekday, std::size_t(before - weekday)))) cut = weekday;
        out.date = true;
        end = cut;
        continue;
      }
    }
    if (allowed.size && !out.size && !out.rough) {
      const char* s = w;
      if (OneOf(std::string_view(w, std::size_t(end - w)), {"bytes", "byte", "k", "kb", "m", "mb"}))
        s = LastWord(begin, TrimGapsEnd(begin, w));
      const char* q = s;
      Columns sized;
      if (s > begin && TakeSize(q, end, sized) && SkipGaps(q, end) == end) {
        std::memcpy(out.sizeText, sized.sizeText, sizeof out.sizeText);
        std::memcpy(out.roughText, sized.roughText, sizeof out.roughText);
        out.size = sized.size;
        out.rough = sized.rough;
        end = s;
        continue;
      }
    }
    break;
  }
  return TrimGapsEnd(begin, end);
}

// ---- Lines ----

enum class Kind {
  kBlank,
  kComment,      // ";" in the first column
  kRuler,        // one run of rule characters
  kColumnRuler,  // several runs under the columns of a heading: "======== ===== ========"
  kTitle,        // a title framed on both sides: "=== Games ===", "[ Disk tools ]"
  kArea,         // a heading that names an area: a path, "Area 12: Games"
  kHeadingRow,   // the column headings: "Filename  Size  Date  Description"
  kMarked,       // a continuation marked in the first column, or after indentation
  kIndented,     // an indented line without a marker
  kEntry,        // a line whose first word can be a file name
  kText,         // anything else: banners, notes, titles
};

struct Line {
  Kind kind = Kind::kBlank;
  int indent = 0;               // in columns, a tab reaching the next multiple of 8
  const char* begin = nullptr;  // the text after the indentation (and the marker of kMarked)
  const char* end = nullptr;    // without the trailing white space
  std::string_view name;        // kEntry: the name as written (a DOS listing's: without its extension)
  std::string_view ext;         // kEntry: the extension a DOS listing writes in a column of its own
  bool strong = false;          // kEntry: the name has an extension
  const char* rest = nullptr;   // kEntry: what follows the name
  const char* afterGap = nullptr;  // kEntry: past the gaps after `rest`, where already found; else null
  bool noHeadingWords = false;     // kEntry: the name is known to be no "Filename.Ext"
  std::string_view area;        // kTitle and kArea: the area's name
  std::string_view folder;      // kEntry: the folder of a name written with its path
  bool folderLine = false;      // kEntry: a DOS listing's line of a folder ("GAMES  <DIR>"), no file
};

// Words of column headings in the languages of the lists we meet. "Gr\x94\xe1e" is
// "Gr\u00f6\u00dfe" in code page 437, as German lists write it.
constexpr std::string_view kHeadingWords[] = {"file",
                                              "files",
                                              "filename",
                                              "filenames",
                                              "name",
                                              "names",
                                              "ext",
                                              "extension",
                                              "size",
                                              "sizes",
                                              "bytes",
                                              "byte",
                                              "length",
                                              "len",
                                              "date",
                                              "dates",
                                              "time",
                                              "uploaded",
                                              "upload",
                                              "uploader",
                                              "description",
                                              "descriptions",
                                              "desc",
                                              "descr",
                                              "dl",
                                              "dls",
                                              "downloads",
                                              "download",
                                              "count",
                                              "cnt",
                                              "area",
                                              "type",
                                              "datei",
                                              "dateiname",
                                              "dateien",
                                              "datum",
                                              "groesse",
                                              "grosse",
                                              "gr\x94\341e",
                                              "beschreibung",
                                              "bemerkung",
                                              "nom",
                                              "fichier",
                                              "taille",
                                              "octets",
                                              "bestand",
                                              "bestandsnaam",
                                              "grootte",
                                              "omschrijving",
                                              "archivo",
                                              "nombre",
                                              "fecha",
                                              "descripcion",
                                              "tama\xa4o",
                                              "descripci\xa2n",
                                              "nome",
                                              "dimensione",
                                              "descrizione",
                                              "arquivo",
                                              "tamanho",
                                              "bestandsgrootte",
                                              "kb",
                                              "k",
                                              "program",
                                              "title",
                                              "version",
                                              "ver",
                                              "comment",
                                              "comments",
                                              "contents",
                                              "uploads",
                                              "hits"};

constexpr WordSet kHeadings(kHeadingWords);

bool IsHeadingWord(std::string_view w) {
  return w.size() < 32 && kHeadings.Has(w);
}

// The small words between heading words ("Name of file", "Size in bytes").
bool IsFillerWord(std::string_view w) {
  return OneOf(w, {"of", "the", "in", "and", "or", "de", "der", "und", "the"});
}

// Every word of the line is a heading word (its letters split at the signs: "Filename.Ext",
// "#DLs"), no word holds a digit, and at least `least` heading words stand there.
bool IsHeadingRow(const char* p, const char* end, int least = 2) {
  int headings = 0;
  while (p < end) {
    const char* q = p;
    while (q < end && !Is(*q, kLetter | kDigit)) ++q;
    if (q == end) break;
    const char* r = q;
    while (r < end && Is(*r, kLetter | kDigit)) {
      if (Is(*r, kDigit)) return false;
      ++r;
    }
    std::string_view w(q, std::size_t(r - q));
    if (IsHeadingWord(w)) {
      ++headings;
    } else if (!IsFillerWord(w)) {
      return false;
    }
    p = r;
  }
  return headings >= least;
}

// The last component of a path word: "b:\games\arcade:" gives "arcade", "/pub/utils/" "utils",
// "C:\GAMES\*.*" "GAMES".
std::string_view LastComponent(std::string_view path) {
  while (!path.empty() && (path.back() == ':' || path.back() == '/' || path.back() == '\\'))
    path.remove_suffix(1);
  for (;;) {
    std::size_t cut = path.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    const bool wild = last.find_first_of("*?") != std::string_view::npos;
    if (!wild && last != "." && !last.empty()) return last;
    if (cut == std::string_view::npos) return wild ? std::string_view() : last;
    path = path.substr(0, cut);
  }
}

// A heading that names its area by a path: the path alone ("/pub/utils:", "b:\games\arcade:",
// "\UTILS\DISK"), or after a word or two that say so ("Directory of C:\GAMES", "Files in
// /pub/msdos:"). `indented` asks for the colon at its end, which a description's path lacks.
bool PathArea(const char* p, const char* end, bool indented, std::string_view& area) {
  const bool colon = end > p && end[-1] == ':';
  const char* last = LastWord(p, end);
  std::string_view path(last, std::size_t(end - last));
  const bool drive =
      path.size() >= 2 && Is(path[0], kLetter) && path[1] == ':' && path.size() > (colon ? 2u : 1u);
  if (path.find_first_of("/\\") == std::string_view::npos && !(drive && path.size() > 2)) return false;
  // The words before the path.
  int words = 0;
  for (const char* w = SkipGaps(p, end); w < last; w = SkipGaps(WordEnd(w, end), end)) {
    std::string_view word(w, std::size_t(WordEnd(w, end) - w));
    if (++words > 3 || !OneOf(word, {"directory", "dir", "path", "folder", "files", "file", "in", "of", "for",
                                     "area", "listing", "contents", "subdirectory"}))
      return false;
  }
  // DOS indents its " Directory of C:\UTILS" by a space.
  if (indented && !colon && words == 0) return false;
  std::string_view name = LastComponent(path);
  if (name.empty() || !HasLetter(name.data(), name.data() + name.size())) {
    if (!drive) return false;
    name = path.substr(0, 2);
  }
  area = name;
  return true;
}

const char* SkipFrameAndGaps(const char* p, const char* end) {
  while (p < end && (Is(*p, kFrame) || Is(*p, kGap))) ++p;
  return p;
}

const char* TrimFrameAndGaps(const char* begin, const char* end) {
  while (end > begin && (Is(end[-1], kFrame) || Is(end[-1], kGap))) --end;
  return end;
}

// A heading that names its area by a word: "Area 12: Games", "File area #3 - Utilities",
// "Directory 5", "Conference 2: Ham radio", "Disk 12: Fonts". The area is the title after the
// number, or the heading itself when it gives none.
bool KeywordArea(const char* p, const char* end, std::string_view& area) {
  const char* w = p;
  const char* we = w;
  while (we < end && Is(*we, kLetter)) ++we;
  std::string_view word(w, std::size_t(we - w));
  // "File area 3", "Files in area #3", "Files in the area 3".
  for (int i = 0; i < 3 &&
                  OneOf(word, i == 0 ? std::initializer_list<std::string_view>{"file", "files"}
                                     : std::initializer_list<std::string_view>{"in", "the"}) &&
                  we < end && Is(*we, kGap);
       ++i) {
    w = SkipGaps(we, end);
    we = w;
    while (we < end && Is(*we, kLetter)) ++we;
    word = std::string_view(w, std::size_t(we - w));
  }
  if (!OneOf(word, {"area", "filearea", "dir", "directory", "conference", "conf", "section", "library", "lib",
                    "category", "disk", "disc", "volume", "vol", "forum", "cd", "cdrom"}))
    return false;
  const char* q = SkipGaps(we, end);
  bool colon = q < end && *q == ':';
  if (q < end && *q == '#') q = SkipGaps(q + 1, end);
  const char* numberEnd = q;
  while (numberEnd < end && Is(*numberEnd, kDigit)) ++numberEnd;
  const bool number = numberEnd > q;
  if (number && numberEnd < end && !Is(*numberEnd, kGap) && *numberEnd != ':' && *numberEnd != '-' &&
      *numberEnd != '.' && *numberEnd != ')')
    return false;  // "Disk2go": no heading
  q = SkipGaps(numberEnd, end);
  while (q < end && (*q == ':' || *q == '-' || *q == '.' || *q == ')' || *q == '=' || Is(*q, kGap))) {
    colon |= *q == ':';
    ++q;
  }
  if (!number && !colon) return false;
  const char* titleEnd = TrimGapsEnd(q, end);
  // "Games (23 files)": the count is no part of the area's name.
  if (titleEnd > q && titleEnd[-1] == ')') {
    const char* open = titleEnd;
    while (open > q && open[-1] != '(') --open;
    if (open > q && HasDigit(open, titleEnd)) titleEnd = open - 1;
  }
  titleEnd = TrimFrameAndGaps(q, titleEnd);
  if (titleEnd > q && HasLetter(q, titleEnd)) {
    area = std::string_view(q, std::size_t(titleEnd - q));
  } else {
    area = std::string_view(p, std::size_t(TrimFrameAndGaps(p, numberEnd) - p));
  }
  return true;
}

// A line framed on both sides: runs of two rule characters or more ("=== Games ==="), the same
// single character ("* Games *", "| Games |"), a pair of brackets ("[ Games ]") or box-drawing
// bytes. The title is what stands between.
bool FramedTitle(const char* p, const char* end, std::string_view& title) {
  const char* lead = p;
  while (lead < end && Is(*lead, kFrame)) ++lead;
  const char* trail = end;
  while (trail > lead && Is(trail[-1], kFrame)) --trail;
  const std::size_t l = std::size_t(lead - p), t = std::size_t(end - trail);
  if (l == 0 || t == 0 || trail <= lead) return false;
  const unsigned char first = static_cast<unsigned char>(*p), last = static_cast<unsigned char>(end[-1]);
  const bool pair = (first == '[' && last == ']') || (first == '(' && last == ')') ||
                    (first == '{' && last == '}') || (first == '<' && last == '>');
  const bool framed = (l >= 2 && t >= 2) || first == last || pair || (first >= 0xB0 && last >= 0xB0);
  if (!framed) return false;
  const char* b = SkipFrameAndGaps(lead, trail);
  const char* e = TrimFrameAndGaps(b, trail);
  if (e <= b || !HasLetter(b, e)) return false;
  title = std::string_view(b, std::size_t(e - b));
  return true;
}

// A few words of letters ending with a colon.
bool ColonTitle(const char* p, const char* end, std::string_view& title) {
  const char* e = end - 1;
  while (e > p && Is(e[-1], kGap)) --e;
  int words = 0;
  for (const char* w = p; w < e; w = SkipGaps(WordEnd(w, e), e)) ++words;
  if (words == 0 || words > 4 || HasDigit(p, e) || !HasLetter(p, e)) return false;
  title = std::string_view(p, std::size_t(e - p));
  return true;
}

// All rule characters: one run, or several under the columns of a heading.
Kind RulerKind(const char* p, const char* end) {
  int runs = 0, longRuns = 0;
  while (p < end) {
    if (!Is(*p, kRule)) return Kind::kText;
    const char* q = p;
    while (q < end && Is(*q, kRule)) ++q;
    ++runs;
    if (q - p >= 2) ++longRuns;
    p = SkipGaps(q, end);
  }
  return runs >= 2 && longRuns == runs ? Kind::kColumnRuler : Kind::kRuler;
}

bool IsSummary(const char* p, const char* end) {
  // "12 files, 123,456 bytes", "Total: 3 files": counted lines under an area.
  bool files = false, bytes = false;
  for (const char* w = SkipGaps(p, end); w < end; w = SkipGaps(WordEnd(w, end), end)) {
    const char* we = w;
    while (we < end && Is(*we, kLetter)) ++we;
    std::string_view word(w, std::size_t(we - w));
    files |= OneOf(word, {"files", "file", "total", "totals", "dateien", "dir", "dirs", "free"});
    bytes |= OneOf(word, {"bytes", "byte", "kb", "mb"});
  }
  return files && bytes;
}

int IndentOf(const char* line, const char* end, const char** text) {
  int columns = 0;
  const char* p = line;
  while (p < end && *p == '\f') ++p;  // a page break before a line is no indentation
  for (; p < end && Is(*p, kGap); ++p) columns = *p == '\t' ? (columns / kTab + 1) * kTab : columns + 1;
  *text = p;
  return columns;
}

// The size column of a DOS directory listing: a size (grouped or not) or the mark of a folder.
bool DosSizeWord(const char* p, const char* end, bool* folder) {
  const char* e = WordEnd(p, end);
  std::string_view w(p, std::size_t(e - p));
  *folder = OneOf(w, {"<dir>", "<sub-dir>"});
  if (*folder) return true;
  Columns columns;
  return TakeSize(p, end, columns) && columns.size;
}

// A name as DOS's directory listing writes it, padded to 8 with its extension in a column of its
// own ("PKZ204G  EXE   202574 02-01-93  6:34p"): the extension starts the tenth column after the
// name's start and a size (or "<DIR>") follows it. A folder's line is marked so that it gives
// nothing.
void DosName(const char* p, const char* end, Line& out) {
  if (end - p < 10 || !Is(p[8], kGap)) return;
  const char* ext = p + 9;
  if (Is(*ext, kGap)) return;
  const char* extEnd = WordEnd(ext, end);
  for (const char* q = out.rest; q < ext; ++q)
    if (!Is(*q, kGap)) return;
  std::string_view e(ext, std::size_t(extEnd - ext));
  bool folder = false;
  for (char c : e)
    if (c == '.' || !Is(c, kNameChar)) return;
  if (e.size() > 3) return;
  const char* size = SkipGaps(extEnd, end);
  if (size == end || !DosSizeWord(size, end, &folder)) return;
  out.ext = e;
  out.strong = true;
  out.rest = extEnd;
  out.afterGap = nullptr;
  if (folder) out.folderLine = true;
}

// Whether the first word is a name: quoted ("My long name.zip") or up to the first gap.
bool TakeName(const char* p, const char* end, Line& out) {
  if (*p == '"') {
    const char* q = static_cast<const char*>(std::memchr(p + 1, '"', std::size_t(end - p - 1)));
    if (q == nullptr || q == p + 1) return false;
    std::string_view name(p + 1, std::size_t(q - p - 1));
    if (!HasLetter(name.data(), name.data() + name.size())) return false;
    out.name = name;
    const std::size_t dot = name.rfind('.');
    out.strong =
        dot != std::string_view::npos && dot > 0 && dot + 1 < name.size() && name.size() - dot - 1 <= 4;
    out.rest = q + 1;
    out.afterGap = nullptr;
    out.noHeadingWords = false;
    return true;
  }
  // One pass finds the end of the word and, for the usual word made only of a name's bytes, all
  // that BbsIsFileName asks.
  const char* wordEnd = p;
  unsigned every = ~0u, seen = 0;
  const char* lastDot = nullptr;
  for (; wordEnd < end; ++wordEnd) {
    const unsigned classes = kClasses[static_cast<unsigned char>(*wordEnd)];
    if ((classes & kGap) != 0) break;
    every &= classes;
    seen |= classes;
    if (*wordEnd == '.') lastDot = wordEnd;
  }
  std::string_view word(p, std::size_t(wordEnd - p));
  // Heading words hold only letters and dots, and are short.
  out.noHeadingWords = (every & kLetterOrDot) == 0 || word.size() > 16;
  if ((every & kNameOrDot) != 0 && *p != '.') {
    if ((seen & kLetter) == 0) {
      out.strong = false;
      return false;
    }
    const std::size_t dot = lastDot != nullptr ? std::size_t(lastDot - p) : std::string_view::npos;
    out.strong = dot != std::string_view::npos && dot + 1 < word.size() && word.size() - dot - 1 <= 4 &&
                 word[dot - 1] != '.';
  } else {
    out.noHeadingWords = false;  // the name is cut out of the word below: asked of it as it is
    if (word.size() > 1 && word.back() == ':') word.remove_suffix(1);  // "PKZ204G.EXE: PKZip 2.04g"
    // A mark of a new or changed file after the name: "ARJ241A.EXE*", "LHA213.EXE+".
    if (word.size() > 1 && (word.back() == '*' || word.back() == '+')) {
      bool extension = false;
      if (BbsIsFileName(word.substr(0, word.size() - 1), &extension) && extension) word.remove_suffix(1);
    }
    // A slash is no name character: a word that is a name holds none, so only a word that is not
    // is looked through for the last slash or backslash.
    if (!BbsIsFileName(word, &out.strong)) {
      std::size_t afterSlash = word.size();
      while (afterSlash > 0 && word[afterSlash - 1] != '/' && word[afterSlash - 1] != '\\') --afterSlash;
      if (afterSlash == 0) return false;
      // A path before the name ("\GAMES\ARCADE\PACMAN.ZIP", "/pub/utils/list.zip"), as lists of
      // a whole disc write one: the name is its last component, the folder before it the area.
      const std::string_view name = word.substr(afterSlash);
      if (!BbsIsFileName(name, &out.strong) || !out.strong) return false;
      out.folder = LastComponent(word.substr(0, afterSlash - 1));
      word = name;
    }
  }
  out.name = word;
  out.rest = wordEnd;
  out.afterGap = nullptr;
  if (!out.strong && word.size() <= 8 && word.size() == std::size_t(wordEnd - p)) DosName(p, end, out);
  if (out.ext.empty()) {
    const char* after = SkipGaps(wordEnd, end);
    out.afterGap = after;
    out.folderLine = after < end && *after == '<' &&
                     OneOf(std::string_view(after, std::size_t(WordEnd(after, end) - after)), {"<dir>", "<sub-dir>"});
  }
  return true;
}

bool NameIsHeadingWords(std::string_view name) {
  // "Filename.Ext", "Name.Ext": headings that look like a name with an extension. Nearly every
  // name holds a sign or a digit, or is longer than a heading, and is no heading at once.
  if (name.size() > 16) return false;
  for (char c : name)
    if (c != '.' && !Is(c, kLetter)) return false;
  const std::size_t dot = name.find('.');
  return dot != std::string_view::npos && IsHeadingWord(name.substr(0, dot)) &&
         IsHeadingWord(name.substr(dot + 1));
}

// A number or a new-file mark in front of a name with an extension ("12. FOO.ZIP", "* FOO.ZIP"),
// as numbered lists and lists of new uploads write them: the name is the entry's.
bool NumberedEntry(const char* p, const char* end, Line& c) {
  if (!Is(*p, kDigit) && *p != '*' && *p != '#') return false;
  const char* markEnd = WordEnd(p, end);
  const char* q = *p == '#' ? p + 1 : p;
  while (q < markEnd && Is(*q, kDigit)) ++q;
  if (q < markEnd && (*q == '.' || *q == ')') && q + 1 == markEnd) ++q;
  const char* next = SkipGaps(markEnd, end);
  if (!(q == markEnd || (markEnd == p + 1 && *p == '*')) || next == end || next == markEnd) return false;
  Line named = c;
  if (!(Is(*next, kNameChar) || *next == '"') || !TakeName(next, end, named) || !named.strong) return false;
  c = named;
  c.kind = Kind::kEntry;
  return true;
}

// A numbered title: "[1] Utilities", "(2) Games", "3. Fonts", "4) Disk tools", "#5 Ham radio".
// Like a framed title it names an area where a list has several of them with entries under them.
bool NumberedTitle(const char* p, const char* end, std::string_view& title) {
  const char* q = p;
  const char open = *q;
  if (open == '[' || open == '(' || open == '#') ++q;
  const char* digits = q;
  while (q < end && Is(*q, kDigit)) ++q;
  if (q == digits || q - digits > 3 || q == end) return false;
  if (open == '[' || open == '(') {
    if (*q != (open == '[' ? ']' : ')')) return false;
    ++q;
  } else if (open != '#') {
    if (*q != '.' && *q != ')') return false;
    ++q;
  }
  if (q == end || !Is(*q, kGap)) return false;
  const char* b = SkipGaps(q, end);
  const char* e = end;
  // "Games (23 files)": the count is no part of the area's name.
  if (e > b && e[-1] == ')') {
    const char* o = e;
    while (o > b && o[-1] != '(') --o;
    if (o > b && HasDigit(o, e)) e = TrimGapsEnd(b, o - 1);
  }
  e = TrimFrameAndGaps(b, e);
  if (e <= b || !Is(*b, kLetter)) return false;
  int words = 0;
  for (const char* w = b; w < e; w = SkipGaps(WordEnd(w, e), e)) {
    bool extension = false;
    const char* we = WordEnd(w, e);
    if (++words > 6 || (BbsIsFileName(std::string_view(w, std::size_t(we - w)), &extension) && extension))
      return false;
  }
  if (IsSummary(b, e)) return false;
  title = std::string_view(b, std::size_t(e - b));
  return true;
}

Line Classify(const char* line, std::size_t length, int entryIndent) {
  Line c;
  const char* end = TrimEnd(line, line + length);
  c.indent = IndentOf(line, end, &c.begin);
  c.end = end;
  const char* p = c.begin;
  if (p == end) return c;
  const Kind ruler = RulerKind(p, end);
  if (ruler != Kind::kText) {
    c.kind = ruler;
    return c;
  }
  if (c.indent > entryIndent) {
    // Numbers aligned to the right indent the lines of a numbered list by a column or two.
    if (c.indent <= kNumberIndent && NumberedEntry(p, end, c)) return c;
    std::string_view title;
    if (FramedTitle(p, end, title)) {
      c.kind = PathArea(title.data(), title.data() + title.size(), false, c.area) ||
                       KeywordArea(title.data(), title.data() + title.size(), c.area)
                   ? Kind::kArea
                   : Kind::kTitle;
      if (c.kind == Kind::kTitle) c.area = title;
      return c;
    }
    // A centred "Area 12: Games" is a heading too; without its number it could be a description.
    if (PathArea(p, end, true, c.area) || (KeywordArea(p, end, c.area) && HasDigit(p, end))) {
      c.kind = Kind::kArea;
    } else if (IsHeadingRow(p, end, 3) || IsSummary(p, end)) {
      // Indented, two heading words could be a description ("File size halved"): three are not.
      c.kind = Kind::kHeadingRow;
    } else if (Is(*p, kMarker)) {
      c.kind = Kind::kMarked;
      c.begin = SkipGaps(p + 1, end);
    } else {
      c.kind = Kind::kIndented;
    }
    return c;
  }
  if (*p == ';') {
    c.kind = Kind::kComment;
    return c;
  }
  if ((Is(*p, kNameChar) || *p == '"' || *p == '/' || *p == '\\') && TakeName(p, end, c) && c.folderLine) {
    c.kind = Kind::kComment;  // a folder in a DOS listing: no file of the area
    return c;
  }
  if (!c.name.empty() && c.strong && (c.noHeadingWords || !NameIsHeadingWords(c.name))) {
    c.kind = Kind::kEntry;
    return c;
  }
  if (NumberedEntry(p, end, c)) return c;
  std::string_view title;
  if (NumberedTitle(p, end, c.area)) {
    c.kind = Kind::kTitle;
    return c;
  }
  if (FramedTitle(p, end, title)) {
    const char* b = title.data();
    const char* e = b + title.size();
    if (PathArea(b, e, false, c.area) || KeywordArea(b, e, c.area)) {
      c.kind = Kind::kArea;
    } else {
      c.kind = Kind::kTitle;
      c.area = title;
    }
    return c;
  }
  if ((*p == '|' || *p == '+' || static_cast<unsigned char>(*p) == 0xB3) && p + 1 < end) {
    c.kind = Kind::kMarked;
    c.begin = SkipGaps(p + 1, end);
    return c;
  }
  if (PathArea(p, end, false, c.area) || KeywordArea(p, end, c.area)) {
    c.kind = Kind::kArea;
    return c;
  }
  if (IsHeadingRow(p, end) || IsSummary(p, end)) {
    c.kind = Kind::kHeadingRow;
    return c;
  }
  if (end[-1] == ':' && ColonTitle(p, end, c.area)) {
    // "Games:", "Windows utilities:": a title of its own, as a framed one is.
    c.kind = Kind::kTitle;
    return c;
  }
  c.kind = !c.name.empty() ? Kind::kEntry : Kind::kText;
  return c;
}

// A line that may name the area of the entries under it when a ruler follows: it holds a
// letter, does not start with a digit and is no count of files.
bool TitleCandidate(const Line& c, std::string_view& title) {
  const char* b = SkipFrameAndGaps(c.begin, c.end);
  const char* e = TrimFrameAndGaps(b, c.end);
  while (e > b && (e[-1] == ':' || e[-1] == '.')) --e;
  if (e <= b || Is(*b, kDigit) || !HasLetter(b, e) || IsSummary(b, e)) return false;
  title = std::string_view(b, std::size_t(e - b));
  return true;
}

// The column of `at` in its line, tabs reaching the next multiple of 8.
int ColumnOf(const char* line, const char* at) {
  // Without a tab before it, the column is the offset.
  if (std::memchr(line, '\t', std::size_t(at - line)) == nullptr) return int(at - line);
  int column = 0;
  for (const char* p = line; p < at; ++p) column = *p == '\t' ? (column / kTab + 1) * kTab : column + 1;
  return column;
}

// ---- The second reading ----

void SetArea(BbsState& state, std::string_view name) {
  // Cut at the field's width, without the spaces the cut may leave at its end.
  std::size_t n = name.size() < kDirectoryField ? name.size() : kDirectoryField;
  while (n > 0 && Is(name[n - 1], kGap)) --n;
  std::memcpy(state.area, name.data(), n);
  state.area[n] = '\0';
}

void SetTitle(BbsState& state, std::string_view title) {
  std::size_t n = title.size() < kDirectoryField ? title.size() : kDirectoryField;
  std::memcpy(state.title, title.data(), n);
  state.title[n] = '\0';
  state.titlePending = true;
}

void MaybeTitle(BbsState& state, const Line& c) {
  std::string_view title;
  if (TitleCandidate(c, title)) SetTitle(state, title);
}

const BbsEntry* Close(BbsState& state) {
  if (!state.held) return nullptr;
  state.held = false;
  BbsEntry& done = state.entries[state.current];
  while (done.descriptLength > 0 && Is(done.descript[done.descriptLength - 1], kGap)) --done.descriptLength;
  // What a board writes for a file that was given no description is none (each of those is 6 to
  // 26 characters long and starts with one of a few characters).
  const char first = done.descriptLength >= 6 && done.descriptLength <= 26 ? Lower(done.descript[0]) : '\0';
  if ((first == '[' || first == '(' || first == '<' || first == 'n' || first == '-') && OneOf(std::string_view(done.descript, done.descriptLength),
            {"[no description]", "(no description)", "<no description>", "no description", "[none]",
             "(none)", "no description available", "[no description available]", "- no description -"}))
    done.descriptLength = 0;
  done.descript[done.descriptLength] = '\0';
  state.current ^= 1;
  return &done;
}

void Append(BbsEntry& entry, const char* p, const char* end) {
  // The box a description draws around its text ("\xb3 Foo Tool 1.0 \xb3") and its rulers are
  // no part of it.
  while (p < end && (static_cast<unsigned char>(*p) >= 0xB0 && static_cast<unsigned char>(*p) <= 0xDF))
    p = SkipGaps(p + 1, end);
  while (end > p &&
         (static_cast<unsigned char>(end[-1]) >= 0xB0 && static_cast<unsigned char>(end[-1]) <= 0xDF))
    end = TrimGapsEnd(p, end - 1);
  if (p >= end || RulerKind(p, end) != Kind::kText) return;
  std::size_t length = entry.descriptLength;
  if (length > 0 && length + 1 < kBbsDescriptCapacity) entry.descript[length++] = ' ';
  const std::size_t room = kBbsDescriptCapacity - 1 - length;
  const std::size_t n = std::size_t(end - p) < room ? std::size_t(end - p) : room;
  std::memcpy(entry.descript + length, p, n);
  entry.descriptLength = length + n;
  entry.descript[entry.descriptLength] = '\0';
}

void StoreColumns(BbsEntry& entry, const Columns& columns) {
  if (columns.size && entry.size[0] == '\0') std::memcpy(entry.size, columns.sizeText, sizeof entry.size);
  if (columns.date && entry.date[0] == '\0') std::memcpy(entry.date, columns.dateText, sizeof entry.date);
  if (columns.rough && entry.roughSize[0] == '\0')
    std::memcpy(entry.roughSize, columns.roughText, sizeof entry.roughSize);
}

Allowed LeadAllowed(const BbsLayout& layout) {
  return {layout.sizeColumn, layout.dateColumn, layout.counterColumn, layout.dayFirst};
}

// The entry of an entry line, by the list's layout. False when the line is no entry after all: a
// name without an extension needs what the list's entries carry (a size or date where the list
// has them, else a description set apart from it as the list's are).
bool ReadEntry(BbsState& state, const Line& c, const char* line) {
  const BbsLayout& layout = state.layout;
  Columns columns;
  const char* rest = c.afterGap != nullptr ? c.afterGap : SkipGaps(c.rest, c.end);
  const char* descript = TakeLeadColumns(rest, c.end, LeadAllowed(layout), columns);
  const char* descriptEnd = c.end;
  if ((layout.trailingDate || layout.trailingSize) && descript < descriptEnd) {
    const Allowed trailing = {layout.trailingSize, layout.trailingDate, false, layout.dayFirst};
    descriptEnd = TakeTrailingColumns(descript, descriptEnd, trailing, columns);
  }
  // A dash or colon set between the columns and the description separates them: "- A tool".
  if (descript + 1 < descriptEnd && (*descript == '-' || *descript == ':') && Is(descript[1], kGap))
    descript = SkipGaps(descript + 1, descriptEnd);
  if (c.strong && !columns.size && !columns.date && !columns.rough && rest < c.end) {
    // A name and a text right after it, nearer than the list's columns stand: a banner or a note
    // ("FILES.BBS created by ..."), where the list's entries carry columns or line up.
    const bool gapped = rest - c.rest >= 2 || (rest > c.rest && *c.rest == '\t');
    const int column = ColumnOf(line, rest);
    const bool columnsListed =
        layout.sizeColumn || layout.dateColumn || layout.trailingSize || layout.trailingDate;
    if (!gapped && (columnsListed ? column <= int(kNameField)
                                  : layout.descriptColumn >= 0 && column < layout.descriptColumn - 1))
      return false;
  }
  if (!c.strong) {
    if (IsHeadingWord(c.name) || OneOf(c.name, {"total", "totals", "summe", "gesamt"})) return false;
    const bool columnsListed =
        layout.sizeColumn || layout.dateColumn || layout.trailingSize || layout.trailingDate;
    const bool gapped = rest - c.rest >= 2 || (rest > c.rest && *c.rest == '\t');
    const int column = ColumnOf(line, rest);
    if (columnsListed && (columns.size || columns.date || columns.rough)) {
      // It carries the list's columns: an entry.
    } else if (columnsListed) {
      // A file the list gives no size or date: its description stands set apart, no nearer to
      // its name than the columns of the others stand.
      // Where the columns' start varies (sizes aligned to the right), past a padded DOS name.
      const int least = layout.descriptColumn >= 0 ? layout.descriptColumn - 1 : int(kNameField) + 1;
      if (rest == c.end || !gapped || column < least) return false;
    } else {
      if (rest == c.end || !gapped) return false;
      if (layout.descriptColumn >= 0 &&
          (column < layout.descriptColumn - 1 || column > layout.descriptColumn + 1))
        return false;
    }
  }
  BbsEntry& entry = state.entries[state.current];
  entry.nameLength = std::size_t(CopyCut(c.name, entry.name, int(sizeof entry.name)));
  if (!c.ext.empty()) {
    // "PKZ204G  EXE": the name and its extension joined by the dot DOS leaves out.
    entry.name[entry.nameLength++] = '.';
    std::memcpy(entry.name + entry.nameLength, c.ext.data(), c.ext.size());
    entry.nameLength += c.ext.size();
    entry.name[entry.nameLength] = '\0';
  }
  entry.size[0] = entry.date[0] = entry.roughSize[0] = '\0';
  StoreColumns(entry, columns);
  if (!c.folder.empty()) {
    std::size_t n = c.folder.size() < kDirectoryField ? c.folder.size() : kDirectoryField;
    std::memcpy(entry.directory, c.folder.data(), n);
    entry.directory[n] = '\0';
  } else {
    std::memcpy(entry.directory, state.area[0] != '\0' ? state.area : state.directory,
                sizeof entry.directory);
  }
  entry.descriptLength = 0;
  entry.descript[0] = '\0';
  Append(entry, descript, descriptEnd);
  state.held = true;
  state.nameOnly = !columns.size && !columns.date && !columns.rough && entry.descriptLength == 0;
  state.weakLine = !c.strong && !columns.size && !columns.date && !columns.rough;
  return true;
}

// A continuation carries the held description on. After an entry line that held only its name,
// the columns may stand at the start of the first one.
void CarryOn(BbsState& state, const Line& c) {
  BbsEntry& entry = state.entries[state.current];
  const char* p = SkipGaps(c.begin, c.end);
  if (state.nameOnly) {
    state.nameOnly = false;
    Columns columns;
    p = TakeLeadColumns(p, c.end, LeadAllowed(state.layout), columns);
    StoreColumns(entry, columns);
  }
  Append(entry, p, c.end);
}

// ---- The survey ----

void CountEntry(BbsSurvey& survey, const Line& c, const char* line) {
  BbsShapeCounts& shape = survey.shapes[c.indent < 8 ? c.indent : 8];
  ++shape.entries;
  Columns columns;
  const Allowed any = {true, true, true, survey.dayFirstDates > 0 && survey.monthFirstDates == 0};
  const char* rest = c.afterGap != nullptr ? c.afterGap : SkipGaps(c.rest, c.end);
  const char* descript = TakeLeadColumns(rest, c.end, any, columns);
  if (columns.size || columns.rough) ++shape.leadSize;
  if (columns.date) ++shape.leadDate;
  if (columns.counter) ++shape.counter;
  if (columns.dayFirstSeen) ++survey.dayFirstDates;
  if (columns.monthFirstSeen) ++survey.monthFirstDates;
  if (rest - c.rest >= 2 || (rest > c.rest && *c.rest == '\t')) {
    ++shape.gapped;
    const int column = ColumnOf(line, rest);
    ++shape.columns[column < 80 ? column : 80];
  }
  // Where both stand after the name, none can stand at the end as well.
  if (descript < c.end && !((columns.size || columns.rough) && columns.date)) {
    Columns trailing;
    const Allowed trailingAny = {!columns.size && !columns.rough, !columns.date, false, any.dayFirst};
    TakeTrailingColumns(descript, c.end, trailingAny, trailing);
    if (trailing.size || trailing.rough) ++shape.trailSize;
    if (trailing.date) ++shape.trailDate;
  }
  survey.loneShape = rest == c.end ? (c.indent < 8 ? c.indent : 8) : -1;
}

constexpr int kSurveyIndent = 7;

void ForEachLine(std::string_view text, void* context, void (*each)(void*, const char*, std::size_t)) {
  // As the listing's stream reads: carriage returns dropped, at most kBbsLineLimit characters of
  // a line (its line feed among them), the rest of a longer line dropped.
  char line[kBbsLineLimit + 1];
  std::size_t at = 0;
  while (at < text.size()) {
    const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
    const std::size_t stop =
        feed ? std::size_t(static_cast<const char*>(feed) - text.data()) + 1 : text.size();
    std::size_t n = 0;
    for (std::size_t i = at; i < stop && n < kBbsLineLimit; ++i)
      if (text[i] != '\r') line[n++] = text[i];
    each(context, line, n);
    at = stop;
  }
}

}  // namespace

void BbsSurveyLine(BbsSurvey& survey, const char* line, std::size_t length) {
  if (!survey.started) {
    survey.started = true;
    survey.loneShape = -1;
  }
  const Line c = Classify(line, length, kSurveyIndent);
  if (survey.loneShape >= 0) {
    // The columns of an entry whose description starts on the next line.
    const int shape = survey.loneShape;
    survey.loneShape = -1;
    if (c.begin < c.end && c.indent > shape &&
        (c.kind == Kind::kIndented || c.kind == Kind::kMarked || c.kind == Kind::kText ||
         c.kind == Kind::kEntry)) {
      Columns columns;
      TakeLeadColumns(c.begin, c.end, {true, true, false, false}, columns);
      if (columns.size || columns.rough) ++survey.shapes[shape].leadSize;
      if (columns.date) ++survey.shapes[shape].leadDate;
    }
  }
  const bool pending = survey.titlePending;
  const bool held = survey.held;
  survey.titlePending = false;
  survey.held = false;
  std::string_view title;
  switch (c.kind) {
    case Kind::kRuler:
      if (pending) {
        survey.inTitledArea = true;
        survey.titledAreaCounted = false;
      }
      break;
    case Kind::kTitle:
      survey.inTitledArea = true;
      survey.titledAreaCounted = false;
      break;
    case Kind::kArea:
      survey.inTitledArea = false;
      break;
    case Kind::kEntry:
    case Kind::kText:
      if (c.kind == Kind::kEntry && c.strong) {
        CountEntry(survey, c, line);
        survey.held = true;
        if (survey.inTitledArea && !survey.titledAreaCounted) {
          ++survey.titledAreas;
          survey.titledAreaCounted = true;
        }
      } else if (held && c.indent > 0) {
        survey.held = true;  // indented a little: the description goes on
      } else {
        survey.titlePending = TitleCandidate(c, title);
      }
      break;
    case Kind::kMarked:
    case Kind::kIndented:
      survey.held = held;
      if (!held && c.kind == Kind::kIndented) survey.titlePending = TitleCandidate(c, title);
      break;
    default:
      break;
  }
}

BbsLayout BbsDecide(const BbsSurvey& survey) {
  BbsLayout layout;
  // Entries indented alike (a list that starts every line with a space) when clearly most are.
  int indent = 0;
  for (int i = 1; i <= kSurveyIndent; ++i)
    if (survey.shapes[i].entries > survey.shapes[indent].entries) indent = i;
  if (indent > 0 &&
      (survey.shapes[indent].entries <= 2 * survey.shapes[0].entries || survey.shapes[indent].entries < 3))
    indent = 0;
  BbsShapeCounts all{};
  for (int i = 0; i <= indent; ++i) {
    const BbsShapeCounts& s = survey.shapes[i];
    all.entries += s.entries;
    all.leadSize += s.leadSize;
    all.leadDate += s.leadDate;
    all.trailSize += s.trailSize;
    all.trailDate += s.trailDate;
    all.counter += s.counter;
    all.gapped += s.gapped;
    for (int k = 0; k <= 80; ++k) all.columns[k] += s.columns[k];
  }
  layout.entryIndent = indent;
  // Half the entries or more carry it in that place: then it is a column of the list.
  const unsigned n = all.entries;
  layout.sizeColumn = n > 0 && 2 * all.leadSize >= n;
  layout.dateColumn = n > 0 && 2 * all.leadDate >= n;
  layout.trailingSize = !layout.sizeColumn && n > 0 && 2 * all.trailSize >= n;
  layout.trailingDate = !layout.dateColumn && n > 0 && 2 * all.trailDate >= n;
  layout.counterColumn = n > 0 && 2 * all.counter >= n;
  layout.dayFirst = survey.dayFirstDates > 0 && survey.monthFirstDates == 0;
  layout.titlesNameAreas = survey.titledAreas >= 2;
  int mode = 0;
  for (int k = 1; k < 80; ++k)
    if (all.columns[k] > all.columns[mode]) mode = k;
  if (all.columns[mode] > 0 && 2 * all.columns[mode] > all.gapped && 2 * all.gapped > n)
    layout.descriptColumn = mode;
  return layout;
}

void BbsListingFolder(const char* path, const char* currentFolder, char* out) {
  namespace fs = std::filesystem;
  // An absolute path replaces the current folder; a relative one is read inside it.
  fs::path full = fs::path(currentFolder) / fs::path(path);
  std::string name = full.lexically_normal().parent_path().filename().string();
  SystemNameToCp437(name, out, kDirectoryField);
}

bool BbsIsFileName(std::string_view word, bool* withExtension) {
  if (withExtension) *withExtension = false;
  if (word.empty() || word[0] == '.') return false;
  // One pass: every byte a name's, a letter among them, and where the last dot stands.
  unsigned seen = 0;
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const unsigned classes = kClasses[static_cast<unsigned char>(word[i])];
    if ((classes & kNameOrDot) == 0) return false;
    seen |= classes;
    if (word[i] == '.') dot = i;
  }
  if ((seen & kLetter) == 0) return false;
  if (withExtension)
    *withExtension = dot != std::string_view::npos && dot + 1 < word.size() && word.size() - dot - 1 <= 4 &&
                     word[dot - 1] != '.';
  return true;
}

const BbsEntry* BbsStep(BbsState& state, const char* line, std::size_t length) {
  const Line c = Classify(line, length, state.layout.entryIndent);
  // A title waits for the line after it: a ruler there makes it the name of the area.
  if (state.titlePending) {
    state.titlePending = false;
    if (c.kind == Kind::kRuler && state.layout.titlesNameAreas) SetArea(state, state.title);
  }
  const BbsEntry* done = nullptr;
  if (state.held && state.weakLine && (c.kind == Kind::kRuler || c.kind == Kind::kColumnRuler)) {
    // A line of words without a file name's extension, straight over a ruler, is the list's
    // column headings or a title in a language whose words we do not know: no entry.
    state.held = false;
    return nullptr;
  }
  if (state.held) state.weakLine = state.weakLine && c.kind != Kind::kMarked && c.kind != Kind::kIndented;
  if (state.held && c.indent > state.layout.entryIndent) {
    // Inside an entry's description, a ruler or a box of its own is left out, and the text in a
    // box is text: the lines after them still carry it on.
    if (c.kind == Kind::kRuler) return nullptr;
    if (c.kind == Kind::kTitle) {
      CarryOn(state, c);
      return nullptr;
    }
  }
  switch (c.kind) {
    case Kind::kMarked:
    case Kind::kIndented:
      if (state.held) {
        CarryOn(state, c);
      } else if (c.kind == Kind::kIndented) {
        MaybeTitle(state, c);  // a centred title, with no entry right above it
      }
      return nullptr;
    case Kind::kEntry:
      done = Close(state);
      if (!ReadEntry(state, c, line)) MaybeTitle(state, c);
      return done;
    case Kind::kArea:
      done = Close(state);
      SetArea(state, c.area);
      return done;
    case Kind::kTitle:
      done = Close(state);
      if (state.layout.titlesNameAreas) SetArea(state, c.area);
      return done;
    case Kind::kText:
      done = Close(state);
      MaybeTitle(state, c);
      return done;
    default:
      return Close(state);
  }
}

const BbsEntry* BbsEnd(BbsState& state) {
  state.titlePending = false;
  return Close(state);
}

void BbsFormatEntry(const BbsEntry& entry, char* record) {
  // The name: whole when it fits; a longer one keeps its extension after as much of the rest as
  // leaves room ("thisisalongname.zip" gives "thisisal.zip"), or its first 12 characters.
  std::string_view whole(entry.name, entry.nameLength);
  char name[kNameField + 1];
  std::size_t nameLength = 0;
  const bool fits = whole.size() <= kNameField;
  const std::string_view roughSize = Measured(entry.roughSize, sizeof entry.roughSize);
  if (fits && roughSize.empty()) {
    // Nearly every entry: the name and the description go in as they are held.
    std::size_t n = entry.descriptLength < kDescriptField ? entry.descriptLength : kDescriptField;
    while (n > 0 && entry.descript[n - 1] == ' ') --n;
    const std::string_view values[8] = {{},
                                        Measured(entry.directory, sizeof entry.directory),
                                        whole,
                                        {},
                                        Measured(entry.size, sizeof entry.size),
                                        {},
                                        Measured(entry.date, sizeof entry.date),
                                        {entry.descript, n}};
    FormatRecordValues(record, values);
    return;
  }
  if (fits) {
    nameLength = std::size_t(CopyCut(whole, name, int(sizeof name)));
  } else {
    const std::size_t dot = whole.rfind('.');
    const std::size_t extension = dot == std::string_view::npos ? 0 : whole.size() - dot - 1;
    if (dot != std::string_view::npos && dot > 0 && extension >= 1 && extension + 2 <= kNameField) {
      std::size_t stem = kNameField - 1 - extension;
      if (stem > dot) stem = dot;
      while (stem > 1 && (whole[stem - 1] == ' ' || whole[stem - 1] == '.')) --stem;
      std::memcpy(name, whole.data(), stem);
      name[stem] = '.';
      std::memcpy(name + stem + 1, whole.data() + dot + 1, extension);
      nameLength = stem + 1 + extension;
      name[nameLength] = '\0';
    } else {
      nameLength = std::size_t(CopyCut(whole, name, int(sizeof name)));
    }
  }
  // The description: the whole name when it did not fit, a rounded size, then the text.
  char descript[kDescriptField + 1];
  std::size_t length = 0;
  auto add = [&](std::string_view part) {
    if (part.empty() || length >= kDescriptField) return;
    if (length > 0) descript[length++] = ' ';
    const std::size_t n = part.size() < kDescriptField - length ? part.size() : kDescriptField - length;
    std::memcpy(descript + length, part.data(), n);
    length += n;
  };
  if (!fits) add(whole);
  add(roughSize);
  add(std::string_view(entry.descript, entry.descriptLength));
  while (length > 0 && descript[length - 1] == ' ') --length;
  descript[length] = '\0';
  const std::string_view values[8] = {{},
                                      Measured(entry.directory, sizeof entry.directory),
                                      {name, nameLength},
                                      {},
                                      Measured(entry.size, sizeof entry.size),
                                      {},
                                      Measured(entry.date, sizeof entry.date),
                                      {descript, length}};
  FormatRecordValues(record, values);
}

bool BbsTakeLine(BbsState& state, const char* line, std::size_t length, char* record) {
  const BbsEntry* done = BbsStep(state, line, length);
  if (done == nullptr) return false;
  BbsFormatEntry(*done, record);
  return true;
}

bool BbsFinish(BbsState& state, char* record) {
  const BbsEntry* done = BbsEnd(state);
  if (done == nullptr) return false;
  BbsFormatEntry(*done, record);
  return true;
}

void BbsForEachEntry(std::string_view text, void* context,
                     void (*each)(void* context, std::string_view name, std::string_view description)) {
  BbsSurvey survey{};
  ForEachLine(text, &survey, [](void* s, const char* line, std::size_t n) {
    BbsSurveyLine(*static_cast<BbsSurvey*>(s), line, n);
  });
  // The state holds two entries of a few kilobytes: on the heap, not on a caller's stack.
  auto state = std::make_unique<BbsState>();
  state->layout = BbsDecide(survey);
  struct Reading {
    BbsState* state;
    void* context;
    void (*each)(void*, std::string_view, std::string_view);
  } reading{state.get(), context, each};
  auto deliver = [](const Reading& r, const BbsEntry* e) {
    if (e != nullptr) r.each(r.context, {e->name, e->nameLength}, {e->descript, e->descriptLength});
  };
  ForEachLine(text, &reading, [](void* r, const char* line, std::size_t n) {
    const Reading& of = *static_cast<Reading*>(r);
    const BbsEntry* e = BbsStep(*of.state, line, n);
    if (e != nullptr) of.each(of.context, {e->name, e->nameLength}, {e->descript, e->descriptLength});
  });
  deliver(reading, BbsEnd(*state));
}
