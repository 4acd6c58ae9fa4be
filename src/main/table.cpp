// table.cpp - the registration list: each function number written beside its
// name, checked at compile time to be its position; and the top level the
// builtins run files through.
#include <cstring>

#include "main/table.h"

#include "builtins/builtins.h"
#include "core/strings.h"
#include "core/symbols.h"
#include "devices/deviceops.h"
#include "lisp/args.h"
#include "lisp/eval.h"
#include "objects/objects.h"
#include "text/text.h"
#include "xlt/xltops.h"
#include "main/inter.h"

namespace {

// One row of the list that gives the interpreter its builtins. The rows are constants, so the
// compiler itself compares each number with its position and each quick form with the name it
// speeds up; a mismatch stops the build. At start-up basall walks the rows in order and registers
// each name with its handler, then adds the quick forms under the same numbers. The number is
// there for the reader and for those checks: registration goes by position.
struct BasEntry {
  int number;  // the function number: the entry's position, said beside its name
  const char *name;
  StdFunc handler;
};

// Two names may share a handler: null is not, and cf is run. delay and beep even appear twice, at
// 147 and 148 and again at 169 and 170, and each row counts as a function number of its own. A row
// put in the middle shifts all the later ones, so their numbers, and those in quicks, have to move
// with it.
constexpr BasEntry registry[] = {
    {  0, "release", lsprelease},
    {  1, "eval", lspeval},
    {  2, "quote", lspquote},
    {  3, "car", lspcar},
    {  4, "cdr", lspcdr},
    {  5, "cons", lspcons},
    {  6, "if", lspif},
    {  7, "list", lsplist},
    {  8, "length", lsplength},
    {  9, "nth", lspnth},
    { 10, "mapcar", lspmapcar},
    { 11, "+", lspplus},
    { 12, "-", lspminus},
    { 13, "*", lsptimes},
    { 14, "/", lspdivide},
    { 15, "mod", lspmod},
    { 16, "floor", lspfloor},
    { 17, "round", lspround},
    { 18, "rand", lsprand},
    { 19, "pi", lsppi},
    { 20, "e", lspe},
    { 21, "sin", lspsin},
    { 22, "cos", lspcos},
    { 23, "exp", lspexp},
    { 24, "log", lsplog},
    { 25, "expt", lspexpt},
    { 26, "1+", lspinc},
    { 27, "1-", lspdec},
    { 28, "<", lsplt},
    { 29, "<=", lsple},
    { 30, "=", lspeq},
    { 31, ">=", lspge},
    { 32, ">", lspgt},
    { 33, "/=", lspne},
    { 34, "string/=", lspstrne},
    { 35, "string<", lspstrlt},
    { 36, "string<=", lspstrle},
    { 37, "string=", lspstreq},
    { 38, "string>=", lspstrge},
    { 39, "string>", lspstrgt},
    { 40, "set", lspset},
    { 41, "setq", lspsetq},
    { 42, "setf", lspsetf},
    { 43, "incf", lspincf},
    { 44, "make-array", lspmakearray},
    { 45, "aref", lsparef},
    { 46, "defun", lspdefun},
    { 47, "defmacro", lspdefmacro},
    { 48, "load", lspload},
    { 49, "terpri", lspterpri},
    { 50, "princ", lspprinc},
    { 51, "prin1", lspprin1},
    { 52, "print", lspprint},
    { 53, "assoc", lspassoc},
    { 54, "reverse", lspreverse},
    { 55, "or", lspor},
    { 56, "and", lspand},
    { 57, "not", lspnot},
    { 58, "null", lspnot},
    { 59, "numberp", lspnumberp},
    { 60, "zerop", lspzerop},
    { 61, "locationp", lsplocationp},
    { 62, "symbolp", lspsymbolp},
    { 63, "stringp", lspstringp},
    { 64, "listp", lsplistp},
    { 65, "atom", lspatom},
    { 66, "type-of", lsptypeof},
    { 67, "eql", lspeql},
    { 68, "equal", lspequal},
    { 69, "cond", lspcond},
    { 70, "read", lspread},
    { 71, "funcall", lspfuncall},
    { 72, "let", lsplet},
    { 73, "while", lspwhile},
    { 74, "do", lspdo},
    { 75, "loop", lsploop},
    { 76, "prog", lspprog},
    { 77, "return", lspreturn},
    { 78, "trace", lsptrace},
    { 79, "untrace", lspuntrace},
    { 80, "bye", lspbye},
    { 81, "unkp", lspunkp},
    { 82, "pp", lsppp},
    { 83, "put", lspput},
    { 84, "get", lspget},
    { 85, "cut", lspcut},
    { 86, "getdef", lspgetdef},
    { 87, "cutdef", lspcutdef},
    { 88, "value", lspvalue},
    { 89, "convert", lspconvert},
    { 90, "time", lsptime},
    { 91, "timef", lsptimef},
    { 92, "timev", lsptimev},
    { 93, "shell", lspshell},
    { 94, "ed", lsped},
    { 95, "state", lspstate},
    { 96, "chesta", lspchesta},
    { 97, "man", lspman},
    { 98, "fmtcomma", lspfmtcomma},
    { 99, "fmtlefsp", lspfmtlefsp},
    {100, "fmtrigsp", lspfmtrigsp},
    {101, "prim", lspprim},
    {102, "run", lsprun},
    {103, "cf", lsprun},
    {104, "begin", lspbegin},
    {105, "end", lspend},
    {106, "EXAMPLE", lspexample},
    {107, "strlen", lspstrlen},
    {108, "strcat", lspstrcat},
    {109, "strstr", lspstrstr},
    {110, "strmid", lspstrmid},
    {111, "strtoc", lspstrtoc},
    {112, "strfrc", lspstrfrc},
    {113, "strtoe", lspstrtoe},
    {114, "strfre", lspstrfre},
    {115, "open", lspopen},
    {116, "close", lspclose},
    {117, "ftell", lspftell},
    {118, "fseek", lspfseek},
    {119, "fputc", lspfputc},
    {120, "fgetc", lspfgetc},
    {121, "fputs", lspfputs},
    {122, "fgets", lspfgets},
    {123, "xltopen", lspxltopen},
    {124, "xltclose", lspxltclose},
    {125, "xltdump", lspxltdump},
    {126, "xltput", lspxltput},
    {127, "xltget", lspxltget},
    {128, "xltcut", lspxltcut},
    {129, "xltcur", lspxltcur},
    {130, "xltnode", lspxltnode},
    {131, "xltleft", lspxltleft},
    {132, "xltright", lspxltright},
    {133, "ref", lspref},
    {134, "locdef", lsplocdef},
    {135, "locval", lsplocval},
    {136, "locset", lsplocset},
    {137, "locar", lsplocar},
    {138, "locdr", lsplocdr},
    {139, "locnth", lsplocnth},
    {140, "defmethod", lspdefmethod},
    {141, "defclass", lspdefclass},
    {142, "getclass", lspgetclass},
    {143, "cutclass", lspcutclass},
    {144, "make-instance", lspmakeinstance},
    {145, "slot-value", lspslotvalue},
    {146, "send", lspsend},
    {147, "delay", lspdelay},
    {148, "beep", lspbeep},
    {149, "penbox", lsppenbox},
    {150, "pencircle", lsppencircle},
    {151, "penline", lsppenline},
    {152, "pentext", lsppentext},
    {153, "pencolor", lsppencolor},
    {154, "penstyle", lsppenstyle},
    {155, "penmove", lsppenmove},
    {156, "pendraw", lsppendraw},
    {157, "penmax", lsppenmax},
    {158, "penmlb", lsppenmlb},
    {159, "penmrb", lsppenmrb},
    {160, "penmxp", lsppenmxp},
    {161, "penmyp", lsppenmyp},
    {162, "penmset", lsppenmset},
    {163, "penclear", lsppenclear},
    {164, "midiinter", lspmidiinter},
    {165, "midiq", lspmidiq},
    {166, "midirest", lspmidirest},
    {167, "midispace", lspmidispace},
    {168, "midiplay", lspmidiplay},
    {169, "delay", lspdelay},
    {170, "beep", lspbeep},
    {171, "portin", lspportin},
    {172, "portout", lspportout},
    {173, "portopen", lspportopen},
    {174, "portclose", lspportclose},
};

// the numbers written in the list are the positions, and every number has a name
constexpr bool numbered() {
  // Only the first BASNAMES rows are looked at; the count is checked separately below. With a row
  // slipped in after 5 and the rest left as they were, the old row 6 would stand at position 7 and
  // the build would stop.
  for (int n = 0; n < BASNAMES; n++)
    if (registry[n].number != n) return false;
  return true;
}
// The rows run from 0 to 174, so BASNAMES has to be 175. This catches a surplus row at the end,
// which numbered would not reach.
static_assert(sizeof registry / sizeof registry[0] == BASNAMES, "one entry for each function number");
static_assert(numbered(), "an entry's number is its position in the list");

// the fuzzing build leaves the devices alone: their builtins do nothing and
// yield UNKNOWN. The pens stay: drawing without a display touches nothing outside.
Value lspinert(Value, Value *) { return UNKNOWN; }

// Decides by name whether a builtin is replaced by lspinert. In the normal build the answer is
// always false and the parameter goes unread, hence the attribute.
bool inert([[maybe_unused]] const char *name) {
#ifdef TAV_INERT
  // The first two tests compare four characters only, so midiq and midiplay, portin and portopen
  // all match, and so would a new builtin whose name starts that way. delay and beep must match
  // whole.
  return !strncmp(name, "midi", 4) || !strncmp(name, "port", 4) || !strcmp(name, "delay") ||
         !strcmp(name, "beep");
#else
  return false;
#endif
}

// the builtins with a quick form, by function number
struct QuickEntry {
  // Serves as index into both registry and Evalquick, so it has to stay below BASNAMES.
  int number;
  // Used only by the compile-time check; basall never reads it.
  const char *name;
  EvalQuick quick;
};

// A quick form comes in addition to the builtin's ordinary handler, which basall registers all the
// same. A builtin needs no row here: / (14) has none.
constexpr QuickEntry quicks[] = {
    {11, "+", quickplus},  {12, "-", quickminus}, {13, "*", quicktimes}, {26, "1+", quickinc},
    {27, "1-", quickdec},  {28, "<", quicklt},    {29, "<=", quickle},   {30, "=", quickeq},
    {31, ">=", quickge},   {32, ">", quickgt},    {33, "/=", quickne},
};

// Compares the characters, since strcmp can't be relied on in a constant expression and comparing
// the pointers of two literals would not tell whether the texts agree.
constexpr bool samename(const char *a, const char *b) {
  while (*a && *a == *b) a++, b++;
  // Equal only if both ended together. For "<" and "<=" the loop stops after one character, with
  // the end of the first against "=", so the answer is false.
  return *a == *b;
}

// Looks up each quick form's number in registry and expects the same name there: 26 must lead to
// "1+". Renumbering the builtins without following it here therefore fails to compile, instead of
// giving one function another's quick form.
constexpr bool quicknumbered() {
  for (const QuickEntry &q : quicks)
    if (!samename(registry[q.number].name, q.name)) return false;
  return true;
}
static_assert(quicknumbered(), "a quick form's number is its builtin's");

// The builtins beyond the original ones are registered when a program first
// calls one by a name that has no definition, after the original ones, in
// the order a program calls them: a program naming none sees the original
// state.
// Each is tried once: one the full area could not define stays undefined.
struct LateEntry {
  const char *name;
  StdFunc handler;
};

constexpr LateEntry late[] = {
    {"argv", lspargv},
    {"getenv", lspgetenv},
};
bool latetried[sizeof late / sizeof late[0]];

// the message dispatch of the objects, which a call of an undefined name
// goes to when it is none of these
Value (*Objmsg)(Value selector, Value cls, Value args, Value *temps) = nullptr;

// A call of a name with no definition: one of the late builtins is
// registered and called, anything else is a message as before.
Value latemsg(Value selector, Value cls, Value args, Value *temps) {
  // a name whose string number is not in use (the overflow number) is
  // none of them: it is not read, so nothing is reported here
  bool named = cls == NIL && isname(selector) && nstused(valstr(selector));
  const uint8_t *text = named ? nstptr(valstr(selector)) : nullptr;
  for (size_t i = 0; text && i < sizeof late / sizeof late[0]; i++) {
    size_t n = strlen(late[i].name);
    if (latetried[i] || (size_t)nstlen(valstr(selector)) != n || memcmp(text, late[i].name, n)) continue;
    latetried[i] = true;
    int32_t before = Bascount;
    basstd(late[i].name, late[i].handler);
    if (Bascount > before && islist(hshget(valstr(selector)))) return late[i].handler(args, temps);
    break;
  }
  return Objmsg(selector, cls, args, temps);
}

}  // namespace

void basall() {
  Basfile = interfile;
  // after the objects' set-up, which installs their dispatch
  if (Evalmsg != latemsg) Objmsg = Evalmsg;
  Evalmsg = latemsg;
  for (bool &t : latetried) t = false;
  for (int n = 0; n < BASNAMES; n++) {
    basstd(registry[n].name, inert(registry[n].name) ? lspinert : registry[n].handler);
  }
  for (const QuickEntry &q : quicks) Bastable[q.number].quick = q.quick;
}
