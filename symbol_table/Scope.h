#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/EnumBitSet.h"

namespace zorv::symbol_table {

class Symbol;

// One region of a file in which names are declared. Only the lookups that the
// syntax-tree utilities use are declared so far; the symbol tables complete
// the class and define its operations.
class Scope : public std::enable_shared_from_this<Scope> {
 public:
  enum class LookupOpt : uint32_t {
    SKIP_IMPORT_SCOPE = 0,  // pass over import scopes
    ACROSS_FILES = 1,       // answer module members through the module symbol
  };

  // The symbol stored under exactly this name in this scope's own table, or null.
  std::shared_ptr<Symbol> lookupLocally(const std::string& name) const;
  // The symbol a possibly dotted name denotes from this scope outwards, or null.
  std::shared_ptr<Symbol> lookupSymbol(const std::string& name, common::EnumBitSet<LookupOpt> options);
  // Resolves a dotted path whose first component names this scope's owner, or null.
  std::shared_ptr<Symbol> traceDownMember(const std::string& path, common::EnumBitSet<LookupOpt> options);
};

}  // namespace zorv::symbol_table
