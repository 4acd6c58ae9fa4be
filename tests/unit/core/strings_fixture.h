// strings_fixture.h - the fixture of the string area's tests, one for all
// of strings_*_test.cpp so that they stay one suite, and a small area.
#pragma once

#include <cstdint>

#include "fixture.h"

namespace tavtest {

class StringArea : public Storage {
 protected:
  void workload(uint32_t seed, int every);  // strings_area_test.cpp
};

// A small area: N numbers, E bytes a half, C = E - 512 as at start-up.
inline Sizes small(int32_t n, int32_t e) {
  Sizes s;
  s.nums = n;
  s.text = e;
  return s;
}

}  // namespace tavtest
