#pragma once

// The tree queries under their collective name: AstUtils::f names the free
// function f of whichever topic header declares it. Code includes the topic
// header it needs and calls the function in its namespace.

#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsMangling.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"

namespace zorv::compiler::AstUtils {

using namespace astutils::declarations;
using namespace astutils::expressions;
using namespace astutils::mangling;
using namespace astutils::node_symbols;
using namespace astutils::symbols;

}  // namespace zorv::compiler::AstUtils
