// fileops.cpp - the file builtins: streams opened by programs, read and
// written by byte and by line through the open-file table.
#include "../core/cells.h"
#include "../lisp/eval.h"
#include "../builtins/builtins.h"

Value lspopen(Value, Value *) { return basnotyet(115); }

Value lspclose(Value, Value *) { return basnotyet(116); }

Value lspftell(Value, Value *) { return basnotyet(117); }

Value lspfseek(Value, Value *) { return basnotyet(118); }

Value lspfputc(Value, Value *) { return basnotyet(119); }

Value lspfgetc(Value, Value *) { return basnotyet(120); }

Value lspfputs(Value, Value *) { return basnotyet(121); }

Value lspfgets(Value, Value *) { return basnotyet(122); }
