// convert_test.cpp - convert to a list from a location: the start of a
// pair is copied, an odd location is refused by the copy with one report.
#include <string>

#include "lisp.h"

namespace {

using tavlisp::LispTest;

struct OddCase {
  const char *form;
  const char *result;
  const char *reports;
};

const OddCase OddCases[] = {
    {"(convert 7 'lst)", "unk", "\n<<celcpy() cell number to be even>>\n"},
    {"(convert (convert -3 'loc) 'lst)", "unk", "\n<<celcpy() cell number to be even>>\n"},
    {"(convert 134217727 'lst)", "unk", "\n<<celcpy() cell number to be even>>\n"},
    // pair 0 is never handed out: its two words give unk without a report
    {"(list (convert 0 'lst) (convert 1 'lst))", "(unk unk)", ""},
    // an even location past the area is no list either
    {"(convert 134217726 'lst)", "unk", ""},
};

class ConvertLocation : public LispTest {};

TEST_F(ConvertLocation, OddLocationIsReportedOnceByTheCopy) {
  for (const OddCase &c : OddCases) {
    SCOPED_TRACE(c.form);
    stop();
    start(tavlisp::LispSizes{});
    int32_t pairs = celfrees();
    EXPECT_EQ(run(c.form), c.result);
    EXPECT_EQ(errors(), c.reports);
    EXPECT_EQ(celfrees(), pairs);
  }
}

}  // namespace
