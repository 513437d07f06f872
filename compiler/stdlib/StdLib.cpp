#include "compiler/stdlib/StdLib.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/InternalError.h"
#include "common/Name.h"
#include "parser/Parser.h"
#include "parser/ast/NodeArena.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SourceTables.h"
#include "symbol_table/Scope.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler::Loader {

namespace {

// The names that carry compiler directives in library code.
const std::unordered_set<std::string> FAKE_NAMES = {
    "INTERNAL",         "FORCE_INLINE", "DONT_CAUSE_SPLIT",     "CONDITIONAL_INLINE", "NO_GENERIC_RTTI_PARAMS",
    "SUPPRESS_WARNING", "NATIVE",       "PURE_SET_CONSTRUCTOR", "unsafe_cast",        "allow_private",
    "dce_flag",
};

// The symbol of each intrinsic name requested so far, with the program that declares
// it, which must live as long as the symbol is used. Compilations on several threads
// share it: the lock guards every look-up and the making of an entry.
struct FakeSymbolCache {
  std::mutex lock;
  std::unordered_map<std::string, std::pair<std::shared_ptr<symbol_table::Symbol>, std::unique_ptr<parser::Program>>>
      entries;
};

FakeSymbolCache& fakeSymbolCache() {
  // Never destroyed: symbols handed out may be read while the process ends.
  static FakeSymbolCache* const cache = new FakeSymbolCache();
  return *cache;
}

}  // namespace

bool StdLib::isFakeStdLibNode(const parser::Named* named) {
  const parser::Node* node = const_cast<parser::Named*>(named)->node();
  if (!parser::nodeutils::isStdLibNode(node)) return false;
  if (!FAKE_NAMES.contains(named->name)) return false;
  // The full dotted name starts with the bare name, so equal lengths mean equal texts.
  return parser::nodeutils::getFullMemberedNonComputedId(named).size() == named->name.size();
}

std::shared_ptr<symbol_table::Symbol> StdLib::getFakeSymbol(const std::string& name) {
  FakeSymbolCache& cache = fakeSymbolCache();
  const std::lock_guard<std::mutex> locked(cache.lock);
  if (auto hit = cache.entries.find(name); hit != cache.entries.end()) return hit->second.first;
  // Only the intrinsic names: any other text would be parsed as source.
  if (!FAKE_NAMES.contains(name)) common::internalError("Not an intrinsic name of the standard library: " + name);

  // The cache outlives every compilation: its names go to the process table, its
  // nodes to the process-wide arena, their locations to the process's tables.
  const common::NameTable::Use processNames(common::NameTable::process());
  const parser::NodeArena::Use processNodes(parser::NodeArena::process());
  const parser::SourceTables::Use processSources(parser::SourceTables::process());
  auto program = parser::parse("external " + name + ";", std::shared_ptr<std::string>(), {parser::ParserOpt::STD_LIB});
  std::shared_ptr<symbol_table::Symbol> symbol;
  if (program->symbolTable && program->symbolTable->fileScope)
    symbol = program->symbolTable->fileScope->lookupLocally(name);
  if (!symbol) common::internalError("Internal Error: no symbol was declared for the intrinsic name " + name + ".");
  cache.entries.emplace(name, std::make_pair(symbol, std::move(program)));
  return symbol;
}

}  // namespace zorv::compiler::Loader
