// xltops.h - the handlers of the xlt builtins, which put the tree-file
// engine of xlt.h in the hands of programs.
#pragma once

#include "core/value.h"

// xltops
Value lspxltopen(Value args, Value *temps);
Value lspxltclose(Value args, Value *temps);
Value lspxltdump(Value args, Value *temps);
Value lspxltput(Value args, Value *temps);
Value lspxltget(Value args, Value *temps);
Value lspxltcut(Value args, Value *temps);
Value lspxltcur(Value args, Value *temps);
Value lspxltnode(Value args, Value *temps);
Value lspxltleft(Value args, Value *temps);
Value lspxltright(Value args, Value *temps);
