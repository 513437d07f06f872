#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

// Adds to names the name of every external declarator without initialiser that
// stands at the top level of a program or in a module body at any depth
// (modifier wrappers passed through), over all programs in order. The bodies of
// classes, interfaces, functions and blocks are not searched. The code
// generator keeps these names at file scope.
void collectExternalNames(const std::vector<std::unique_ptr<parser::Program>>& programs,
                          std::unordered_set<std::string>& names);

}  // namespace zorv::compiler
