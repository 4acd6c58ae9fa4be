// xlt.h - the XLT table of open pairs of tree files (node file .XLP, text
// file .XLE), their node records, and the tree operations on their nodes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/settings.h"

enum {
  XLTNAMEMAX = 64,        // a name as given (63 bytes) and its NUL
  XLTFILEMAX = 68,        // a file name: the name and a four-byte extension
  XLTRECBYTES = 30,       // one node record: 28 hexadecimal field bytes, CR LF
  XLTMAXNODE = 32767,     // the largest node number a record can name
};
// text positions are six hexadecimal digits: below 16 MiB
enum : int32_t { XLTMAXPOS = 0xFFFFFF };

struct XltSlot {
  int16_t inuse;                // 0 free, 1 in use
  char nodename[XLTFILEMAX];    // the node file, opened "r+b"
  FILE *nodes;
  char textname[XLTFILEMAX];    // the text file, opened "r+b"
  FILE *texts;
  int16_t cur;                  // the current point, 0 (the root) after opening
  // what this pair knows of its files between operations
  int32_t nodebytes, textbytes;  // file lengths
  bool nodeend, textend;        // each file ends with its end mark (nodes: after whole records)
  uint32_t cacheid;             // names this pair's entries in the read cache; 0: none
  uint32_t linkgen;             // changes whenever a sibling link is rewritten
  bool shared;                  // a file is open in another slot too: no cache
};

// the in-memory copy of one node
struct XltNode {
  int16_t node;        // -1 while no record has been read into it
  int32_t key, data;   // string numbers of the texts (see placed)
  int16_t u, l, d, r;  // parent, left and right neighbours, side entry
  int32_t keypos, datapos;
  // the texts' bytes as read, valid until the operation ends; key and data
  // hold them only once placed (the caller's own texts when it set them)
  const uint8_t *keybytes, *databytes;
  int32_t keylen, datalen;
  bool placed;
};

// the table and the record operations
int xltini(int16_t x);  // 0, or -1 when the table can't be had
void xltend();
XltSlot *xltslot(int16_t x);  // nullptr unless 0 <= x < Xltcsz
int16_t xltopn(int32_t name, int32_t second);
int16_t xltcls(int16_t x);
int xltchk(int16_t x);
int16_t xltnew(int16_t x, XltNode *q);
int16_t xltpuc(int16_t x, int16_t n, XltNode *q);
int16_t xltwrt(int16_t x, int16_t n, XltNode *q);
// a node number past the last record (or below 0) is reported as one that
// cannot be reached
int16_t xltred(int16_t x, int32_t n, XltNode *q);
int16_t xltdmp(int16_t x, int32_t n);

// scratch nodes: two new string numbers each, released by xltdrop
void xltmk(XltNode *q);
void xltdrop(XltNode *q);
// makes the node's string numbers hold its texts; false after a report
bool xltplace(XltNode *q);
// the number of whole records in the node file, which bounds every walk
int32_t xltcount(int16_t x);
// the start and end of every tree operation: the read cache is made ready,
// and whatever was written is handed to the operating system
void xltbegin(int16_t x);
void xltflush(int16_t x);
// the report of a file whose bytes contradict its format (under xltred)
void xltbroken();
// the order of a key text against a node's key (nstcmp's order)
int xltkeycmp(int32_t key, const XltNode *b);

// the tree operations on the children of the current point
int16_t xltput(int16_t x, int32_t key, int32_t data);
int16_t xltfnd(int16_t x, int32_t key);
int16_t xltfndnbr(int16_t x, int32_t key, int16_t *left, int16_t *right);
int16_t xltlefend(int16_t x);
int16_t xltrigend(int16_t x);
int32_t xltdat(int16_t x, int32_t key);
int32_t xltnbr(int16_t x, int32_t key, char mode);
int32_t xltdel(int16_t x, int32_t key);
int16_t xltdown(int16_t x, int32_t key);
int16_t xltmove(int16_t x, int32_t b);
