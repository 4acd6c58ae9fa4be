// xltcache.h - the read cache of the XLT pairs: node records and their
// texts as last read or written, and one chain of siblings in key order.
#pragma once

#include <cstdint>

#include "xlt/xlt.h"

struct XltFields {
  int16_t u, l, d, r;
  int32_t keypos, datapos;
};

struct XltText {
  const uint8_t *bytes;  // valid until the next xltcachebegin
  int32_t len;
};

int xltcacheini();  // 0, or -1 when the block can't be had
void xltcacheend();
uint32_t xltcachenewid();  // a name no pair has had
void xltcachebegin();      // at the start of an operation: room for its texts

// record n as the cache knows it
bool xltcacheget(const XltSlot *s, int16_t n, XltFields *f, XltText *key, XltText *data);
// reads both texts of a record silently and keeps them; false when either
// cannot be kept as the string area would take it (the caller then reads
// them with their reports)
bool xltcachefill(XltSlot *s, int16_t n, const XltFields &f, XltText *key, XltText *data);
// record n and its texts, known without a report: from the cache or read
bool xltpeek(XltSlot *s, int16_t n, XltFields *f, XltText *key);
// what was written to record n: a new node, its fields, or its data anew
void xltcachenew(XltSlot *s, int16_t n, const XltFields &f, int32_t key, int32_t data);
void xltcacheset(XltSlot *s, int16_t n, const XltFields &f);
void xltcachedata(XltSlot *s, int16_t n, const XltFields &f, int32_t data, bool inplace);
// the fields of record n and the length of its data, when known
bool xltcachelen(const XltSlot *s, int16_t n, XltFields *f, int32_t *datalen);

// how the chain reads a record it does not hold: xltpeek, handed down by the
// tree walk so that the cache never calls back into the engine
typedef bool (*XltPeek)(XltSlot *s, int16_t n, XltFields *f, XltText *key);
// the chain of siblings that holds node b of the pair s (nullptr: none),
// when the read cache knows it as a consistent list in key order (built now
// with peek unless it is nullptr): the node from which a walk from b toward
// the key (dir -1 leftward, 1 rightward) would take its last step; -1 when unknown
int16_t xltchainstep(XltSlot *s, const XltNode *b, int32_t key, int dir, XltPeek peek);
// a put linking a new node between two siblings keeps the chain: the mark
// taken before its writes, then the node and its neighbours (0 for none)
uint32_t xltchainmark(XltSlot *s);
void xltchainadd(XltSlot *s, uint32_t mark, int16_t node, int16_t left, int16_t right);
