#pragma once

// Replaces every forked reading that the parser left (a statement or an expression
// with several readings) by one of its readings, chosen by what the names in each
// reading denote. Runs on the link stage's Linker before any name is relocated.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class Linker;

class ICastGlrResolver {
 public:
  virtual ~ICastGlrResolver();

  // Walks every program in order; afterwards no fork remains in the walked parts
  // (parameters, return types, base lists, imports and exports are not walked).
  // Reports nothing; the first lookup in a program may build its import list.
  virtual void resolve(const std::vector<std::unique_ptr<parser::Program>>& programs) = 0;

  static std::unique_ptr<ICastGlrResolver> create(Linker& linker);
};

}  // namespace zorv::compiler
