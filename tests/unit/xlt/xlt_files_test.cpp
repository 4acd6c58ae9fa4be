// xlt_files_test.cpp - the exact bytes of a node file and its text file
// after each step of a sequence of puts, updates, cuts and walks of the
// current point, across a reopening; and a pair of files made by hand,
// opened, read and extended.
#include <algorithm>
#include <string>
#include <vector>

#include "xlt_fixture.h"

namespace {

using tavxlt::nodes;
using tavxlt::readall;
using tavxlt::rec;
using tavxlt::texts;
using tavxlt::writeall;
using tavxlt::XltTest;

struct Step {
  const char *form;
  const char *result;
  std::string node;  // the whole node file afterwards
  std::string text;  // the whole text file afterwards
};

// Text file positions: 0 the empty root texts, then each put appends the
// key's entry and the data's entry. Records: U L D R key data.
const std::string T1 = "0\r\n1b\r\n11\r\n";            // b at 3, its data at 7
const std::string T2 = T1 + "1a\r\n12\r\n";            // a at 11 (B), 15 (F)
const std::string T3 = T2 + "1c\r\n13\r\n";            // c at 19 (13), 23 (17)
const std::string T4 = "0\r\n1b\r\n1x\r\n" + T3.substr(11);  // b's data rewritten in place
const std::string T5 = T4 + "6longer\r\n";             // appended at 27 (1B)
const std::string T6 = T4 + "2lo\r\ner\r\n";           // in place again; "er" CR LF stays
const std::string T7 = T6 + "2bb\r\n15\r\n";           // bb at 36 (24), its data 41 (29)
const std::string T8 = T7 + "1p\r\n0\r\n";             // p at 45 (2D), empty data at 49 (31)
const std::string T9 = T8 + "1q\r\n0\r\n";             // q at 52 (34), 56 (38)

const std::string R1 = rec(0, 0, 0, 0, 3, 7);

std::vector<Step> sequence() {
  return {
      {"(xltopen \"t\")", "0", nodes({rec(0, 0, 0, 0, 0, 0)}), texts("0\r\n")},
      // the first child: the root's side entry names it
      {"(xltput 0 \"b\" \"1\")", "1", nodes({rec(0, 0, 1, 0, 0, 0), R1}), texts(T1)},
      // a smaller key: left of b
      {"(xltput 0 \"a\" \"2\")", "2",
       nodes({rec(0, 0, 2, 0, 0, 0), rec(0, 2, 0, 0, 3, 7), rec(0, 0, 0, 1, 11, 15)}), texts(T2)},
      // a larger key, found by walking right from a past b
      {"(xltput 0 \"c\" \"3\")", "3",
       nodes({rec(0, 0, 3, 0, 0, 0), rec(0, 2, 0, 3, 3, 7), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23)}),
       texts(T3)},
      // data no longer than before: rewritten in place; the side entry moves
      {"(xltput 0 \"b\" \"x\")", "1",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 2, 0, 3, 3, 7), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23)}),
       texts(T4)},
      // longer data: appended, and the record names the new entry
      {"(xltput 0 \"b\" \"longer\")", "1",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 2, 0, 3, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23)}),
       texts(T5)},
      {"(xltput 0 \"b\" \"lo\")", "1",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 2, 0, 3, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23)}),
       texts(T6)},
      // between b and c: both neighbours name the new node
      {"(xltput 0 \"bb\" \"5\")", "4",
       nodes({rec(0, 0, 4, 0, 0, 0), rec(0, 2, 0, 4, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 4, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41)}),
       texts(T7)},
      {"(list (xltget 0 \"b\") (xltnode 0 \"c\") (xltright 0 \"b\") (xltleft 0 \"c\"))",
       "(\"lo\" 3 \"bb\" \"bb\")",
       nodes({rec(0, 0, 4, 0, 0, 0), rec(0, 2, 0, 4, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 4, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41)}),
       texts(T7)},
      // a middle child: its neighbours meet, the left one is the side entry
      {"(xltcut 0 \"bb\")", "\"5\"",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 2, 0, 3, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41)}),
       texts(T7)},
      // the first child: its right neighbour is the side entry and the first
      {"(xltcut 0 \"a\")", "\"2\"",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 3, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41)}),
       texts(T7)},
      // the last child
      {"(xltcut 0 \"c\")", "\"3\"",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41)}),
       texts(T7)},
      // the only child: the root has no children left
      {"(xltcut 0 \"b\")", "\"lo\"",
       nodes({rec(0, 0, 0, 0, 0, 0), rec(0, 0, 0, 0, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41)}),
       texts(T7)},
      {"(list (xltget 0 \"b\") (xltright 0) (xltleft 0))", "(nil nil nil)",
       nodes({rec(0, 0, 0, 0, 0, 0), rec(0, 0, 0, 0, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41)}),
       texts(T7)},
      // a walk down two levels puts both nodes with empty data
      {"(xltcur 0 '(\"p\" \"q\"))", "6",
       nodes({rec(0, 0, 5, 0, 0, 0), rec(0, 0, 0, 0, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41), rec(0, 0, 6, 0, 45, 49),
              rec(5, 0, 0, 0, 52, 56)}),
       texts(T9)},
      {"(list (xltcur 0 t) (xltcur 0 t) (xltcur 0 t))", "(5 0 0)",
       nodes({rec(0, 0, 5, 0, 0, 0), rec(0, 0, 0, 0, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41), rec(0, 0, 6, 0, 45, 49),
              rec(5, 0, 0, 0, 52, 56)}),
       texts(T9)},
      // reopened: the same tree, walked without a byte changing
      {"(list (xltclose 0) (xltopen \"t\") (xltcur 0 \"p\") (xltright 0) (xltget 0 \"q\")"
       " (xltcur 0) (xltright 0))",
       "(0 0 5 \"q\" \"\" 0 \"p\")",
       nodes({rec(0, 0, 5, 0, 0, 0), rec(0, 0, 0, 0, 3, 27), rec(0, 0, 0, 1, 11, 15),
              rec(0, 1, 0, 0, 19, 23), rec(0, 1, 0, 3, 36, 41), rec(0, 0, 6, 0, 45, 49),
              rec(5, 0, 0, 0, 52, 56)}),
       texts(T9)},
  };
}

TEST_F(XltTest, EachStepLeavesTheExactBytesOfBothFiles) {
  ASSERT_EQ(T8.size(), 52u);  // the positions the records name
  for (const Step &s : sequence()) {
    SCOPED_TRACE(s.form);
    EXPECT_EQ(run(s.form), s.result);
    expectfiles("t", s.node, s.text);
  }
  EXPECT_EQ(errors(), "");
}

// The pair under tests/golden/xlt was written by hand: a root with apple,
// kiwi and plum, kiwi with the child seed, an unlinked node 5 whose fields
// use lower-case digits and whose data has a two-byte length (40 bytes).
class HandMade : public XltTest {
 protected:
  void SetUp() override {
    XltTest::SetUp();
    std::string golden = TAV_GOLDEN_DIR "/xlt/";
    writeall("hand.XLP", readall(golden + "hand.XLP"));
    writeall("hand.XLE", readall(golden + "hand.XLE"));
    ASSERT_EQ(readall("hand.XLP").size(), 6u * 30 + 1);
  }
};

struct Read {
  const char *form;
  const char *result;
};

const Read handreads[] = {
    {"(xltopen \"hand\")", "0"},
    {"(xltright 0)", "\"apple\""},
    {"(xltright 0 \"apple\")", "\"kiwi\""},
    {"(xltright 0 \"kiwi\")", "\"plum\""},
    {"(xltright 0 \"plum\")", "nil"},
    {"(xltleft 0)", "\"plum\""},
    {"(xltleft 0 \"kiwi\")", "\"apple\""},
    {"(xltleft 0 \"b\")", "\"apple\""},
    {"(xltget 0 \"plum\")", "\"purple\""},
    {"(xltnode 0 \"seed\")", "nil"},
    {"(xltcur 0 \"kiwi\")", "2"},
    {"(list (xltright 0) (xltget 0 \"seed\") (xltnode 0 \"seed\"))", "(\"seed\" \"1\" 4)"},
    {"(xltcur 0 5)", "5"},
    {"(xltcur 0 t)", "0"},
    {"(xltcur 0 '(5 t \"kiwi\" \"seed\" t))", "2"},
    {"(xltdump 0 5)", "5"},
};

TEST_F(HandMade, OpensAndReadsAsWritten) {
  for (const Read &r : handreads) EXPECT_EQ(run(r.form), r.result) << r.form;
  std::string dump = errors();
  EXPECT_EQ(dump.substr(0, 70),
            "NM=00  ND=00005\n      U=00000\n L=00000    R=00000\n      D=00000\n00059 ");
  EXPECT_NE(dump.find(",4/3)\"old\"\n00065 "), std::string::npos) << dump;
  EXPECT_NE(dump.find(",42/40)\"0123456789012345678901234567890123456789\"\n"),
            std::string::npos)
      << dump;
  // reading changes no byte
  EXPECT_EQ(readall("hand.XLP"), readall(TAV_GOLDEN_DIR "/xlt/hand.XLP"));
  EXPECT_EQ(readall("hand.XLE"), readall(TAV_GOLDEN_DIR "/xlt/hand.XLE"));
}

TEST_F(HandMade, APutBetweenRewritesOnlyItsNeighboursAndTheParent) {
  EXPECT_EQ(run("(xltopen \"hand\")"), "0");
  EXPECT_EQ(run("(xltput 0 \"fig\" \"9\")"), "6");
  std::string golden = readall(TAV_GOLDEN_DIR "/xlt/hand.XLP");
  std::string node = rec(0, 0, 6, 0, 0, 0) + rec(0, 0, 0, 6, 3, 11) +
                     rec(0, 6, 4, 3, 0x11, 0x18) + golden.substr(90, 90) +
                     rec(0, 1, 0, 2, 109, 115) + "\x1A";
  std::string text = readall(TAV_GOLDEN_DIR "/xlt/hand.XLE");
  text = text.substr(0, text.size() - 1) + "3fig\r\n19\r\n\x1A";
  expectfiles("hand", node, text);
  EXPECT_EQ(run("(list (xltright 0 \"apple\") (xltleft 0 \"kiwi\") (xltget 0 \"fig\"))"),
            "(\"fig\" \"fig\" \"9\")");
  EXPECT_EQ(errors(), "");
}

}  // namespace

namespace {

// Keys put in a scrambled order: seven runs interleaved, each descending,
// so puts land left, right and between others all along the list. Every
// key is then found, and both walks give all keys in order.
TEST_F(XltTest, KeysPutOutOfOrderAreWalkedInOrderAndFound) {
  ASSERT_EQ(run("(xltopen \"o\")"), "0");
  EXPECT_EQ(run("(do ((i 10000 (+ i 1))) ((= i 12100) i)"
                " (xltput 0 (strcat \"k\" (convert (mod i 7)) (convert (- 23000 i)))"
                " (convert i)))"),
            "12100");
  std::vector<std::string> keys;
  for (int i = 10000; i < 12100; i++)
    keys.push_back(std::string("k").append(std::to_string(i % 7)).append(std::to_string(23000 - i)));
  std::sort(keys.begin(), keys.end());
  // the walk leftward, compared key by key with the sorted list
  std::string k = "nil";
  for (size_t i = keys.size(); i-- > 0;) {
    ASSERT_EQ(run(("(setq k (xltleft 0 " + k + "))").c_str()), "\"" + keys[i] + "\"");
    k = "k";
  }
  EXPECT_EQ(run("(xltleft 0 k)"), "nil");
  EXPECT_EQ(run("(let ((k nil) (n 0) (last \"\")) (while (setq k (xltright 0 k))"
                " (if (string> k last) (setq n (+ n 1))) (setq last k)) n)"),
            "2100");
  EXPECT_EQ(run("(let ((bad 0)) (do ((i 10000 (+ i 1))) ((= i 12100) bad)"
                " (if (not (equal (xltget 0 (strcat \"k\" (convert (mod i 7)) (convert (- 23000 i))))"
                " (convert i))) (setq bad (+ bad 1)))))"),
            "0");
  EXPECT_EQ(run("(list (xltget 0 \"k0\") (xltright 0 \"k3\") (xltleft 0 \"k3\"))"),
            "(nil \"" + *std::upper_bound(keys.begin(), keys.end(), std::string("k3")) + "\" \"" +
                *(std::lower_bound(keys.begin(), keys.end(), std::string("k3")) - 1) + "\")");
  EXPECT_EQ(errors(), "");
}

}  // namespace
