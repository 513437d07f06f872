#include "compiler/services/ExceptionClassCache.h"

#include <unordered_set>
#include <vector>

#include "compiler/services/GlobalSymbolFinder.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

bool ExceptionClassCache::isException(symbol_table::Struct* symbol) {
  if (symbol == nullptr) return false;
  const symbol_table::Struct* exception = finder.getExceptionSymbol().get();
  if (exception == nullptr || !finder.isStdLibUsed()) return finder.isException(symbol->asStructShared());
  std::vector<const symbol_table::Struct*> path;
  std::unordered_set<const symbol_table::Struct*> onPath;
  const symbol_table::Struct* current = symbol;
  bool answer = false;
  while (true) {
    if (auto known = answers.find(current); known != answers.end()) {
      answer = known->second;
      break;
    }
    if (current == exception) {
      answer = true;
      break;
    }
    const symbol_table::Struct* base = nullptr;
    size_t classBases = 0;
    for (const symbol_table::Struct* candidate : current->bases) {
      if (candidate != nullptr && candidate->kind == symbol_table::Symbol::Kind::CLASS) {
        base = candidate;
        ++classBases;
      }
    }
    if (classBases == 0) break;
    // Several class bases, or a cycle: the finder walks them all, for this class only.
    if (classBases > 1 || !onPath.insert(current).second) return finder.isException(symbol->asStructShared());
    path.push_back(current);
    current = base;
  }
  for (const symbol_table::Struct* visited : path) answers.emplace(visited, answer);
  return answer;
}

}  // namespace zorv::compiler
