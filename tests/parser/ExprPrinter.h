#pragma once

// A one-line printer of expressions for the expression and modifier tests.

#include <string>

#include "parser/ast/Nodes.h"

namespace zorv::parser::testing {

// Operators print as "op(operands)": "+(a,b)", "=(a,b)", "-(x)", "++(x)" (prefix),
// "(x)++" (postfix), "?:(t,c,a)". Names: "a" when looked up, ".a" when not (member
// names, keys, declared names). Others: "Call(f;x,y)", "New(X;a)", ".(obj,prop)",
// "?.(obj,prop)", "[](obj,prop)", "Inst(f;types)", "Cast(type;expr)", "(x)" for a group,
// "Seq(a,b)", "[a,_,b]" (a hole prints "_"), "{k:v,...}", "Fn(ret;name;params;{body})", parameters
// "type name" ("...type name" when variadic), modifiers "public(inner)", forks
// "Fork[a | b]", literals as written. Types and statements print as printTree does.
// Given the text the node was read from, every expression is followed by its extent
// in it, "@start:end".
std::string printExpr(const Node* node, const std::string* rangesIn = nullptr);

}  // namespace zorv::parser::testing
