// xltcache.cpp - the read cache of the XLT pairs, one block made at start-up.
//
// Records are kept direct-mapped by pair and node number, with their key
// and data texts in an arena that is emptied between operations when it
// runs low. Only texts that read exactly as the string area would take
// them are kept, so a record served from here yields what reading the
// files would. Every write goes through the record operations, which tell
// the cache. An in-place rewrite of a text keeps the pair's records only
// while the cached entries are known not to meet: in a damaged file the
// bytes rewritten may belong to texts of other records too, and then the
// whole pair is forgotten.
//
// The chain is one list of siblings checked link by link and key by key;
// a walk among those siblings may then find in one binary search the node
// it would reach step by step.
#include "xlt/xltcache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/strings.h"

namespace {

enum : uint32_t {
  CACHERECS = 32768,         // a power of two: one pair of any size maps without conflicts
  ARENABYTES = 4u << 20,
  CHAINMAX = XLTMAXNODE + 1,
};

struct CacheRec {
  uint32_t id;   // the pair's cache name; 0 empty
  uint32_t gen;  // the arena generation the texts belong to
  int16_t node;
  XltFields f;
  uint32_t keyoff, dataoff;
  int32_t keylen, datalen;
};

struct Chain {
  uint32_t id, linkgen, gen;  // valid while all three are unchanged; id 0: none
  int32_t n;
  int16_t node[CHAINMAX];
  const uint8_t *key[CHAINMAX];
  int32_t keylen[CHAINMAX];
  // the last node a chain could not be built from, at the same names
  uint32_t badid, badlinkgen, badgen;
  int16_t badnode;
};

// The text entries of one pair's cached records, each as the bytes it
// spans (prefix, text, CR LF) and the record and texts that own it. While
// no two of them meet, rewriting one entry in place changes no other cached
// text, and the cache keeps the pair.
enum { RANGEMAX = 16384 };
struct Ranges {
  uint32_t id;    // the pair; 0 none
  bool disjoint;  // false once two entries met, or the set ran full
  int32_t n;
  int32_t start[RANGEMAX], end[RANGEMAX], owner[RANGEMAX];  // sorted by start
};

struct Cache {
  CacheRec recs[CACHERECS];
  Ranges ranges;
  uint32_t gen, used;
  uint32_t lastid;
  Chain chain;
  uint8_t arena[ARENABYTES];
};

Cache *cache;

inline CacheRec *slotof(uint32_t id, int16_t n) {
  return &cache->recs[((uint32_t)n + id * 4099u) & (CACHERECS - 1)];
}

CacheRec *lookup(const XltSlot *s, int16_t n) {
  if (!cache || s->cacheid == 0) return nullptr;
  CacheRec *r = slotof(s->cacheid, n);
  if (r->id != s->cacheid || r->node != n || r->gen != cache->gen) return nullptr;
  return r;
}

// room in the arena; UINT32_MAX when there is none
uint32_t take(int32_t len) {
  if (len < 0 || (uint32_t)len > ARENABYTES - cache->used) return UINT32_MAX;
  uint32_t at = cache->used;
  cache->used += (uint32_t)len;
  return at;
}

bool keep(const uint8_t *bytes, int32_t len, uint32_t *off) {
  *off = take(len);
  if (*off == UINT32_MAX) return false;
  if (len > 0) memcpy(cache->arena + *off, bytes, (size_t)len);
  return true;
}

// one text entry, read the way nstfef reads it, into the arena; false when
// it does not lie wholly before the end mark, could not be placed in the
// string area, or does not fit
bool readtext(XltSlot *s, int32_t pos, uint32_t *off, int32_t *len) {
  if (pos < 0 || pos >= s->textbytes) return false;
  uint8_t head[8];
  ssize_t got = pread(fileno(s->texts), head, sizeof head, (off_t)pos);
  uint32_t l = 0;
  int shift = 0, prefix = 0;
  for (;;) {
    if (prefix >= got || shift > 30) return false;
    int c = head[prefix++];
    if (c >= 0x50) {
      l += (uint32_t)(c - 0x50) << shift;
      shift += 5;
      continue;
    }
    if (c < 0x30) return false;
    l += (uint32_t)(c - 0x30) << shift;
    break;
  }
  if (l > 0x7FFFFFFFu || (int64_t)prefix + l > estsize()) return false;
  if ((int64_t)pos + prefix + l > (int64_t)s->textbytes - 1) return false;
  *off = take((int32_t)l);
  if (*off == UINT32_MAX) return false;
  uint8_t *d = cache->arena + *off;
  // what the first read brought already
  uint32_t have = (uint32_t)got - (uint32_t)prefix;
  if (have > l) have = l;
  memcpy(d, head + prefix, have);
  if (have < l && pread(fileno(s->texts), d + have, l - have, (off_t)(pos + prefix + (int32_t)have)) !=
                      (ssize_t)(l - have))
    return false;
  *len = (int32_t)l;
  return true;
}

void textsof(const CacheRec *r, XltText *key, XltText *data) {
  if (key) *key = XltText{cache->arena + r->keyoff, r->keylen};
  if (data) *data = XltText{cache->arena + r->dataoff, r->datalen};
}

void forgetchain() { cache->chain.id = 0; }

inline int32_t entryend(int32_t pos, int32_t len) { return pos + estprefixlen(len) + len + 2; }
// the node and which of its texts (1 key, 2 data; a root's key and data
// share one entry)
inline int32_t ownerof(int16_t n, bool data) { return n * 4 + (data ? 2 : 1); }

// the first entry starting at or after pos
int32_t rangeat(const Ranges &g, int32_t pos) {
  int32_t lo = 0, hi = g.n;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (g.start[mid] < pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void addrange(const XltSlot *s, int32_t start, int32_t end, int32_t owner) {
  Ranges &g = cache->ranges;
  if (g.id != s->cacheid) {
    g.id = s->cacheid;
    g.n = 0;
    g.disjoint = true;
  }
  if (!g.disjoint) return;
  int32_t i = (g.n == 0 || start >= g.end[g.n - 1]) ? g.n : rangeat(g, start);
  // the same entry of the same node, kept before: nothing new but its use
  if (i < g.n && g.start[i] == start && g.end[i] == end && g.owner[i] / 4 == owner / 4) {
    g.owner[i] |= owner;
    return;
  }
  if ((i > 0 && g.end[i - 1] > start) || (i < g.n && g.start[i] < end) || g.n >= RANGEMAX) {
    g.disjoint = false;
    return;
  }
  int32_t move = g.n - i;
  if (move > 0) {
    memmove(&g.start[i + 1], &g.start[i], sizeof(int32_t) * (size_t)move);
    memmove(&g.end[i + 1], &g.end[i], sizeof(int32_t) * (size_t)move);
    memmove(&g.owner[i + 1], &g.owner[i], sizeof(int32_t) * (size_t)move);
  }
  g.start[i] = start;
  g.end[i] = end;
  g.owner[i] = owner;
  g.n++;
}

void addranges(const XltSlot *s, int16_t n, const CacheRec &r) {
  addrange(s, r.f.keypos, entryend(r.f.keypos, r.keylen), ownerof(n, false));
  addrange(s, r.f.datapos, entryend(r.f.datapos, r.datalen), ownerof(n, true));
}

// whether writing [at, end) as node n's data can change no other cached
// text; the owner's entry is shortened to what is written
bool rewritable(const XltSlot *s, int16_t n, int32_t at, int32_t end) {
  Ranges &g = cache->ranges;
  if (g.id != s->cacheid || !g.disjoint) return false;
  for (int32_t j = rangeat(g, end) - 1; j >= 0 && g.end[j] > at; j--) {
    if (g.owner[j] != ownerof(n, true) || g.start[j] != at) return false;
    g.end[j] = end;
  }
  return true;
}

bool samelinks(const XltFields &a, const XltFields &b) { return a.l == b.l && a.r == b.r; }

}  // namespace

int xltcacheini() {
  if (cache) return 0;
  cache = (Cache *)calloc(1, sizeof(Cache));
  return cache ? 0 : -1;
}

void xltcacheend() {
  free(cache);
  cache = nullptr;
}

uint32_t xltcachenewid() {
  if (!cache) return 0;
  if (++cache->lastid == 0) ++cache->lastid;
  return cache->lastid;
}

void xltcachebegin() {
  if (!cache || cache->used <= ARENABYTES / 4 * 3) return;
  cache->gen++;
  cache->used = 0;
  forgetchain();
}

bool xltcacheget(const XltSlot *s, int16_t n, XltFields *f, XltText *key, XltText *data) {
  CacheRec *r = lookup(s, n);
  if (!r) return false;
  *f = r->f;
  textsof(r, key, data);
  return true;
}

bool xltcachefill(XltSlot *s, int16_t n, const XltFields &f, XltText *key, XltText *data) {
  if (!cache || s->cacheid == 0) return false;
  uint32_t mark = cache->used;
  uint32_t koff, doff;
  int32_t klen, dlen;
  if (!readtext(s, f.keypos, &koff, &klen) || !readtext(s, f.datapos, &doff, &dlen)) {
    cache->used = mark;
    return false;
  }
  CacheRec *r = slotof(s->cacheid, n);
  *r = CacheRec{s->cacheid, cache->gen, n, f, koff, doff, klen, dlen};
  addranges(s, n, *r);
  textsof(r, key, data);
  return true;
}

void xltcachenew(XltSlot *s, int16_t n, const XltFields &f, int32_t key, int32_t data) {
  if (!cache || s->cacheid == 0) return;
  CacheRec *r = slotof(s->cacheid, n);
  r->id = 0;
  uint32_t mark = cache->used, koff, doff;
  int32_t klen = nstlen(key), dlen = nstlen(data);
  if (!keep(nstptr(key), klen, &koff) || !keep(nstptr(data), dlen, &doff)) {
    cache->used = mark;
    return;
  }
  *r = CacheRec{s->cacheid, cache->gen, n, f, koff, doff, klen, dlen};
  addranges(s, n, *r);
}

void xltcacheset(XltSlot *s, int16_t n, const XltFields &f) {
  CacheRec *r = lookup(s, n);
  if (!r) {
    s->linkgen++;
    return;
  }
  if (!samelinks(r->f, f)) s->linkgen++;
  if (r->f.keypos != f.keypos || r->f.datapos != f.datapos) {
    r->id = 0;  // the texts it names are not the ones kept
    s->linkgen++;
    return;
  }
  r->f = f;
}

void xltcachedata(XltSlot *s, int16_t n, const XltFields &f, int32_t data, bool inplace) {
  if (!cache || s->cacheid == 0) return;
  int32_t len = nstlen(data);
  if (inplace && !rewritable(s, n, f.datapos, entryend(f.datapos, len))) {
    s->cacheid = xltcachenewid();  // another cached text may share those bytes
    return;
  }
  CacheRec *r = lookup(s, n);
  if (!r) {
    s->linkgen++;
    return;
  }
  if (!samelinks(r->f, f)) s->linkgen++;
  uint32_t off;
  if (r->f.keypos != f.keypos || !keep(nstptr(data), len, &off)) {
    r->id = 0;
    s->linkgen++;
    return;
  }
  r->f = f;
  r->dataoff = off;
  r->datalen = len;
  if (!inplace) addrange(s, f.datapos, entryend(f.datapos, len), ownerof(n, true));
}

bool xltcachelen(const XltSlot *s, int16_t n, XltFields *f, int32_t *datalen) {
  CacheRec *r = lookup(s, n);
  if (!r) return false;
  *f = r->f;
  *datalen = r->datalen;
  return true;
}

// ---- the chain ----

namespace {

int bytescmp(const uint8_t *a, int32_t la, const uint8_t *b, int32_t lb) {
  int32_t n = la < lb ? la : lb;
  int c = n > 0 ? memcmp(a, b, (size_t)n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

bool chainvalid(const XltSlot *s) {
  const Chain &c = cache->chain;
  return c.id != 0 && c.id == s->cacheid && c.linkgen == s->linkgen && c.gen == cache->gen;
}

// the siblings linked with node b, checked pair by pair: each names the
// other, keys strictly ascending, both ends open, every record readable
// without a report; at most as many as the node file has records
bool build(XltSlot *s, int16_t b, XltPeek peek) {
  Chain &c = cache->chain;
  c.id = 0;
  int32_t bound = s->nodebytes / XLTRECBYTES;
  static int16_t left[CHAINMAX];
  static XltText leftkey[CHAINMAX];
  XltFields f, g;
  XltText k, kn;
  if (!peek(s, b, &f, &k)) return false;
  // leftward from b, then reversed in front of b
  int32_t nl = 0;
  XltFields at = f;
  XltText atkey = k;
  int16_t atnode = b;
  while (at.l != 0) {
    if (nl + 1 >= bound || nl + 1 >= (int32_t)CHAINMAX) return false;
    int16_t prev = at.l;
    if (!peek(s, prev, &g, &kn) || g.r != atnode ||
        bytescmp(kn.bytes, kn.len, atkey.bytes, atkey.len) >= 0)
      return false;
    left[nl] = prev;
    leftkey[nl] = kn;
    nl++;
    at = g;
    atkey = kn;
    atnode = prev;
  }
  int32_t n = 0;
  for (int32_t i = nl - 1; i >= 0; i--, n++) {
    c.node[n] = left[i];
    c.key[n] = leftkey[i].bytes;
    c.keylen[n] = leftkey[i].len;
  }
  c.node[n] = b;
  c.key[n] = k.bytes;
  c.keylen[n] = k.len;
  n++;
  at = f;
  atkey = k;
  atnode = b;
  while (at.r != 0) {
    if (n + 1 > bound || n + 1 > (int32_t)CHAINMAX) return false;
    int16_t next = at.r;
    if (!peek(s, next, &g, &kn) || g.l != atnode ||
        bytescmp(atkey.bytes, atkey.len, kn.bytes, kn.len) >= 0)
      return false;
    c.node[n] = next;
    c.key[n] = kn.bytes;
    c.keylen[n] = kn.len;
    n++;
    at = g;
    atkey = kn;
    atnode = next;
  }
  c.n = n;
  c.id = s->cacheid;
  c.linkgen = s->linkgen;
  c.gen = cache->gen;
  return true;
}

// the chain's first position whose key is not below the text
int32_t lowerbound(const uint8_t *t, int32_t len) {
  const Chain &c = cache->chain;
  int32_t lo = 0, hi = c.n;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (bytescmp(c.key[mid], c.keylen[mid], t, len) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

int16_t xltchainstep(XltSlot *s, const XltNode *b, int32_t key, int dir, XltPeek peek) {
  if (!cache || !s || s->cacheid == 0 || b->node <= 0 || b->placed) return -1;
  Chain &c = cache->chain;
  if (!chainvalid(s)) {
    if (!peek) return -1;
    if (c.badid == s->cacheid && c.badlinkgen == s->linkgen && c.badgen == cache->gen &&
        c.badnode == b->node)
      return -1;
    if (!build(s, b->node, peek)) {
      c.badid = s->cacheid;
      c.badlinkgen = s->linkgen;
      c.badgen = cache->gen;
      c.badnode = b->node;
      return -1;
    }
  }
  int32_t p = lowerbound(b->keybytes, b->keylen);
  if (p >= c.n || c.node[p] != b->node) return -1;  // b is on another list
  const uint8_t *t = nstptr(key);
  int32_t len = t ? nstlen(key) : 0;
  int32_t q = lowerbound(t, len);  // the first key not below the text
  if (dir < 0) {
    // the walk leftward stops on the first key at or below the text: it
    // takes its last step from the node right of that one
    if (q >= p) return b->node;
    bool equal = q < c.n && bytescmp(c.key[q], c.keylen[q], t, len) == 0;
    int32_t stop = equal ? q : q - 1;  // the node the walk ends on, -1: none
    return c.node[stop + 1];
  }
  // rightward: the walk stops on the first key at or above the text
  if (q <= p) return b->node;
  return c.node[q - 1 < c.n ? q - 1 : c.n - 1];
}

uint32_t xltchainmark(XltSlot *s) {
  if (!cache || !s || s->cacheid == 0 || !chainvalid(s)) return 0;
  return s->linkgen + 1;  // 0 stays "no chain"
}

void xltchainadd(XltSlot *s, uint32_t mark, int16_t node, int16_t left, int16_t right) {
  if (!cache) return;
  Chain &c = cache->chain;
  if (mark == 0 || !s || c.id != s->cacheid || c.linkgen + 1 != mark || c.gen != cache->gen ||
      c.n >= (int32_t)CHAINMAX)
    return;
  CacheRec *r = lookup(s, node);
  if (!r) return;
  const uint8_t *key = cache->arena + r->keyoff;
  int32_t p = lowerbound(key, r->keylen);
  // the node must fall exactly between the two it was linked between
  bool fits = (p == 0 ? left == 0 : c.node[p - 1] == left) &&
              (p == c.n ? right == 0 : c.node[p] == right) &&
              (p == c.n || bytescmp(key, r->keylen, c.key[p], c.keylen[p]) < 0);
  if (!fits) {
    c.id = 0;
    return;
  }
  int32_t move = c.n - p;
  memmove(&c.node[p + 1], &c.node[p], sizeof c.node[0] * (size_t)move);
  memmove(&c.key[p + 1], &c.key[p], sizeof c.key[0] * (size_t)move);
  memmove(&c.keylen[p + 1], &c.keylen[p], sizeof c.keylen[0] * (size_t)move);
  c.node[p] = node;
  c.key[p] = key;
  c.keylen[p] = r->keylen;
  c.n++;
  c.linkgen = s->linkgen;
}
