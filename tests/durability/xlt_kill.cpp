// xlt_kill.cpp - durability of XLT puts: a long stream of puts and updates
// runs through the real interpreter, which is killed with SIGKILL at a
// random moment; every put whose result was read must then read back from
// the reopened files, and no link in the node file may name a node past the
// last whole record.
//
// With "mixed" the stream also holds cuts and updates shorter and longer,
// and the reopened files are walked: every acknowledged change is there
// (a put's key with its data, an update's new data, a cut key gone), and
// the walk by xltright gives exactly the keys expected, in ascending order;
// for a change whose result was not read either outcome is allowed.
//
// usage: tav_xlt_kill <tav binary> [rounds] [mixed]
//   TAV_KILL_SEED=n  replays one run (the seed is printed on failure)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string PROMPT = "\n\033[7mTAV\033[0m ";

struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
};

Child spawn(const char *tav, const std::string &dir) {
  int inpipe[2], outpipe[2];
  if (pipe(inpipe) != 0 || pipe(outpipe) != 0) {
    perror("pipe");
    exit(2);
  }
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(inpipe[0], 0);
    dup2(outpipe[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    close(inpipe[1]);
    close(outpipe[0]);
    setenv("TAV_CONSOLE", "utf-8", 1);
    execl(tav, tav, (char *)nullptr);
    _exit(127);
  }
  close(inpipe[0]);
  close(outpipe[1]);
  c.in = inpipe[1];
  c.out = outpipe[0];
  return c;
}

// The results of the lines, in order, as they complete: a result is
// complete once the prompt after it has arrived.
struct Results {
  std::string buf;
  size_t done = 0;  // where the next unconsumed prompt starts
  std::vector<std::string> lines;
  // reads once from the child; false at the end of its output
  bool more(int fd) {
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buf.append(chunk, (size_t)n);
    for (;;) {
      size_t p = buf.find(PROMPT, done);
      if (p == std::string::npos) break;
      // the text before the first prompt is no result
      if (done > 0) {
        std::string line = buf.substr(done, p - done);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
      }
      done = p + PROMPT.size();
    }
    return true;
  }
};

// Feeds the script to the child, kills it with SIGKILL once the given
// number of results after the open have come and a moment more has
// passed, and gives every result that arrived (all count as acknowledged).
Results feedandkill(Child &c, const std::string &script, int acks_before_kill, int extra_us) {
  std::thread writer([&] {
    size_t at = 0;
    while (at < script.size()) {
      ssize_t n = write(c.in, script.data() + at, script.size() - at);
      if (n <= 0) break;  // the child is gone
      at += (size_t)n;
    }
  });
  Results r;
  while ((int)r.lines.size() < 1 + acks_before_kill && r.more(c.out)) {
  }
  usleep((useconds_t)extra_us);
  // whatever has arrived by now counts as acknowledged too
  fcntl(c.out, F_SETFL, O_NONBLOCK);
  kill(c.pid, SIGKILL);
  while (r.more(c.out)) {
  }
  int status;
  waitpid(c.pid, &status, 0);
  close(c.in);
  writer.join();
  close(c.out);
  return r;
}

bool fail(unsigned seed, const std::string &why) {
  fprintf(stderr, "xlt durability: FAILED (seed %u, set TAV_KILL_SEED=%u to replay): %s\n",
          seed, seed, why.c_str());
  return false;
}

std::string randomtext(std::mt19937 &rng, int most) {
  std::uniform_int_distribution<int> len(0, most), ch(0, 35);
  std::string s;
  for (int i = len(rng); i > 0; i--) {
    int c = ch(rng);
    s.push_back((char)(c < 10 ? '0' + c : 'a' + c - 10));
  }
  return s;
}

int hexfield(const std::string &rec, size_t at, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; i++) {
    char c = rec[at + i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

std::string slurp(const std::string &path) {
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return s;
  int c;
  while ((c = getc(f)) != EOF) s.push_back((char)c);
  fclose(f);
  return s;
}

// one kill: the puts sent, the results read, the files checked
bool round(const char *tav, unsigned seed) {
  std::mt19937 rng(seed);
  char tmpl[] = "/tmp/tav-kill-XXXXXX";
  if (!mkdtemp(tmpl)) return fail(seed, "mkdtemp");
  std::string dir = tmpl;

  // the stream: puts of new keys in random order, with updates of keys
  // already sent mixed in (longer and shorter data)
  std::vector<std::pair<std::string, std::string>> puts;
  std::vector<std::string> keys;
  std::uniform_int_distribution<int> pick(0, 99);
  for (int i = 0; i < 4000; i++) {
    if (!keys.empty() && pick(rng) < 25) {
      std::uniform_int_distribution<size_t> old(0, keys.size() - 1);
      puts.push_back({keys[old(rng)], randomtext(rng, 40)});
    } else {
      std::string k = "k";
      k += randomtext(rng, 6) + std::to_string(i);
      keys.push_back(k);
      puts.push_back({k, randomtext(rng, 30)});
    }
  }
  std::uniform_int_distribution<int> killafter(20, 2500), extra(0, 3000);
  int acks_before_kill = killafter(rng);
  int extra_us = extra(rng);

  Child c = spawn(tav, dir);
  std::string script = "(xltopen \"d\")\n";
  for (auto &p : puts) script += "(xltput 0 \"" + p.first + "\" \"" + p.second + "\")\n";
  Results r = feedandkill(c, script, acks_before_kill, extra_us);

  if (r.lines.empty() || r.lines[0] != "0")
    return fail(seed, "xltopen gave " + (r.lines.empty() ? std::string("nothing") : r.lines[0]));
  size_t acked = r.lines.size() - 1;
  // for each key: the data of its last acknowledged put, and every later one
  // sent (one of them may have been written when the kill came)
  std::map<std::string, std::set<std::string>> allowed;
  std::map<std::string, std::string> last;
  for (size_t i = 0; i < acked && i < puts.size(); i++) {
    const std::string &res = r.lines[i + 1];
    if (res.empty() || res[0] < '0' || res[0] > '9')
      return fail(seed, "put " + std::to_string(i) + " gave " + res);
    last[puts[i].first] = puts[i].second;
  }
  for (auto &kv : last) allowed[kv.first].insert(kv.second);
  for (size_t i = acked; i < puts.size(); i++)
    if (allowed.count(puts[i].first)) allowed[puts[i].first].insert(puts[i].second);

  // no link past the last whole record
  std::string node = slurp(dir + "/d.XLP");
  size_t count = node.size() / 30;
  for (size_t n = 0; n < count; n++) {
    std::string rec = node.substr(n * 30, 30);
    for (int f = 0; f < 4; f++) {
      int link = hexfield(rec, (size_t)f * 4, 4);
      if (link < 0 || (size_t)link >= count)
        return fail(seed, "record " + std::to_string(n) + " field " + std::to_string(f) +
                              " names " + std::to_string(link) + " of " + std::to_string(count));
    }
  }

  // every acknowledged key reads back through a fresh interpreter
  Child v = spawn(tav, dir);
  std::string check = "(xltopen \"d\")\n";
  std::vector<std::string> order;
  for (auto &kv : last) {
    order.push_back(kv.first);
    check += "(xltget 0 \"" + kv.first + "\")\n";
  }
  std::thread vwriter([&] {
    size_t at = 0;
    while (at < check.size()) {
      ssize_t n = write(v.in, check.data() + at, check.size() - at);
      if (n <= 0) break;
      at += (size_t)n;
    }
    close(v.in);
  });
  Results got;
  while (got.more(v.out)) {
  }
  vwriter.join();
  close(v.out);
  int status;
  waitpid(v.pid, &status, 0);
  if (got.lines.size() < order.size() + 1)
    return fail(seed, "the check gave " + std::to_string(got.lines.size()) + " results for " +
                          std::to_string(order.size() + 1) + " lines");
  for (size_t i = 0; i < order.size(); i++) {
    std::string res = got.lines[i + 1];
    std::string data = res.size() >= 2 ? res.substr(1, res.size() - 2) : "";
    if (res.size() < 2 || res[0] != '"' || res.back() != '"' || !allowed[order[i]].count(data))
      return fail(seed, "key " + order[i] + " read back as " + res + " after " +
                            std::to_string(acked) + " acknowledged puts");
  }
  printf("seed %u: %zu puts acknowledged before the kill, %zu keys read back, %zu records\n",
         seed, acked, order.size(), count);
  std::string rm = "rm -rf '" + dir + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
  return true;
}

// sends one line and waits for its result
std::string ask(Child &c, Results &r, const std::string &line) {
  size_t want = r.lines.size() + 1;
  std::string l = line + "\n";
  if (write(c.in, l.data(), l.size()) != (ssize_t)l.size()) return "<write failed>";
  while (r.lines.size() < want)
    if (!r.more(c.out)) return "<no result>";
  return r.lines[want - 1];
}

struct Op {
  char kind;  // p put (new key or update), c cut
  std::string key, data;
};

// one kill in a stream of puts, updates and cuts
bool mixedround(const char *tav, unsigned seed) {
  std::mt19937 rng(seed);
  char tmpl[] = "/tmp/tav-kill-XXXXXX";
  if (!mkdtemp(tmpl)) return fail(seed, "mkdtemp");
  std::string dir = tmpl;

  std::vector<Op> ops;
  std::vector<std::string> present;  // as the stream goes, without a kill
  std::map<std::string, std::string> datanow;
  std::uniform_int_distribution<int> pick(0, 99);
  for (int i = 0; i < 3000; i++) {
    int p = pick(rng);
    if (!present.empty() && p < 20) {
      std::uniform_int_distribution<size_t> at(0, present.size() - 1);
      size_t j = at(rng);
      ops.push_back({'c', present[j], ""});
      datanow.erase(present[j]);
      present.erase(present.begin() + (long)j);
    } else if (!present.empty() && p < 45) {
      std::uniform_int_distribution<size_t> at(0, present.size() - 1);
      const std::string &k = present[at(rng)];
      // shorter (rewritten in place) or longer (appended)
      std::string d = p < 32 ? datanow[k].substr(0, datanow[k].size() / 2) : datanow[k] + randomtext(rng, 20) + "x";
      ops.push_back({'p', k, d});
      datanow[k] = d;
    } else {
      // the "-" keeps every new key apart from all others
      std::string k = "k";
      k += randomtext(rng, 5) + "-" + std::to_string(i);
      std::string d = randomtext(rng, 30);
      ops.push_back({'p', k, d});
      present.push_back(k);
      datanow[k] = d;
    }
  }
  std::uniform_int_distribution<int> killafter(20, 2000), extra(0, 3000);
  int acks_before_kill = killafter(rng);
  int extra_us = extra(rng);

  Child c = spawn(tav, dir);
  std::string script = "(xltopen \"d\")\n";
  for (const Op &o : ops)
    script += o.kind == 'c' ? "(xltcut 0 \"" + o.key + "\")\n"
                            : "(xltput 0 \"" + o.key + "\" \"" + o.data + "\")\n";
  Results r = feedandkill(c, script, acks_before_kill, extra_us);

  if (r.lines.empty() || r.lines[0] != "0")
    return fail(seed, "xltopen gave " + (r.lines.empty() ? std::string("nothing") : r.lines[0]));
  size_t acked = r.lines.size() - 1;
  if (acked > ops.size()) acked = ops.size();
  // the state the acknowledged changes make; a value "" marks no key
  std::map<std::string, std::string> sure;
  for (size_t i = 0; i < acked; i++) {
    const Op &o = ops[i];
    const std::string &res = r.lines[i + 1];
    if (o.kind == 'p') {
      if (res.empty() || res[0] < '0' || res[0] > '9')
        return fail(seed, "put " + std::to_string(i) + " gave " + res);
      sure[o.key] = "\"" + o.data + "\"";
    } else {
      if (res != "\"" + sure[o.key].substr(1, sure[o.key].size() - 2) + "\"")
        return fail(seed, "cut " + std::to_string(i) + " of " + o.key + " gave " + res);
      sure[o.key] = "nil";
    }
  }
  // what each key may read as: its sure state, or the outcome of any
  // change to it sent after the last acknowledgment
  std::map<std::string, std::set<std::string>> allowed;
  for (auto &kv : sure) allowed[kv.first].insert(kv.second);
  for (size_t i = acked; i < ops.size(); i++) {
    const Op &o = ops[i];
    if (!allowed.count(o.key)) allowed[o.key].insert("nil");
    allowed[o.key].insert(o.kind == 'c' ? "nil" : "\"" + o.data + "\"");
  }

  std::string node = slurp(dir + "/d.XLP");
  size_t count = node.size() / 30;
  for (size_t n = 0; n < count; n++) {
    std::string rec = node.substr(n * 30, 30);
    for (int f = 0; f < 4; f++) {
      int link = hexfield(rec, (size_t)f * 4, 4);
      if (link < 0 || (size_t)link >= count)
        return fail(seed, "record " + std::to_string(n) + " field " + std::to_string(f) +
                              " names " + std::to_string(link) + " of " + std::to_string(count));
    }
  }

  Child v = spawn(tav, dir);
  Results got;
  if (ask(v, got, "(xltopen \"d\")") != "0") return fail(seed, "the check could not open the pair");
  for (auto &kv : allowed) {
    std::string res = ask(v, got, "(xltget 0 \"" + kv.first + "\")");
    if (!kv.second.count(res))
      return fail(seed, "key " + kv.first + " read back as " + res + " after " +
                            std::to_string(acked) + " acknowledged changes");
  }
  // the walk: ascending, every key surely present, no key surely absent
  std::string key = "nil", last;
  std::set<std::string> walked;
  for (size_t steps = 0;; steps++) {
    std::string res = ask(v, got, "(xltright 0 " + key + ")");
    if (res == "nil") break;
    if (res.size() < 2 || res[0] != '"' || steps > count)
      return fail(seed, "the walk gave " + res + " at step " + std::to_string(steps));
    std::string k = res.substr(1, res.size() - 2);
    if (!last.empty() && k <= last) return fail(seed, "the walk went from " + last + " to " + k);
    if (!allowed.count(k) || (allowed[k].size() == 1 && allowed[k].count("nil")))
      return fail(seed, "the walk gave " + k + ", which should be gone");
    walked.insert(k);
    last = k;
    key = res;
  }
  for (auto &kv : allowed)
    if (kv.second.size() == 1 && !kv.second.count("nil") && !walked.count(kv.first))
      return fail(seed, "the walk missed " + kv.first);
  close(v.in);
  while (got.more(v.out)) {
  }
  close(v.out);
  int status;
  waitpid(v.pid, &status, 0);
  printf("seed %u: %zu changes acknowledged before the kill, %zu keys walked, %zu records\n",
         seed, acked, walked.size(), count);
  std::string rm = "rm -rf '" + dir + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <tav binary> [rounds] [mixed]\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  int rounds = argc > 2 ? atoi(argv[2]) : 5;
  bool mixed = argc > 3 && strcmp(argv[3], "mixed") == 0;
  const char *fixed = getenv("TAV_KILL_SEED");
  unsigned base = fixed ? (unsigned)strtoul(fixed, nullptr, 10)
                        : (unsigned)std::random_device{}();
  if (fixed) rounds = 1;
  // the child starts in a directory of its own
  char *tav = realpath(argv[1], nullptr);
  if (!tav) {
    perror(argv[1]);
    return 2;
  }
  for (int i = 0; i < rounds; i++)
    if (!(mixed ? mixedround(tav, base + (unsigned)i) : round(tav, base + (unsigned)i))) {
      free(tav);
      return 1;
    }
  free(tav);
  printf("xlt durability: all %d rounds held\n", rounds);
  return 0;
}
