// xlttree.cpp - the tree operations of an open XLT: put, find with the
// neighbours, the smallest and largest keys, fetch, cut, and moves of the
// current point.
//
// Walks among siblings go one node per step from the side entry, and no
// walk takes more steps than the node file has records: a cycle of links
// in a damaged file ends in a report, not a loop. When the read cache
// knows the siblings as a consistent list in key order, a long walk jumps
// to the node it would reach step by step and takes its last step from
// there as usual.
#include <utility>

#include "core/report.h"
#include "core/strings.h"
#include "xlt/xlt.h"
#include "xlt/xltcache.h"

namespace {

// plain steps a walk takes before it has the chain of siblings built
enum { WALKBEFORECHAIN = 16 };

void cantuse(const char *routine) { errshow(routine, "使用できない", "can't use"); }
void cantcur(const char *routine) {
  errshow(routine, "現在点が読めない", "can't read current point");
}
void cantside(const char *routine) { errshow(routine, "横が読めない", "can't read side"); }
void cantnext(const char *routine) { errshow(routine, "次が読めない", "can't read next"); }

// The scratch nodes of one operation, each with two string numbers of its
// own; all are released when the operation ends.
struct Scratch {
  XltNode a, b, c;
  Scratch() {
    xltmk(&a);
    xltmk(&b);
    xltmk(&c);
  }
  ~Scratch() {
    xltdrop(&a);
    xltdrop(&b);
    xltdrop(&c);
  }
};

// A walk's bookkeeping: the steps taken, and a jump along the chain of
// siblings when one is known. Moves *b to the node the jump reaches; false
// when there was none (or reading it failed, which a known chain rules out).
struct Walk {
  int16_t x;
  int32_t key;
  int dir;
  int32_t steps = 0, bound;
  bool built = false;
  Walk(int16_t xx, int32_t k, int d) : x(xx), key(k), dir(d), bound(xltcount(xx)) {}

  // false when the walk has taken more steps than there are records
  bool step() {
    if (++steps <= bound) return true;
    xltbroken();
    return false;
  }

  bool jump(XltNode *b) {
    bool make = !built && steps >= WALKBEFORECHAIN;
    if (make) built = true;
    int16_t t = xltchainstep(xltslot(x), b, key, dir, make ? xltpeek : nullptr);
    if (t <= 0 || t == b->node) return false;
    return xltred(x, t, b) >= 0;
  }
};

// A new node takes its parent from the sibling it was compared with; in a
// damaged file that link may name no record, and the put goes no further.
bool parentok(int16_t x, int16_t u) {
  if (u >= 0 && u < xltcount(x)) return true;
  xltbroken();
  return false;
}

// a node that carries the caller's texts
XltNode carrier(int32_t key, int32_t data) {
  XltNode q{};
  q.node = -1;
  q.key = key;
  q.data = data;
  q.placed = true;
  return q;
}

// rewrites node n's data with the caller's text; the scratch node keeps
// its own string numbers for release
int16_t rewrite(int16_t x, int16_t n, const XltNode *c, int32_t data) {
  XltNode w = *c;
  w.data = data;
  return xltwrt(x, n, &w);
}

// Appends q as a new child of u beside b: on b's left (side -1) or right
// (side 1), with c, when given, the sibling on its other side. b's link is
// rewritten first, then c's, so a failure between the two leaves c pointing
// past the new node, never at a node that was not made.
int16_t linknew(int16_t x, XltNode *q, int16_t u, XltNode *b, XltNode *c, int side) {
  if (!parentok(x, u)) return -1;
  int16_t bn = b->node, cn = c ? c->node : 0;
  q->u = u;
  q->d = 0;
  q->l = side < 0 ? cn : bn;
  q->r = side < 0 ? bn : cn;
  uint32_t mark = xltchainmark(xltslot(x));
  int16_t r = xltnew(x, q);
  if (r < 0) return -1;
  (side < 0 ? b->l : b->r) = r;
  if (xltpuc(x, bn, b) < 0) return -1;
  if (c) {
    (side < 0 ? c->r : c->l) = r;
    if (xltpuc(x, cn, c) < 0) return -1;
  }
  xltchainadd(xltslot(x), mark, r, q->l, q->r);
  return r;
}

int16_t putlef(int16_t x, XltNode *q, XltNode *b, XltNode *c) {
  Walk w(x, q->key, -1);
  for (;;) {
    int16_t l = b->l, u = b->u;
    if (l == 0) return linknew(x, q, u, b, nullptr, -1);
    if (!w.step()) return -1;
    if (w.jump(b)) continue;
    if (xltred(x, l, c) < 0) {
      cantnext("xltputlef");
      return -1;
    }
    int cmp = xltkeycmp(q->key, c);
    if (cmp < 0) {
      std::swap(b, c);
      continue;
    }
    if (cmp == 0) return rewrite(x, l, c, q->data);
    return linknew(x, q, u, b, c, -1);
  }
}

int16_t putrig(int16_t x, XltNode *q, XltNode *b, XltNode *c) {
  Walk w(x, q->key, 1);
  for (;;) {
    int16_t rr = b->r, u = b->u;
    if (rr == 0) return linknew(x, q, u, b, nullptr, 1);
    if (!w.step()) return -1;
    if (w.jump(b)) continue;
    if (xltred(x, rr, c) < 0) {
      cantnext("xltputrig");
      return -1;
    }
    int cmp = xltkeycmp(q->key, c);
    if (cmp > 0) {
      std::swap(b, c);
      continue;
    }
    if (cmp == 0) return rewrite(x, rr, c, q->data);
    return linknew(x, q, u, b, c, 1);
  }
}

int16_t fndlef(int16_t x, int32_t key, XltNode *b, XltNode *c, int16_t *left, int16_t *right) {
  Walk w(x, key, -1);
  for (;;) {
    int16_t l = b->l;
    if (l == 0) {
      *left = 0;
      *right = b->node;
      return -1;
    }
    if (!w.step()) return -1;
    if (w.jump(b)) continue;
    if (xltred(x, l, c) < 0) {
      cantnext("xltfndlef");
      return -1;
    }
    int cmp = xltkeycmp(key, c);
    if (cmp < 0) {
      std::swap(b, c);
      continue;
    }
    if (cmp == 0) {
      *left = c->l;
      *right = c->r;
      return c->node;
    }
    *left = c->node;
    *right = c->r;
    return -1;
  }
}

int16_t fndrig(int16_t x, int32_t key, XltNode *b, XltNode *c, int16_t *left, int16_t *right) {
  Walk w(x, key, 1);
  for (;;) {
    int16_t rr = b->r;
    if (rr == 0) {
      *left = b->node;
      *right = 0;
      return -1;
    }
    if (!w.step()) return -1;
    if (w.jump(b)) continue;
    if (xltred(x, rr, c) < 0) {
      cantnext("xltfndrig");
      return -1;
    }
    int cmp = xltkeycmp(key, c);
    if (cmp > 0) {
      std::swap(b, c);
      continue;
    }
    if (cmp == 0) {
      *left = c->l;
      *right = c->r;
      return c->node;
    }
    *left = c->l;
    *right = c->node;
    return -1;
  }
}

// the end of the children reached by following one link from the side entry
int16_t endward(int16_t x, bool leftward) {
  if (xltchk(x) != 0) return -1;
  xltbegin(x);
  XltNode a;
  xltmk(&a);
  int16_t r = -1;
  if (xltred(x, xltslot(x)->cur, &a) >= 0) {
    r = a.d;
    int32_t bound = xltcount(x);
    for (int32_t steps = 0;; steps++) {
      if (steps > bound) {
        xltbroken();
        r = -1;
        break;
      }
      if (xltred(x, r, &a) < 0) {
        r = -1;
        break;
      }
      int16_t next = leftward ? a.l : a.r;
      if (next <= 0) break;
      r = next;
    }
  }
  xltdrop(&a);
  return r;
}

// a node read into two new string numbers; one of them is handed back,
// the other released
int32_t readone(int16_t x, int16_t n, bool wantkey) {
  XltNode q;
  xltmk(&q);
  if (xltred(x, n, &q) < 0 || !xltplace(&q)) {
    xltdrop(&q);
    return -1;
  }
  nstfree(wantkey ? q.data : q.key);
  return wantkey ? q.key : q.data;
}

}  // namespace

int16_t xltput(int16_t x, int32_t key, int32_t data) {
  Scratch t;
  XltNode q = carrier(key, data);
  int16_t r = -1;
  if (xltchk(x) != 0) {
    cantuse("xltput");
    return -1;
  }
  xltbegin(x);
  int16_t cur = xltslot(x)->cur;
  if (xltred(x, cur, &t.a) < 0) {
    cantcur("xltput");
  } else if (t.a.d == 0) {
    q.u = cur;
    q.l = q.d = q.r = 0;
    r = xltnew(x, &q);
  } else if (xltred(x, t.a.d, &t.b) < 0) {
    cantside("xltput");
  } else {
    int c = xltkeycmp(key, &t.b);
    if (c < 0)
      r = putlef(x, &q, &t.b, &t.c);
    else if (c > 0)
      r = putrig(x, &q, &t.b, &t.c);
    else
      r = rewrite(x, t.a.d, &t.b, data);
  }
  // a put whose links could not all be written is no put: the node may
  // be out of reach
  if (r >= 0) {
    t.a.d = r;
    if (xltpuc(x, cur, &t.a) < 0) r = -1;
  }
  xltflush(x);
  return r;
}

int16_t xltfndnbr(int16_t x, int32_t key, int16_t *left, int16_t *right) {
  *left = *right = 0;
  if (xltchk(x) != 0) {
    cantuse("xltfnd");
    return -1;
  }
  xltbegin(x);
  Scratch t;
  if (xltred(x, xltslot(x)->cur, &t.a) < 0) {
    cantcur("xltfnd");
    return -1;
  }
  if (t.a.d == 0) return -1;
  if (xltred(x, t.a.d, &t.b) < 0) {
    cantside("xltfnd");
    return -1;
  }
  int c = xltkeycmp(key, &t.b);
  if (c == 0) {
    *left = t.b.l;
    *right = t.b.r;
    return t.b.node;
  }
  if (c < 0) return fndlef(x, key, &t.b, &t.c, left, right);
  return fndrig(x, key, &t.b, &t.c, left, right);
}

int16_t xltfnd(int16_t x, int32_t key) {
  int16_t left, right;
  return xltfndnbr(x, key, &left, &right);
}

int16_t xltlefend(int16_t x) { return endward(x, true); }
int16_t xltrigend(int16_t x) { return endward(x, false); }

int32_t xltdat(int16_t x, int32_t key) {
  int16_t n = xltfnd(x, key);
  if (n < 0) return -1;
  return readone(x, n, false);
}

int32_t xltnbr(int16_t x, int32_t key, char mode) {
  int16_t n = -1, left = 0, right = 0;
  switch (mode) {
    case 'L': n = xltlefend(x); break;
    case 'R': n = xltrigend(x); break;
    case 'l': xltfndnbr(x, key, &left, &right); n = left; break;
    case 'r': xltfndnbr(x, key, &left, &right); n = right; break;
    default: return -1;
  }
  if (n <= 0) return -1;
  int32_t s = readone(x, n, true);
  // in a damaged file a link may name a sibling on the wrong side of the
  // key; a walk that took it would go back and never end
  if (s >= 0 && (mode == 'l' || mode == 'r')) {
    int c = nstcmp(s, key);
    if (mode == 'r' ? c <= 0 : c >= 0) {
      xltbroken();
      nstfree(s);
      return -1;
    }
  }
  return s;
}

// Every record the cut rewrites is read before the first write, so no
// link is ever taken from a record that could not be read: a failed read
// leaves the files as they were.
int32_t xltdel(int16_t x, int32_t key) {
  int16_t c = xltfnd(x, key);
  if (c < 0) return -1;
  xltbegin(x);
  Scratch t;
  XltNode nd;
  xltmk(&nd);
  bool ok = xltred(x, c, &nd) >= 0;
  ok = ok && (nd.l == 0 || xltred(x, nd.l, &t.a) >= 0);
  ok = ok && (c == 0 || xltred(x, nd.u, &t.b) >= 0);
  ok = ok && (nd.r == 0 || xltred(x, nd.r, &t.c) >= 0);
  ok = ok && xltplace(&nd);
  if (!ok) {
    xltdrop(&nd);
    return -1;
  }
  // the first link that cannot be written ends the cut as a failure
  if (nd.l != 0) {
    t.a.r = nd.r;
    ok = xltpuc(x, nd.l, &t.a) >= 0;
  }
  if (ok && c != 0) {
    t.b.d = nd.l != 0 ? nd.l : nd.r;
    ok = xltpuc(x, nd.u, &t.b) >= 0;
  }
  if (ok && nd.r != 0) {
    t.c.l = nd.l;
    ok = xltpuc(x, nd.r, &t.c) >= 0;
  }
  xltflush(x);
  if (!ok) {
    xltdrop(&nd);
    return -1;
  }
  nstfree(nd.key);
  return nd.data;
}

int16_t xltdown(int16_t x, int32_t key) {
  int16_t n = xltfnd(x, key);
  if (n < 0) {
    int32_t e = nstmake("");
    n = xltput(x, key, e);
    nstfree(e);
  }
  if (n < 0) return -1;
  xltslot(x)->cur = n;
  return n;
}

int16_t xltmove(int16_t x, int32_t b) {
  int16_t r;
  if (b < 0) {
    if (xltchk(x) != 0) return -1;
    xltbegin(x);
    XltNode a;
    xltmk(&a);
    r = xltred(x, xltslot(x)->cur, &a) >= 0 ? a.u : -1;
    xltdrop(&a);
  } else {
    xltbegin(x);
    XltNode a;
    xltmk(&a);
    r = xltred(x, b, &a);
    xltdrop(&a);
  }
  if (r < 0) return -1;
  xltslot(x)->cur = r;
  return r;
}
