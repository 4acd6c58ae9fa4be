// table.cpp - the registration list: position is the function number.
// The fuzzing build registers a handler that does nothing for the devices.
#include <cstring>

#include "../core/symbols.h"
#include "builtins.h"

namespace {

// One builtin: the name it is registered under and the function that runs it. Two entries may
// share a handler, as not and null do, and run and cf.
struct BasEntry {
  const char *name;
  StdFunc handler;
};

// New entries belong at the end, together with a larger BASNAMES: one put in the middle shifts the
// number of every entry after it. For the same reason the second delay and beep hold places that
// portin and its followers depend on. More entries than BASNAMES do not compile, but fewer do, and
// leave null names at the end that basall would pass on.
const BasEntry registry[BASNAMES] = {
    {"release", lsprelease}, {"eval", lspeval}, {"quote", lspquote},
    {"car", lspcar}, {"cdr", lspcdr}, {"cons", lspcons}, {"if", lspif},
    {"list", lsplist}, {"length", lsplength}, {"nth", lspnth}, {"mapcar", lspmapcar},
    {"+", lspplus}, {"-", lspminus}, {"*", lsptimes}, {"/", lspdivide}, {"mod", lspmod},
    {"floor", lspfloor}, {"round", lspround}, {"rand", lsprand}, {"pi", lsppi},
    {"e", lspe}, {"sin", lspsin}, {"cos", lspcos}, {"exp", lspexp}, {"log", lsplog},
    {"expt", lspexpt}, {"1+", lspinc}, {"1-", lspdec}, {"<", lsplt}, {"<=", lsple},
    {"=", lspeq}, {">=", lspge}, {">", lspgt}, {"/=", lspne},
    {"string/=", lspstrne}, {"string<", lspstrlt}, {"string<=", lspstrle},
    {"string=", lspstreq}, {"string>=", lspstrge}, {"string>", lspstrgt},
    {"set", lspset}, {"setq", lspsetq}, {"setf", lspsetf}, {"incf", lspincf},
    {"make-array", lspmakearray}, {"aref", lsparef}, {"defun", lspdefun},
    {"defmacro", lspdefmacro}, {"load", lspload}, {"terpri", lspterpri}, {"princ", lspprinc},
    {"prin1", lspprin1}, {"print", lspprint}, {"assoc", lspassoc}, {"reverse", lspreverse},
    {"or", lspor}, {"and", lspand}, {"not", lspnot}, {"null", lspnot},
    {"numberp", lspnumberp}, {"zerop", lspzerop}, {"locationp", lsplocationp},
    {"symbolp", lspsymbolp}, {"stringp", lspstringp}, {"listp", lsplistp}, {"atom", lspatom},
    {"type-of", lsptypeof}, {"eql", lspeql}, {"equal", lspequal}, {"cond", lspcond},
    {"read", lspread}, {"funcall", lspfuncall}, {"let", lsplet}, {"while", lspwhile},
    {"do", lspdo}, {"loop", lsploop}, {"prog", lspprog}, {"return", lspreturn},
    {"trace", lsptrace}, {"untrace", lspuntrace}, {"bye", lspbye}, {"unkp", lspunkp},
    {"pp", lsppp}, {"put", lspput}, {"get", lspget}, {"cut", lspcut},
    {"getdef", lspgetdef}, {"cutdef", lspcutdef}, {"value", lspvalue}, {"convert", lspconvert},
    {"time", lsptime}, {"timef", lsptimef}, {"timev", lsptimev}, {"shell", lspshell},
    {"ed", lsped}, {"state", lspstate}, {"chesta", lspchesta}, {"man", lspman},
    {"fmtcomma", lspfmtcomma}, {"fmtlefsp", lspfmtlefsp}, {"fmtrigsp", lspfmtrigsp},
    {"prim", lspprim}, {"run", lsprun}, {"cf", lsprun}, {"begin", lspbegin},
    {"end", lspend}, {"EXAMPLE", lspexample}, {"strlen", lspstrlen}, {"strcat", lspstrcat},
    {"strstr", lspstrstr}, {"strmid", lspstrmid}, {"strtoc", lspstrtoc}, {"strfrc", lspstrfrc},
    {"strtoe", lspstrtoe}, {"strfre", lspstrfre}, {"open", lspopen}, {"close", lspclose},
    {"ftell", lspftell}, {"fseek", lspfseek}, {"fputc", lspfputc}, {"fgetc", lspfgetc},
    {"fputs", lspfputs}, {"fgets", lspfgets}, {"xltopen", lspxltopen},
    {"xltclose", lspxltclose}, {"xltdump", lspxltdump}, {"xltput", lspxltput},
    {"xltget", lspxltget}, {"xltcut", lspxltcut}, {"xltcur", lspxltcur},
    {"xltnode", lspxltnode}, {"xltleft", lspxltleft}, {"xltright", lspxltright},
    {"ref", lspref}, {"locdef", lsplocdef}, {"locval", lsplocval}, {"locset", lsplocset},
    {"locar", lsplocar}, {"locdr", lsplocdr}, {"locnth", lsplocnth},
    {"defmethod", lspdefmethod}, {"defclass", lspdefclass}, {"getclass", lspgetclass},
    {"cutclass", lspcutclass}, {"make-instance", lspmakeinstance}, {"slot-value", lspslotvalue},
    {"send", lspsend}, {"delay", lspdelay}, {"beep", lspbeep}, {"penbox", lsppenbox},
    {"pencircle", lsppencircle}, {"penline", lsppenline}, {"pentext", lsppentext},
    {"pencolor", lsppencolor}, {"penstyle", lsppenstyle}, {"penmove", lsppenmove},
    {"pendraw", lsppendraw}, {"penmax", lsppenmax}, {"penmlb", lsppenmlb},
    {"penmrb", lsppenmrb}, {"penmxp", lsppenmxp}, {"penmyp", lsppenmyp},
    {"penmset", lsppenmset}, {"penclear", lsppenclear}, {"midiinter", lspmidiinter},
    {"midiq", lspmidiq}, {"midirest", lspmidirest}, {"midispace", lspmidispace},
    {"midiplay", lspmidiplay}, {"delay", lspdelay}, {"beep", lspbeep}, {"portin", lspportin},
    {"portout", lspportout}, {"portopen", lspportopen}, {"portclose", lspportclose},
};

// the fuzzing build leaves the devices alone: their builtins do nothing and
// yield UNKNOWN. The pens stay: drawing without a display touches nothing outside.
Value lspinert(Value, Value *) { return UNKNOWN; }

// The choice goes by name alone, so the registry needs no mark for devices. The parameter is
// unused in the ordinary build, hence the attribute.
bool inert([[maybe_unused]] const char *name) {
#ifdef TAV_INERT
  // The first two compare four characters only, so midiplay and portopen both match, and a new
  // builtin with either prefix is covered at once. The last two must match whole. A device builtin
  // under another name has to be added here.
  return !strncmp(name, "midi", 4) || !strncmp(name, "port", 4) || !strcmp(name, "delay") ||
         !strcmp(name, "beep");
#else
  // In the ordinary build each entry keeps the handler listed beside it.
  return false;
#endif
}

}  // namespace

// Fills the interpreter's table of standard functions from the registry, in ascending order, since
// the position is the number.
void basall() {
  for (int n = 0; n < BASNAMES; n++) {
    // An inert entry is still registered under its own name, only with lspinert in place of its
    // handler. Skipping it would shift the numbers after it and make the two builds differ. Its
    // arguments are not evaluated either, because evaluating them is left to the handler and
    // lspinert ignores them.
    basstd(registry[n].name, inert(registry[n].name) ? lspinert : registry[n].handler);
  }
}
