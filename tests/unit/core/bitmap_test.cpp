// bitmap_test.cpp - the many-level bitmaps behind the free pairs and numbers:
// the next set and next clear bit across the boundaries of every level.
#include "core/bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// four levels: 300000 bits, 4688 words, 74 and 2 above them
const int32_t MAXBITS = 300000;

struct Drop {
  void operator()(Bitmap *b) const {
    bmpend(b);
    delete b;
  }
};
using Map = std::unique_ptr<Bitmap, Drop>;

Map fresh(int32_t nbits, bool set = false) {
  Map b(new Bitmap);
  EXPECT_TRUE(bmpinit(b.get(), nbits, set));
  return b;
}

// the answers by looking at every bit
int32_t slownext(const std::vector<bool> &m, int32_t i) {
  for (int32_t j = i < 0 ? 0 : i; j < (int32_t)m.size(); j++)
    if (m[(size_t)j]) return j;
  return -1;
}
int32_t slownextclr(const std::vector<bool> &m, int32_t i) {
  for (int32_t j = i < 0 ? 0 : i; j < (int32_t)m.size(); j++)
    if (!m[(size_t)j]) return j;
  return (int32_t)m.size();
}

TEST(Bitmap, EmptyMap) {
  for (int32_t n : {1, 63, 64, 65, 4096, 4097, MAXBITS}) {
    SCOPED_TRACE(n);
    auto b = fresh(n);
    EXPECT_EQ(b->count, 0);
    for (int32_t i : {-5, 0, 1, 63, 64, n - 1, n, n + 100}) {
      EXPECT_EQ(bmpnext(b.get(), i), -1) << i;
      EXPECT_EQ(bmpnextclr(b.get(), i), i < 0 ? 0 : (i < n ? i : n)) << i;
    }
  }
}

TEST(Bitmap, FullMap) {
  for (int32_t n : {1, 63, 64, 65, 100, 4095, 4096, 4097, 8191, MAXBITS}) {
    SCOPED_TRACE(n);
    auto b = fresh(n);
    for (int32_t i = 0; i < n; i++) bmpset(b.get(), i);
    EXPECT_EQ(b->count, n);
    for (int32_t i : {-1, 0, 63, 64, n - 1}) {
      if (i >= n) continue;
      EXPECT_EQ(bmpnext(b.get(), i), i < 0 ? 0 : i) << i;
      EXPECT_EQ(bmpnextclr(b.get(), i), n) << i;  // none below nbits
    }
    EXPECT_EQ(bmpnext(b.get(), n), -1);
  }
}

TEST(Bitmap, MadeFullWithoutTouchingIt) {
  // a map made with every bit set is the same as one set bit by bit, up to
  // the levels a cell area of 2^26 pairs needs
  for (int32_t n : {1, 64, 65, 4097, MAXBITS, 1 << 26}) {
    SCOPED_TRACE(n);
    auto b = fresh(n, true);
    EXPECT_EQ(b->count, n);
    EXPECT_EQ(bmpnext(b.get(), 0), 0);
    EXPECT_EQ(bmpnext(b.get(), n - 1), n - 1);
    EXPECT_EQ(bmpnext(b.get(), n), -1);
    EXPECT_EQ(bmpnextclr(b.get(), 0), n);
    // taken from the front, the next one is always found after them
    for (int32_t i = 0; i < 5000 && i < n; i++) bmpclr(b.get(), i);
    EXPECT_EQ(bmpnext(b.get(), 0), n > 5000 ? 5000 : -1);
    bmpclr(b.get(), n - 1);
    EXPECT_EQ(bmpnext(b.get(), n > 5000 ? 5001 : 0), n > 5002 ? 5001 : -1);
    bmpset(b.get(), 0);
    EXPECT_EQ(bmpnext(b.get(), 0), 0);
  }
}

TEST(Bitmap, FarSearchesOverEveryLevel) {
  // one free bit at the far end of a map of 2^26 taken bits, then one in
  // the middle: the search climbs to the top level and comes down again
  const int32_t n = 1 << 26;
  auto b = fresh(n);
  bmpset(b.get(), n - 1);
  EXPECT_EQ(bmpnext(b.get(), 0), n - 1);
  bmpset(b.get(), n / 2 + 12345);
  EXPECT_EQ(bmpnext(b.get(), 1), n / 2 + 12345);
  EXPECT_EQ(bmpnext(b.get(), n / 2 + 12346), n - 1);
  bmpclr(b.get(), n - 1);
  EXPECT_EQ(bmpnext(b.get(), n / 2 + 12346), -1);
  EXPECT_EQ(b->count, 1);
}

TEST(Bitmap, SingleBitsAcrossBoundaries) {
  // one bit set, searched for from every interesting place before it
  const int32_t n = MAXBITS;
  for (int32_t bit : {0, 1, 62, 63, 64, 65, 127, 128, 4095, 4096, 4097, 8191, 8192, 12287, 16382,
                      16383, 262143, 262144, 262145, 299999}) {
    SCOPED_TRACE(bit);
    auto b = fresh(n);
    bmpset(b.get(), bit);
    EXPECT_TRUE(bmptest(b.get(), bit));
    EXPECT_EQ(b->count, 1);
    for (int32_t from : {0, bit / 2, bit - 64, bit - 63, bit - 1, bit}) {
      if (from >= 0) {
        EXPECT_EQ(bmpnext(b.get(), from), bit) << from;
      }
    }
    EXPECT_EQ(bmpnext(b.get(), bit + 1), -1);
    EXPECT_EQ(bmpnextclr(b.get(), bit), bit + 1 < n ? bit + 1 : n);
    bmpclr(b.get(), bit);
    EXPECT_EQ(bmpnext(b.get(), 0), -1);
    EXPECT_EQ(b->count, 0);
  }
}

TEST(Bitmap, ClearBitsAcrossBoundaries) {
  const int32_t n = 8191;  // as for the largest cell area
  for (int32_t bit : {0, 63, 64, 4095, 4096, 8190}) {
    SCOPED_TRACE(bit);
    auto b = fresh(n);
    for (int32_t i = 0; i < n; i++) bmpset(b.get(), i);
    bmpclr(b.get(), bit);
    EXPECT_FALSE(bmptest(b.get(), bit));
    EXPECT_EQ(bmpnextclr(b.get(), 0), bit);
    EXPECT_EQ(bmpnextclr(b.get(), bit), bit);
    EXPECT_EQ(bmpnextclr(b.get(), bit + 1), n);
    EXPECT_EQ(bmpnext(b.get(), bit), bit + 1 < n ? bit + 1 : -1);
    EXPECT_EQ(b->count, n - 1);
  }
}

TEST(Bitmap, TheLastBit) {
  for (int32_t n : {1, 64, 100, 4096, 8191, MAXBITS}) {
    SCOPED_TRACE(n);
    auto b = fresh(n);
    bmpset(b.get(), n - 1);
    EXPECT_EQ(bmpnext(b.get(), 0), n - 1);
    EXPECT_EQ(bmpnext(b.get(), n - 1), n - 1);
    EXPECT_EQ(bmpnextclr(b.get(), n - 1), n);
    // bits outside the map change nothing
    bmpset(b.get(), n);
    bmpset(b.get(), -1);
    bmpclr(b.get(), n);
    EXPECT_EQ(b->count, 1);
    EXPECT_FALSE(bmptest(b.get(), n));
    EXPECT_FALSE(bmptest(b.get(), -1));
  }
}

TEST(Bitmap, SettingTwiceCountsOnce) {
  auto b = fresh(200);
  bmpset(b.get(), 70);
  bmpset(b.get(), 70);
  EXPECT_EQ(b->count, 1);
  bmpclr(b.get(), 70);
  bmpclr(b.get(), 70);
  EXPECT_EQ(b->count, 0);
  // clearing one bit of a word keeps the word found through the summary
  bmpset(b.get(), 130);
  bmpset(b.get(), 131);
  bmpclr(b.get(), 130);
  EXPECT_EQ(bmpnext(b.get(), 0), 131);
}

TEST(Bitmap, SeededAgainstEveryBit) {
  for (int32_t n : {100, 4100, MAXBITS}) {
    SCOPED_TRACE(n);
    std::mt19937 rng((uint32_t)n);
    auto b = fresh(n);
    std::vector<bool> m((size_t)n);
    for (int step = 0; step < 20000; step++) {
      // dense and sparse phases, so both searches cross long stretches
      bool dense = (step / 5000) % 2 == 1;
      int32_t i = (int32_t)(rng() % (uint32_t)n);
      if ((rng() % 4 != 0) == dense) {
        bmpset(b.get(), i);
        m[(size_t)i] = true;
      } else {
        bmpclr(b.get(), i);
        m[(size_t)i] = false;
      }
      int32_t from = (int32_t)(rng() % (uint32_t)(n + 2)) - 1;
      ASSERT_EQ(bmpnext(b.get(), from), slownext(m, from)) << "step " << step << " from " << from;
      ASSERT_EQ(bmpnextclr(b.get(), from), slownextclr(m, from)) << "step " << step;
    }
    int32_t count = 0;
    for (bool bit : m) count += bit;
    EXPECT_EQ(b->count, count);
  }
}

}  // namespace
