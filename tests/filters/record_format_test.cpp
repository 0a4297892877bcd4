// The record format every filter shares, and its cut at the host's buffer.
#include "filters/common/filter_record.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
