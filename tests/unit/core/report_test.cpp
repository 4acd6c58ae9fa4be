// report_test.cpp - the count of repeated reports: a report repeated, a
// cycle of reports, with the lines that continue them, broken and settled.
#include "core/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::string;

// A sequence is written as letters: a letter is a report of that text, a
// '+' or '-' after it a dump line continuing it ("CLS=x" or "CLS=y"), '|'
// the prompt (errsettle). In the expected output {KxN} is the count line
// of a cycle of K reports repeated N more times.
struct CycleCase {
  const char *name;
  string reports;
  string shown;
};

// the texts of the reports: literals, as every report's text is (the
// Japanese one is converted once and kept by its address)
const char *const letters[] = {"A", "B", "C", "D", "E"};

string report(char c) { return string("\n<<t() ") + c + ">>\n"; }

string expand(const string &shown) {
  string out;
  for (size_t i = 0; i < shown.size(); i++) {
    char c = shown[i];
    if (c == '+') out += "CLS=x\n";
    else if (c == '-') out += "CLS=y\n";
    else if (c == '{') {
      size_t x = shown.find('x', i), end = shown.find('}', i);
      string k = shown.substr(i + 1, x - i - 1), n = shown.substr(x + 1, end - x - 1);
      out += k == "1" ? "\n<<... the last report repeated " + n + " times>>\n"
                      : "\n<<... the last " + k + " reports repeated " + n + " times>>\n";
      i = end;
    } else out += report(c);
  }
  return out;
}

string times(const string &s, int n) {
  string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

class ReportCount : public ::testing::Test {
 protected:
  FILE *errf = nullptr;
  void SetUp() override {
    errf = tmpfile();
    ASSERT_TRUE(errf);
    Errstream = errf;
    Errmid = 1;
  }
  void TearDown() override {
    errsettle();
    Errstream = nullptr;
    Errmid = 0;
    fclose(errf);
  }
  // writes the sequence, settles as the prompt does, and gives what was written
  string play(const string &seq) {
    for (char c : seq) {
      if (c == '|') errsettle();
      else if (c == '+') fputs("CLS=x\n", errmore());
      else if (c == '-') fputs("CLS=y\n", errmore());
      else errshow("t", letters[c - 'A'], letters[c - 'A']);
    }
    errsettle();
    string out;
    rewind(errf);
    int ch;
    while ((ch = fgetc(errf)) != EOF) out += (char)ch;
    return out;
  }
};

const CycleCase Cases[] = {
    {"a few identical reports are all written", "AAA", "AAA"},
    {"identical reports past twenty are counted", times("A", 25), times("A", 20) + "{1x5}"},
    {"exactly twenty identical reports", times("A", 20), times("A", 20)},
    {"a pair alternating", "ABABABAB", "ABAB{2x2}"},
    {"a cycle of three", "ABCABCABCABC", "ABCABC{3x2}"},
    {"a cycle of four", "ABCDABCDABCD", "ABCDABCD{4x1}"},
    {"a cycle of five is not folded", "ABCDEABCDEABCDE", "ABCDEABCDEABCDE"},
    {"a cycle shown twice is written whole", "ABAB", "ABAB"},
    {"a repeat that breaks off is all written", "ABAC", "ABAC"},
    {"a second repeat that breaks off is all written", "ABABAC", "ABABAC"},
    {"a cycle broken midway", "ABABABABAC", "ABAB{2x2}AC"},
    {"a cycle broken at its end", "ABABABC", "ABAB{2x1}C"},
    {"a part of a cycle at the prompt", "ABABABA", "ABAB{2x1}A"},
    {"the prompt starts afresh", "ABABAB|ABABAB", "ABAB{2x1}ABAB{2x1}"},
    {"a count then the same report again", times("A", 22) + "BA", times("A", 20) + "{1x2}BA"},
    {"a longer cycle found after a shorter one breaks", "ABACABACABACABAC", "ABACABAC{4x2}"},
    {"reports with their dumps alternating", "A+B+A+B+A+B+", "A+B+A+B+{2x1}"},
    {"reports with their dumps repeated", times("A+", 23), times("A+", 20) + "{1x3}"},
    {"a dump that differs breaks the cycle", "A+B+A+B+A+B-", "A+B+A+B+A+B-"},
    {"a dump that stops breaks the cycle", "A+B+A+B+A+BA", "A+B+A+B+A+BA"},
    {"a dump that is new breaks the cycle", "ABABAB+", "ABABAB+"},
};

TEST_F(ReportCount, SequencesAndWhatIsShown) {
  for (const CycleCase &c : Cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(fflush(errf), 0);
    rewind(errf);
    ASSERT_EQ(ftruncate(fileno(errf), 0), 0);
    EXPECT_EQ(play(c.reports), expand(c.shown));
  }
}

TEST_F(ReportCount, JapaneseCountLines) {
  Errmid = 0;
  string out = play("ABABABAB|" + times("C", 22));
  EXPECT_NE(out.find(msgsjis("\n<<…直前の 2 件の報告が更に 2 回繰り返された>>\n")), string::npos) << out;
  EXPECT_NE(out.find(msgsjis("\n<<…直前の報告が更に 2 回繰り返された>>\n")), string::npos) << out;
}

}  // namespace
