// table.cpp - the registration list: position is the function number.
// A name whose handler is not built yet gets one that says so, under its
// own routine name, and yields UNKNOWN.
#include <array>
#include <cstdio>
#include <utility>

#include "../core/report.h"
#include "../core/symbols.h"
#include "builtins.h"

namespace {

struct BasEntry {
  const char *name;
  StdFunc handler;  // nullptr: not implemented yet
};

const BasEntry registry[BASNAMES] = {
    {"release", lsprelease}, {"eval", nullptr}, {"quote", lspquote},
    {"car", nullptr}, {"cdr", nullptr}, {"cons", nullptr}, {"if", nullptr},
    {"list", nullptr}, {"length", nullptr}, {"nth", nullptr}, {"mapcar", nullptr},
    {"+", nullptr}, {"-", nullptr}, {"*", nullptr}, {"/", nullptr}, {"mod", nullptr},
    {"floor", nullptr}, {"round", nullptr}, {"rand", nullptr}, {"pi", lsppi},
    {"e", lspe}, {"sin", nullptr}, {"cos", nullptr}, {"exp", nullptr}, {"log", nullptr},
    {"expt", nullptr}, {"1+", nullptr}, {"1-", nullptr}, {"<", nullptr}, {"<=", nullptr},
    {"=", nullptr}, {">=", nullptr}, {">", nullptr}, {"/=", nullptr},
    {"string/=", nullptr}, {"string<", nullptr}, {"string<=", nullptr},
    {"string=", nullptr}, {"string>=", nullptr}, {"string>", nullptr},
    {"set", nullptr}, {"setq", nullptr}, {"setf", nullptr}, {"incf", nullptr},
    {"make-array", nullptr}, {"aref", nullptr}, {"defun", nullptr},
    {"defmacro", nullptr}, {"load", nullptr}, {"terpri", nullptr}, {"princ", nullptr},
    {"prin1", nullptr}, {"print", nullptr}, {"assoc", nullptr}, {"reverse", nullptr},
    {"or", nullptr}, {"and", nullptr}, {"not", nullptr}, {"null", nullptr},
    {"numberp", nullptr}, {"zerop", nullptr}, {"locationp", nullptr},
    {"symbolp", nullptr}, {"stringp", nullptr}, {"listp", nullptr}, {"atom", nullptr},
    {"type-of", nullptr}, {"eql", nullptr}, {"equal", nullptr}, {"cond", nullptr},
    {"read", nullptr}, {"funcall", nullptr}, {"let", nullptr}, {"while", nullptr},
    {"do", nullptr}, {"loop", nullptr}, {"prog", nullptr}, {"return", nullptr},
    {"trace", nullptr}, {"untrace", nullptr}, {"bye", lspbye}, {"unkp", nullptr},
    {"pp", nullptr}, {"put", nullptr}, {"get", nullptr}, {"cut", nullptr},
    {"getdef", nullptr}, {"cutdef", nullptr}, {"value", nullptr}, {"convert", nullptr},
    {"time", nullptr}, {"timef", nullptr}, {"timev", nullptr}, {"shell", nullptr},
    {"ed", nullptr}, {"state", nullptr}, {"chesta", nullptr}, {"man", nullptr},
    {"fmtcomma", nullptr}, {"fmtlefsp", nullptr}, {"fmtrigsp", nullptr},
    {"prim", nullptr}, {"run", nullptr}, {"cf", nullptr}, {"begin", nullptr},
    {"end", nullptr}, {"EXAMPLE", nullptr}, {"strlen", nullptr}, {"strcat", nullptr},
    {"strstr", nullptr}, {"strmid", nullptr}, {"strtoc", nullptr}, {"strfrc", nullptr},
    {"strtoe", nullptr}, {"strfre", nullptr}, {"open", nullptr}, {"close", nullptr},
    {"ftell", nullptr}, {"fseek", nullptr}, {"fputc", nullptr}, {"fgetc", nullptr},
    {"fputs", nullptr}, {"fgets", nullptr}, {"xltopen", nullptr},
    {"xltclose", nullptr}, {"xltdump", nullptr}, {"xltput", nullptr},
    {"xltget", nullptr}, {"xltcut", nullptr}, {"xltcur", nullptr},
    {"xltnode", nullptr}, {"xltleft", nullptr}, {"xltright", nullptr},
    {"ref", nullptr}, {"locdef", nullptr}, {"locval", nullptr}, {"locset", nullptr},
    {"locar", nullptr}, {"locdr", nullptr}, {"locnth", nullptr},
    {"defmethod", nullptr}, {"defclass", nullptr}, {"getclass", nullptr},
    {"cutclass", nullptr}, {"make-instance", nullptr}, {"slot-value", nullptr},
    {"send", nullptr}, {"delay", nullptr}, {"beep", nullptr}, {"penbox", nullptr},
    {"pencircle", nullptr}, {"penline", nullptr}, {"pentext", nullptr},
    {"pencolor", nullptr}, {"penstyle", nullptr}, {"penmove", nullptr},
    {"pendraw", nullptr}, {"penmax", nullptr}, {"penmlb", nullptr},
    {"penmrb", nullptr}, {"penmxp", nullptr}, {"penmyp", nullptr},
    {"penmset", nullptr}, {"penclear", nullptr}, {"midiinter", nullptr},
    {"midiq", nullptr}, {"midirest", nullptr}, {"midispace", nullptr},
    {"midiplay", nullptr}, {"delay", nullptr}, {"beep", nullptr}, {"portin", nullptr},
    {"portout", nullptr}, {"portopen", nullptr}, {"portclose", nullptr},
};

// "lsp" and the builtin's name: the routine under which it reports
char routines[BASNAMES][24];

template <int N>
Value lspunbuilt(Value, Value *) {
  errshow(routines[N], "未実装", "not implemented");
  return UNKNOWN;
}

template <int... N>
constexpr std::array<StdFunc, sizeof...(N)> unbuiltall(std::integer_sequence<int, N...>) {
  return {lspunbuilt<N>...};
}

const std::array<StdFunc, BASNAMES> unbuilt =
    unbuiltall(std::make_integer_sequence<int, BASNAMES>{});

}  // namespace

const char *basname(int n) { return registry[n].name; }

void basall() {
  for (int n = 0; n < BASNAMES; n++) {
    snprintf(routines[n], sizeof routines[n], "lsp%s", registry[n].name);
    basstd(registry[n].name, registry[n].handler ? registry[n].handler : unbuilt[n]);
  }
}
