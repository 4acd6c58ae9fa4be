// text.h - the handlers of the string builtins and of the file builtins
// that open, read and write files by handle.
#pragma once

#include "core/value.h"

// strops
Value lspstrlen(Value args, Value *temps);
Value lspstrcat(Value args, Value *temps);
Value lspstrstr(Value args, Value *temps);
Value lspstrmid(Value args, Value *temps);
Value lspstrtoc(Value args, Value *temps);
Value lspstrfrc(Value args, Value *temps);
Value lspstrtoe(Value args, Value *temps);
Value lspstrfre(Value args, Value *temps);

// fileops
Value lspopen(Value args, Value *temps);
Value lspclose(Value args, Value *temps);
Value lspftell(Value args, Value *temps);
Value lspfseek(Value args, Value *temps);
Value lspfputc(Value args, Value *temps);
Value lspfgetc(Value args, Value *temps);
Value lspfputs(Value args, Value *temps);
Value lspfgets(Value args, Value *temps);
