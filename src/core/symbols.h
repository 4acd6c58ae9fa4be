// symbols.h - the hash table of names with their definition lists, the kind
// keys, and the registry of builtin handlers by function number.
#pragma once

#include <cstdint>

#include "core/strings.h"
#include "core/value.h"

struct HashSlot {
  int32_t name;  // string number of the slot's own copy of the name; 0 empty
  Value deflist;
};

// the kind keys of a definition list
extern Value Keyval, Keycls, Keydef, Keystd, Keymcr, Keylam, Keymth;
void hshkeys();  // stores the seven kind keys

enum : int32_t { HSHMAXSLOTS = (1 << 27) - 1 };
int hshini(int32_t h);
void hshend();
int32_t hshsize();
int32_t hshfrees();
int32_t hshkey(int32_t s);
int32_t hshfind(int32_t s);
int32_t hshval(int32_t s);
Value hshget(int32_t s);
Value *hshdefptr(int32_t s);
HashSlot *hshslot(int32_t i);
// The definition list of a name whose slot its string number remembers, or
// nullptr: then hshget or hshdefptr finds it. Inline for every lookup.
extern HashSlot *Hshtable;
extern int32_t Hsize;
inline Value *hshquick(int32_t s) {
  int32_t known = nsttag(s);
  return (uint32_t)known - 1u < (uint32_t)Hsize ? &Hshtable[known].deflist : nullptr;
}

// the builtin handler: unevaluated arguments, the caller's temporaries
typedef Value (*StdFunc)(Value args, Value *temps);
// A builtin's quick form, for a call whose arguments are all constants or
// names whose values own nothing: given those values, the builtin's result
// when that owns nothing and the builtin would read no cell, create nothing
// and report nothing; EMPTY when the builtin itself must run.
typedef Value (*EvalQuick)(const Value *vals, int n);
// a builtin by its function number: its handler, and its quick form or
// nullptr (the table of builtins installs those after registering them)
struct Builtin {
  StdFunc handler;
  EvalQuick quick;
};
enum { BASMAX = 256 };
extern Builtin Bastable[BASMAX];
extern int16_t Bascount;
void basstd(const char *name, StdFunc handler);
int32_t basval(const char *name, Value v);
