#include "compiler/services/ExceptionClassCache.h"

#include <algorithm>
#include <vector>

#include "compiler/services/GlobalSymbolFinder.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

// Chains up to this length are searched for a repeated class; longer ones keep a set.
constexpr size_t SEARCHED_PATH = 32;

}  // namespace

const symbol_table::Struct* ExceptionClassCache::exceptionClass() {
  if (exception == nullptr && finder.isStdLibUsed()) exception = finder.getExceptionSymbol().get();
  return exception;
}

bool ExceptionClassCache::isException(symbol_table::Struct* symbol) {
  if (symbol == nullptr) return false;
  const symbol_table::Struct* exception = exceptionClass();
  if (exception == nullptr) return finder.isException(symbol->asStructShared());
  path.clear();
  // Filled only once a path grows past SEARCHED_PATH.
  bool onPathFilled = false;
  const symbol_table::Struct* current = symbol;
  bool answer = false;
  while (true) {
    if (const bool* known = answers.find(current)) {
      answer = *known;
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
    // A class met again on the path: a cycle.
    bool again;
    if (path.size() < SEARCHED_PATH) {
      again = std::find(path.begin(), path.end(), current) != path.end();
    } else {
      if (!onPathFilled) {
        onPath.clear();
        onPath.insert(path.begin(), path.end());
        onPathFilled = true;
      }
      again = !onPath.insert(current).second;
    }
    // Several class bases, or a cycle: the finder walks them all, for this class only.
    if (classBases > 1 || again) return finder.isException(symbol->asStructShared());
    path.push_back(current);
    current = base;
  }
  for (const symbol_table::Struct* visited : path) answers.emplace(visited, answer);
  return answer;
}

}  // namespace zorv::compiler
