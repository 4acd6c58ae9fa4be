// xlt_corrupt_test.cpp - damaged and hostile pairs of files: truncated and
// non-hexadecimal records, links past the end and below zero, sibling
// cycles, text positions past the end, missing end marks. Every operation
// fails with its reports, ends, and writes nothing it could not check.
#include <string>
#include <vector>

#include "xlt_fixture.h"

namespace {

using tavxlt::nodes;
using tavxlt::readall;
using tavxlt::rec;
using tavxlt::shown;
using tavxlt::texts;
using tavxlt::writeall;
using tavxlt::XltTest;

struct Form {
  const char *text;
  const char *result;
};

struct Damage {
  const char *name;
  std::string node, text;
  std::vector<Form> forms;
  std::vector<const char *> reports;  // in this order among all reports
  bool unchanged;                     // both files keep every byte
};

// b at 3 with data 1 at 7, a at 11 with data 2 at 15
const std::string AB = "0\r\n1b\r\n11\r\n1a\r\n12\r\n";

std::vector<Damage> damages() {
  return {
      // only whole records count: a part of one cannot be reached
      {"a root record cut short", "000000000001000", texts("0\r\n"),
       {{"(xltget 0 \"a\")", "nil"}, {"(xltput 0 \"a\" \"1\")", "unk"}, {"(xltcur 0 \"a\")", "-1"}},
       {"<<xltred() can't seek>>", "<<xltfnd() can't read current point>>",
        "<<xltred() can't seek>>", "<<xltput() can't read current point>>",
        "<<lspxltput() failed>>"},
       true},
      {"an empty node file", "", texts("0\r\n"),
       {{"(xltright 0)", "nil"}, {"(xltput 0 \"a\" \"1\")", "unk"}},
       {"<<xltred() can't seek>>", "<<xltput() can't read current point>>"},
       true},
      {"a field with a byte that is no hexadecimal digit",
       nodes({"00000000000G0000000000000000\r\n"}), texts("0\r\n"),
       {{"(xltnode 0 \"a\")", "nil"}, {"(xltput 0 \"a\" \"1\")", "unk"}},
       {"<<xltred() broken XLT file>>", "<<xltfnd() can't read current point>>"},
       true},
      {"a blank inside a position", nodes({rec(0, 0, 1, 0, 0, 0), "0000000000000000 00003000007\r\n"}),
       texts(AB), {{"(xltget 0 \"b\")", "nil"}},
       {"<<xltred() broken XLT file>>", "<<xltfnd() can't read side>>"},
       true},
      {"a side entry past the last record", nodes({rec(0, 0, 5, 0, 0, 0)}), texts("0\r\n"),
       {{"(xltget 0 \"a\")", "nil"}, {"(xltput 0 \"a\" \"1\")", "unk"}, {"(xltleft 0)", "nil"}},
       {"<<xltred() can't seek>>", "<<xltfnd() can't read side>>", "<<xltred() can't seek>>",
        "<<xltput() can't read side>>", "<<lspxltput() failed>>", "<<xltred() can't seek>>"},
       true},
      {"a link that reads as a negative node number",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0x8001, 0, 0, 3, 7)}), texts(AB),
       {{"(xltget 0 \"a\")", "nil"}, {"(xltput 0 \"a\" \"1\")", "unk"}, {"(xltget 0 \"b\")", "\"1\""}},
       {"<<xltred() can't seek>>", "<<xltfndlef() can't read next>>", "<<xltred() can't seek>>",
        "<<xltputlef() can't read next>>", "<<lspxltput() failed>>"},
       true},
      // b and a name each other as left neighbours: a walk leftward would
      // go round for ever
      {"a cycle of left links",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 2, 0, 0, 3, 7), rec(0, 1, 0, 1, 11, 15)}), texts(AB),
       {{"(xltget 0 \"0\")", "nil"}, {"(xltput 0 \"0\" \"z\")", "unk"}, {"(xltget 0 \"a\")", "\"2\""}},
       {"<<xltred() broken XLT file>>", "<<xltred() broken XLT file>>", "<<lspxltput() failed>>"},
       true},
      {"a cycle of right links",
       nodes({rec(0, 0, 2, 0, 0, 0), rec(0, 2, 0, 2, 3, 7), rec(0, 0, 0, 1, 11, 15)}), texts(AB),
       {{"(xltget 0 \"z\")", "nil"}, {"(xltright 0 \"z\")", "nil"}, {"(xltleft 0)", "nil"},
        {"(xltput 0 \"z\" \"z\")", "unk"}},
       {"<<xltred() broken XLT file>>", "<<xltred() broken XLT file>>",
        "<<xltred() broken XLT file>>", "<<xltred() broken XLT file>>", "<<lspxltput() failed>>"},
       true},
      {"a child that is its own right neighbour",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 1, 3, 7)}), texts(AB),
       {{"(xltput 0 \"c\" \"3\")", "unk"}, {"(xltcut 0 \"c\")", "nil"}},
       {"<<xltred() broken XLT file>>", "<<lspxltput() failed>>", "<<xltred() broken XLT file>>"},
       true},
      {"a key position past the end of the text file",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 0x100, 7)}), texts(AB),
       {{"(xltright 0)", "nil"}, {"(xltget 0 \"b\")", "nil"}},
       {"<<estlenef() can't read length>>", "<<estfef() wrong length>>",
        "<<xltred() can't read name>>", "<<estlenef() can't read length>>",
        "<<xltred() can't read name>>", "<<xltfnd() can't read side>>"},
       true},
      {"a data length no text area holds",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 7)}), texts("0\r\n1b\r\nooooO\r\n"),
       {{"(xltget 0 \"b\")", "nil"}, {"(xltright 0)", "nil"}},
       {"<<nstnew() no space for new string>>", "<<xltred() can't read content>>"},
       true},
      // the text runs past the end: the bytes missing read as zeros
      {"a data text cut short by the end of the file",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 7)}), "0\r\n1b\r\n5ab",
       {{"(xltget 0 \"b\")", "\"ab&00&00&00\""}, {"(strlen (xltget 0 \"b\"))", "5"}},
       {},
       true},
      {"a node file without its end mark", nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 7)})
       .substr(0, 60), texts(AB),
       {{"(xltget 0 \"b\")", "\"1\""}, {"(xltput 0 \"c\" \"3\")", "unk"}, {"(xltput 0 \"b\" \"22\")", "1"},
        {"(xltget 0 \"b\")", "\"22\""}},
       {"<<xltred() broken XLT file>>", "<<lspxltput() failed>>"},
       false},
      {"a text file without its end mark", nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 7)}),
       AB, {{"(xltput 0 \"c\" \"3\")", "unk"}, {"(xltput 0 \"b\" \"22\")", "unk"}, {"(xltget 0 \"b\")", "\"1\""}},
       {"<<xltred() broken XLT file>>", "<<lspxltput() failed>>", "<<xltred() broken XLT file>>",
        "<<lspxltput() failed>>"},
       true},
      // a node file whose last record was cut short by a crash: the whole
      // records before it still read
      {"a last record cut short", nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 7)}).substr(0, 45),
       texts(AB), {{"(xltget 0 \"b\")", "nil"}, {"(xltput 0 \"c\" \"3\")", "unk"}},
       {"<<xltred() can't seek>>", "<<xltfnd() can't read side>>", "<<xltred() can't seek>>"},
       true},
      // cutting b would have to rewrite its right neighbour, which is past
      // the end: nothing at all is written
      {"a cut whose neighbour cannot be read",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 2, 0, 9, 3, 7), rec(0, 0, 0, 1, 11, 15)}), texts(AB),
       {{"(xltcut 0 \"b\")", "nil"}, {"(xltget 0 \"a\")", "\"2\""}, {"(xltget 0 \"b\")", "\"1\""}},
       {"<<xltred() can't seek>>"},
       true},
      // an update in place is seen through every record that shares the
      // bytes it rewrites
      {"two records sharing one data entry",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 2, 3, 7), rec(0, 1, 0, 0, 11, 7)}),
       texts("0\r\n1b\r\n11\r\n1c\r\n"),
       {{"(list (xltget 0 \"c\") (xltget 0 \"b\"))", "(\"1\" \"1\")"},
        {"(xltput 0 \"b\" \"x\")", "1"},
        {"(list (xltget 0 \"c\") (xltget 0 \"b\"))", "(\"x\" \"x\")"}},
       {},
       false},
      {"a data entry that is another record's key",
       nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 2, 3, 7), rec(0, 1, 0, 0, 7, 11)}),
       texts("0\r\n1b\r\n1c\r\n15\r\n"),
       {{"(list (xltget 0 \"c\") (xltget 0 \"b\") (xltright 0 \"b\"))", "(\"5\" \"c\" \"c\")"},
        {"(xltput 0 \"b\" \"z\")", "1"},
        {"(list (xltright 0 \"b\") (xltget 0 \"c\") (xltget 0 \"z\"))", "(\"z\" nil \"5\")"}},
       {},
       false},
      {"a move to a node past the end", nodes({rec(0, 0, 0, 0, 0, 0)}), texts("0\r\n"),
       {{"(xltcur 0 7)", "-1"}, {"(xltcur 0 -3)", "0"}, {"(xltcur 0 1000000)", "-1"},
        {"(xltdump 0 3)", "unk"}},
       {"<<xltred() can't seek>>", "<<xltred() can't seek>>", "<<xltred() can't seek>>",
        "<<lspxltdump() failed>>"},
       true},
  };
}

TEST_F(XltTest, DamagedFilesFailWithTheirReportsAndStayAsTheyWere) {
  for (const Damage &d : damages()) {
    SCOPED_TRACE(d.name);
    run("(xltclose 0)");
    writeall("c.XLP", d.node);
    writeall("c.XLE", d.text);
    reports();
    ASSERT_EQ(run("(xltopen \"c\")"), "0");
    for (const Form &f : d.forms) EXPECT_EQ(run(f.text), f.result) << f.text;
    std::string got = reports();
    size_t at = 0;
    for (const char *r : d.reports) {
      size_t found = got.find(r, at);
      EXPECT_NE(found, std::string::npos) << "no " << r << " (in order) in:\n" << got;
      if (found != std::string::npos) at = found + 1;
    }
    if (d.reports.empty()) {
      EXPECT_EQ(got, "");
    }
    if (d.unchanged) {
      EXPECT_EQ(shown(readall("c.XLP")), shown(d.node));
      EXPECT_EQ(shown(readall("c.XLE")), shown(d.text));
    }
  }
}

// A put that would need a node number above 32767 or a text position of
// 16 MiB fails before it writes anything.
TEST_F(XltTest, APutPastTheLimitsOfTheFieldsLeavesTheFilesAsTheyWere) {
  struct Limit {
    const char *name;
    long nodes;      // records in the node file
    long textbytes;  // bytes in the text file before its end mark
    const char *form;
    const char *result;
  };
  const Limit limits[] = {
      {"node 32767 is the last one", 32767, 3, "(xltput 0 \"a\" \"1\")", "32767"},
      {"node 32768 does not fit", 32768, 3, "(xltput 0 \"a\" \"1\")", "unk"},
      {"a key at 16 MiB does not fit", 1, 0x1000000, "(xltput 0 \"a\" \"1\")", "unk"},
      {"data at 16 MiB does not fit", 1, 0x1000000 - 4, "(xltput 0 \"a\" \"1\")", "unk"},
      {"data at the last position fits", 1, 0x1000000 - 5, "(xltput 0 \"a\" \"1\")", "1"},
  };
  for (const Limit &l : limits) {
    SCOPED_TRACE(l.name);
    run("(xltclose 0)");
    // the root and then unlinked empty nodes; the text file starts with
    // the empty text and is padded with the bytes of one long old entry
    std::string node = rec(0, 0, 0, 0, 0, 0);
    for (long i = 1; i < l.nodes; i++) node += rec(0, 0, 0, 0, 0, 0);
    writeall("l.XLP", node + "\x1A");
    std::string text = "0\r\n" + std::string((size_t)l.textbytes - 3, 'x') + "\x1A";
    writeall("l.XLE", text);
    reports();
    ASSERT_EQ(run("(xltopen \"l\")"), "0");
    EXPECT_EQ(run(l.form), l.result);
    if (std::string(l.result) == "unk") {
      EXPECT_NE(reports().find("<<xltnew() XLT file full>>"), std::string::npos);
      EXPECT_EQ(readall("l.XLP").size(), node.size() + 1);
      EXPECT_EQ(readall("l.XLE").size(), text.size());
      EXPECT_EQ(readall("l.XLP").substr(0, 30), rec(0, 0, 0, 0, 0, 0));
    } else {
      EXPECT_EQ(reports(), "");
      EXPECT_EQ(run("(xltget 0 \"a\")"), "\"1\"");
    }
  }
}

TEST_F(XltTest, ALongerDataTextPastTheLimitIsNotWritten) {
  std::string text = "0\r\n1a\r\n11\r\n" + std::string(0x1000000 - 11 + 1, 'x') + "\x1A";
  writeall("u.XLP", nodes({rec(0, 0, 1, 0, 0, 0), rec(0, 0, 0, 0, 3, 7)}));
  writeall("u.XLE", text);
  ASSERT_EQ(run("(xltopen \"u\")"), "0");
  EXPECT_EQ(run("(xltput 0 \"a\" \"22\")"), "unk");
  EXPECT_NE(reports().find("<<xltwrt() XLT file full>>"), std::string::npos);
  EXPECT_EQ(run("(xltput 0 \"a\" \"3\")"), "1");  // in place still works
  EXPECT_EQ(run("(xltget 0 \"a\")"), "\"3\"");
  EXPECT_EQ(readall("u.XLE").size(), text.size());
}

}  // namespace
