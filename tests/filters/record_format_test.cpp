// The record format every filter shares, and its cut at the host's buffer.
#include "filters/common/filter_record.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

TEST(RecordFormat, ValuesThatFitGive118Characters) {
  char record[FILTER_RECORD_BUFFER];
  EXPECT_EQ(FormatRecord(record, "", "dir", "NAME.ZIP", "1.0", "12345", "B", "930101", "desc"), 118);
  EXPECT_EQ(std::string(record), Record({"", "dir", "NAME.ZIP", "1.0", "12345", "B", "930101", "desc"}));
  EXPECT_EQ(FormatRecord(record, "", "", "", "", "", "", "", ""), 118);
  EXPECT_EQ(std::string(record), std::string(118, ' '));
}

TEST(RecordFormat, ARecordLongerThanTheBufferIsCutTo199Characters) {
  // The host's buffer, with guard bytes behind it that must stay as they are.
  char block[FILTER_RECORD_BUFFER + 16];
  std::memset(block, '#', sizeof block);
  std::string longText(150, 'x');
  EXPECT_EQ(FormatRecord(block, "", longText.c_str(), "N", "", "", "", "", longText.c_str()), 199);
  EXPECT_EQ(std::strlen(block), 199u);
  EXPECT_EQ(std::string(block, 21), " " + std::string(4, ' ') + std::string(16, 'x'));
  for (std::size_t i = FILTER_RECORD_BUFFER; i < sizeof block; ++i) ASSERT_EQ(block[i], '#');
}

// Against the C library's own reading of the format, over values shorter than their field, as
// long, longer, and long enough to overflow the record, whose returned length must be the cut;
// then every length that fits, field by field.
TEST(RecordFormat, EqualsTheFormatStringForValuesOfEveryLength) {
  const int widths[8] = {4, 20, 12, 3, 7, 1, 6, 64};
  for (int round = 0; round < 200; ++round) {
    std::string values[8];
    for (int i = 0; i < 8; ++i) {
      const int lengths[] = {0, widths[i] - 1, widths[i], widths[i] + 1, 2, 70, 150};
      const int n = (round * 7 + i * 3) % 11 < 7 ? lengths[(round + i * i) % 7] : (round % 5);
      // Bytes that differ along the value, so that a byte copied to the wrong place shows.
      for (int k = 0; k < n; ++k) values[i] += char('A' + (k * 7 + i) % 26);
    }
    char expected[FILTER_RECORD_BUFFER];
    const int full = std::snprintf(expected, sizeof expected, FILTER_RECORD_FORMAT, values[0].c_str(),
                                   values[1].c_str(), values[2].c_str(), values[3].c_str(), values[4].c_str(),
                                   values[5].c_str(), values[6].c_str(), values[7].c_str());
    char record[FILTER_RECORD_BUFFER];
    const int n = FormatRecord(record, values[0].c_str(), values[1].c_str(), values[2].c_str(),
                               values[3].c_str(), values[4].c_str(), values[5].c_str(), values[6].c_str(),
                               values[7].c_str());
    ASSERT_STREQ(record, expected) << "round " << round;
    ASSERT_EQ(n, full < FILTER_RECORD_BUFFER ? full : FILTER_RECORD_BUFFER - 1) << "round " << round;
  }
  for (int field = 0; field < 8; ++field) {
    for (int n = 0; n <= widths[field]; ++n) {
      std::string text;
      for (int k = 0; k < n; ++k) text += char('a' + (k * 5 + field) % 26);
      std::string_view values[8] = {"d", "dir", "NAME.ZIP", "1.0", "12345", "B", "930101", "desc"};
      values[field] = text;
      std::string columns[8];
      for (int i = 0; i < 8; ++i) columns[i] = std::string(values[i]);
      char expected[FILTER_RECORD_BUFFER];
      std::snprintf(expected, sizeof expected, FILTER_RECORD_FORMAT, columns[0].c_str(), columns[1].c_str(),
                    columns[2].c_str(), columns[3].c_str(), columns[4].c_str(), columns[5].c_str(),
                    columns[6].c_str(), columns[7].c_str());
      char record[FILTER_RECORD_BUFFER];
      ASSERT_EQ(FormatRecordValues(record, values), FILTER_RECORD_LENGTH) << "field " << field << ", " << n;
      ASSERT_STREQ(record, expected) << "field " << field << ", " << n;
    }
  }
}

}  // namespace
