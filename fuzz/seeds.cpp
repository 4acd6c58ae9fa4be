// seeds.cpp - makes the fuzzers' starting corpora and dictionary from the
// test sources: transcript input lines, the manual's examples, the builtin names.
//
//   tav_fuzzseed lines   OUTDIR TRANSCRIPTDIR MANUAL   program text seeds
//   tav_fuzzseed records OUTDIR TRANSCRIPTDIR          counted-text file seeds
//   tav_fuzzseed dict    OUT TABLE SPECIALS            the dictionary
//   tav_fuzzseed xlt     OUTDIR GOLDENDIR              XLT pair seeds
//   tav_fuzzseed manual  OUTDIR MANUAL                 manual viewer seeds
//
// A lines seed is the console input of one transcript case (its "> " lines
// and "stdin:" bytes, escapes decoded) or the files a case creates; every
// "  (form)  => value" line of the manual is one more. A records seed is a
// file of counted-text entries closed by 0x1A, made from the same texts.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// the transcript escapes: \\ \e \n \r \t \s \xHH; others stay as written
std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case '\\': out += '\\'; break;
      case 'e': out += '\033'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 's': out += ' '; break;
      case 'x':
        if (i + 2 < s.size() && isxdigit((unsigned char)s[i + 1]) &&
            isxdigit((unsigned char)s[i + 2])) {
          out += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
          i += 2;
          break;
        }
        [[fallthrough]];
      default:
        out += '\\';
        out += c;
    }
  }
  return out;
}

std::vector<std::string> readlines(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

bool starts(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// the texts of every case: its console input and each file it creates
std::vector<std::string> transcripttexts(const fs::path &dir) {
  std::vector<fs::path> files;
  for (auto &e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".tt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> texts;
  for (auto &f : files) {
    std::vector<std::string> lines = readlines(f);
    std::string input;
    for (size_t i = 0; i < lines.size(); i++) {
      const std::string &l = lines[i];
      if (starts(l, "=== ")) {
        if (!input.empty()) texts.push_back(input);
        input.clear();
      } else if (starts(l, "> ")) {
        input += unescape(l.substr(2)) + "\n";
      } else if (l == ">") {
        input += "\n";
      } else if (starts(l, "stdin: ")) {
        input += unescape(l.substr(7));
      } else if (starts(l, "filebytes: ")) {
        size_t sp = l.find(' ', 11);
        if (sp != std::string::npos) texts.push_back(unescape(l.substr(sp + 1)));
      } else if (starts(l, "file: ")) {
        std::string body;
        while (i + 1 < lines.size() && starts(lines[i + 1], "  ")) body += unescape(lines[++i].substr(2)) + "\n";
        while (i + 1 < lines.size() && lines[i + 1] == "  ") body += "\n", i++;
        texts.push_back(body);
      }
    }
    if (!input.empty()) texts.push_back(input);
  }
  return texts;
}

// "  (form)  => value" lines of the manual: the form alone
std::vector<std::string> manualforms(const fs::path &manual) {
  std::vector<std::string> forms;
  for (const std::string &l : readlines(manual)) {
    size_t arrow = l.find("  => ");
    if (starts(l, "  (") && arrow != std::string::npos) forms.push_back(l.substr(2, arrow - 2) + "\n");
  }
  return forms;
}

int writeall(const fs::path &dir, const char *stem, const std::vector<std::string> &texts) {
  fs::create_directories(dir);
  int n = 0;
  std::set<std::string> seen;
  for (const std::string &t : texts) {
    if (t.empty() || !seen.insert(t).second) continue;
    char name[64];
    snprintf(name, sizeof name, "%s-%04d", stem, n++);
    std::ofstream(dir / name, std::ios::binary) << t;
  }
  return n;
}

// the counted-text prefix: base 32, least significant digit first
std::string prefix(size_t len) {
  std::string p;
  while (len >= 32) {
    p += (char)('P' + (len & 31));
    len >>= 5;
  }
  p += (char)('0' + len);
  return p;
}

std::string recordfile(const std::vector<std::string> &entries) {
  std::string f;
  for (const std::string &e : entries) f += prefix(e.size()) + e + "\r\n";
  return f + '\x1a';
}

int records(const fs::path &out, const fs::path &transcripts) {
  std::vector<std::string> texts = transcripttexts(transcripts);
  std::vector<std::string> seeds;
  // lengths on both sides of each prefix digit boundary
  for (size_t len : {0, 1, 31, 32, 33, 100, 1023, 1024, 1025})
    seeds.push_back(recordfile({std::string(len, 'x')}));
  seeds.push_back(std::string(1, '\x1a'));
  for (size_t i = 0; i < texts.size(); i += 3) {
    std::vector<std::string> group;
    for (size_t j = i; j < texts.size() && j < i + 3; j++) group.push_back(texts[j].substr(0, 2000));
    seeds.push_back(recordfile(group));
  }
  int n = writeall(out, "rec", seeds);
  std::cout << "records: " << n << " seeds\n";
  return n > 0 ? 0 : 1;
}

// A manual seed, in the manual target's layout: the choice byte, the two
// marks, a topic of the manual, a window of the manual around it (within
// the fuzzers' 4096 bytes) and answers that page on and then quit.
int manual(const fs::path &out, const fs::path &doc) {
  std::ifstream in(doc, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> seeds;
  size_t at = 0;
  for (int k = 0; (at = all.find("\n.", at)) != std::string::npos; k++) {
    size_t start = at + 2, end = all.find('\n', start);
    if (end == std::string::npos) break;
    std::string topic = all.substr(start + 1, std::min<size_t>(end - start - 1, 30));
    size_t from = start > 300 ? start - 300 : 0;
    std::string window = all.substr(from, 3000);
    std::string seed;
    seed += (char)(k % 2);  // exact topics and searches by turns
    seed += ".;";
    seed += (char)topic.size();
    seed += topic;
    seed += (char)(window.size() & 0xff);
    seed += (char)(window.size() >> 8);
    seed += window;
    seed += "\n\n.\n";
    seeds.push_back(seed);
    at = end;
  }
  int n = writeall(out, "man", seeds);
  std::cout << "manual: " << n << " seeds\n";
  return n > 0 ? 0 : 1;
}

// An XLT pair as puts under the root and under its first child make it:
// node records in the order put, each sibling list linked in key order,
// the side entry of each parent on the node put last under it.
struct Pair {
  std::string nodes, texts;
  struct Rec {
    unsigned u, l, d, r;
    size_t key, data;
    std::string name;
  };
  std::vector<Rec> recs;
  Pair() {
    texts = "0\r\n";
    recs.push_back({0, 0, 0, 0, 0, 0, ""});
  }
  size_t text(const std::string &t) {
    size_t at = texts.size();
    texts += prefix(t.size()) + t + "\r\n";
    return at;
  }
  void put(unsigned parent, const std::string &k, const std::string &d) {
    unsigned n = (unsigned)recs.size();
    size_t kp = text(k);
    recs.push_back({parent, 0, 0, 0, kp, text(d), k});
    unsigned left = 0, right = 0;
    for (unsigned i = 1; i < n; i++) {
      if (recs[i].u != parent) continue;
      if (recs[i].name < k && (!left || recs[left].name < recs[i].name)) left = i;
      if (recs[i].name > k && (!right || recs[i].name < recs[right].name)) right = i;
    }
    recs[n].l = left;
    recs[n].r = right;
    if (left) recs[left].r = n;
    if (right) recs[right].l = n;
    recs[parent].d = n;
  }
  std::string seed(unsigned char pick) const {
    std::string nf;
    for (const Rec &r : recs) {
      char buf[40];
      snprintf(buf, sizeof buf, "%04X%04X%04X%04X%06zX%06zX\r\n", r.u, r.l, r.d, r.r, r.key, r.data);
      nf += buf;
    }
    nf += '\x1a';
    std::string t = texts + '\x1a';
    std::string s;
    s += (char)(nf.size() & 0xFF);
    s += (char)(nf.size() >> 8);
    s += (char)pick;
    return s + nf + t;
  }
};

std::string slurpfile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// seeds for the XLT target: every .XLP/.XLE pair of the golden directory
// and pairs made by a few puts
int xlt(const fs::path &out, const fs::path &golden) {
  std::vector<std::string> seeds;
  for (const auto &e : fs::directory_iterator(golden)) {
    if (e.path().extension() != ".XLP") continue;
    fs::path other = e.path();
    other.replace_extension(".XLE");
    std::string nf = slurpfile(e.path()), tf = slurpfile(other);
    std::string s;
    s += (char)(nf.size() & 0xFF);
    s += (char)(nf.size() >> 8);
    s += '\x01';
    seeds.push_back(s + nf + tf);
  }
  static const char *const orders[] = {"m", "ma", "mza", "bac", "dbfaceg", "zyxwvu", "abcdef"};
  unsigned char pick = 0;
  for (const char *o : orders) {
    Pair p;
    for (const char *c = o; *c; c++) p.put(0, std::string(1, *c), std::string(2, *c));
    seeds.push_back(p.seed(pick++));
    p.put(1, "sub", "below");
    p.put(1, "k", std::string(40, 'x'));
    seeds.push_back(p.seed(pick++));
  }
  Pair empty;
  seeds.push_back(empty.seed(0));
  int n = writeall(out, "xlt", seeds);
  std::cout << "xlt: " << n << " seeds\n";
  return n > 0 ? 0 : 1;
}

int lines(const fs::path &out, const fs::path &transcripts, const fs::path &manual) {
  std::vector<std::string> texts = transcripttexts(transcripts);
  for (const std::string &f : manualforms(manual)) texts.push_back(f);
  int n = writeall(out, "line", texts);
  std::cout << "lines: " << n << " seeds\n";
  return n > 0 ? 0 : 1;
}

// every name of the registration list, then the reader's special texts
int dict(const fs::path &out, const fs::path &table, const fs::path &specials) {
  std::ifstream in(table);
  std::stringstream all;
  all << in.rdbuf();
  std::string s = all.str();
  std::set<std::string> names;
  // an entry reads {number, "name", handler}: each name ends just before ", lsp
  for (size_t end = s.find("\", lsp"); end != std::string::npos; end = s.find("\", lsp", end + 1)) {
    size_t at = end > 0 ? s.rfind('"', end - 1) : std::string::npos;
    if (at == std::string::npos) continue;
    names.insert(s.substr(at + 1, end - at - 1));
  }
  std::ofstream o(out);
  o << "# builtin names\n";
  for (const std::string &n : names) {
    o << "\"";
    for (char c : n) {
      if (c == '"' || c == '\\') o << '\\';
      o << c;
    }
    o << "\"\n";
  }
  std::ifstream sp(specials);
  o << sp.rdbuf();
  std::cout << "dict: " << names.size() << " names\n";
  return names.size() >= 100 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && !strcmp(argv[1], "lines")) return lines(argv[2], argv[3], argv[4]);
  if (argc == 4 && !strcmp(argv[1], "records")) return records(argv[2], argv[3]);
  if (argc == 4 && !strcmp(argv[1], "xlt")) return xlt(argv[2], argv[3]);
  if (argc == 5 && !strcmp(argv[1], "dict")) return dict(argv[2], argv[3], argv[4]);
  if (argc == 4 && !strcmp(argv[1], "manual")) return manual(argv[2], argv[3]);
  std::cerr << "usage: tav_fuzzseed lines OUTDIR TRANSCRIPTS MANUAL | records OUTDIR TRANSCRIPTS | "
               "dict OUT TABLE SPECIALS | xlt OUTDIR GOLDEN | manual OUTDIR MANUAL\n";
  return 2;
}
