// fault_records_test.cpp - damaged counted-text files: a length prefix whose
// value does not fit 31 bits is no length, however its digits add up.
#include <gtest/gtest.h>

#include <string>

#include "core/records.h"
#include "fixture.h"

namespace {

struct PrefixCase {
  std::string bytes;
  int32_t length;  // -1: no length can be read
};

const PrefixCase prefixes[] = {
    {"ooO\r\n\x1a", 32767},
    {"oooooo1\r\n\x1a", 1073741823 + (1 << 30)},  // 2^31 - 1, the largest
    {"PPPPPP2\r\n\x1a", -1},                       // 2^31
    {"PPPPPP@\r\n\x1a", -1},                       // 16 * 2^30: past 32 bits
    {"quote\x81@ comment\r\n\x1a", -1},           // digits past 32 bits
    {"ooooooO\r\n\x1a", -1},
    {"PPPPPPP0\r\n\x1a", -1},                      // more digits than 32 bits hold
};

class DamagedRecords : public tavtest::Storage {};

TEST_F(DamagedRecords, LengthsPastThirtyOneBits) {
  for (const PrefixCase &c : prefixes) {
    SCOPED_TRACE(c.bytes);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    fflush(f);
    EXPECT_EQ(estlenef(f, 0), c.length);
    int16_t s = nstempty();
    EXPECT_EQ(nstfef(s, f, 0), c.length < 0 || c.length > 20000 ? -1 : s);
    nstfree(s);
    fclose(f);
  }
}

}  // namespace
