// xltops.cpp - the XLT builtins (placeholder until the tree files are built).
#include "../builtins/builtins.h"

Value lspxltopen(Value, Value *) { return basnotyet(123); }
Value lspxltclose(Value, Value *) { return basnotyet(124); }
Value lspxltdump(Value, Value *) { return basnotyet(125); }
Value lspxltput(Value, Value *) { return basnotyet(126); }
Value lspxltget(Value, Value *) { return basnotyet(127); }
Value lspxltcut(Value, Value *) { return basnotyet(128); }
Value lspxltcur(Value, Value *) { return basnotyet(129); }
Value lspxltnode(Value, Value *) { return basnotyet(130); }
Value lspxltleft(Value, Value *) { return basnotyet(131); }
Value lspxltright(Value, Value *) { return basnotyet(132); }
