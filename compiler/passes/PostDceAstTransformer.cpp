#include "compiler/passes/PostDceAstTransformer.h"

#include <functional>
#include <queue>
#include <vector>

#include "common/PointerMap.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/dce/ClassMerger.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

std::vector<size_t> derivedFirstOrder(const std::vector<int64_t>& parentOf) {
  const size_t count = parentOf.size();
  std::vector<uint32_t> waitingChildren(count, 0);
  for (int64_t parent : parentOf) {
    if (parent >= 0) ++waitingChildren[static_cast<size_t>(parent)];
  }
  // The classes ready from the start are met in index order by a scan; only the
  // parents that their last waiting child frees wait in the heap.
  const std::vector<uint32_t> initiallyWaiting = waitingChildren;
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> freed;
  std::vector<size_t> order;
  order.reserve(count);
  std::vector<bool> placed(count, false);
  for (size_t scan = 0;;) {
    while (scan < count && initiallyWaiting[scan] != 0) ++scan;
    size_t i;
    if (scan < count && (freed.empty() || scan < freed.top())) {
      i = scan++;
    } else if (!freed.empty()) {
      i = freed.top();
      freed.pop();
    } else {
      break;
    }
    order.push_back(i);
    placed[i] = true;
    if (parentOf[i] >= 0 && --waitingChildren[static_cast<size_t>(parentOf[i])] == 0) {
      freed.push(static_cast<size_t>(parentOf[i]));
    }
  }
  // Only a cycle leaves indices behind.
  for (size_t i = 0; i < count; ++i) {
    if (!placed[i]) order.push_back(i);
  }
  return order;
}

namespace {

// Collects the used class declarations in walk order, looking only into used
// modules and classes. A class is declared only at the top of a program, of a
// module or of a class (the parser rejects one anywhere else, and the lowering
// adds its holders to programs and modules), so the bodies of constructors and
// functions are not walked, nor blocks, variables (fields and their initialisers
// among them) or expression statements.
class UsedClassCollector final : public parser::VisitorVisitChildrenByDefault {
 public:
  UsedClassCollector(const DceResult& dceResult, std::vector<parser::ClassDeclaration*>* classes)
      : dceResult(dceResult), classes(classes) {}

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ClassDeclaration* node) override {
    if (!dceResult.isUsed(static_cast<parser::Node*>(node))) return;
    visitChildren(node);
    classes->push_back(node);
  }
  void visit(parser::ConstructorDeclaration* /*node*/) override {}
  void visit(parser::FunctionDeclaration* /*node*/) override {}
  void visit(parser::BlockStatement* /*node*/) override {}
  void visit(parser::ExpressionStatement* /*node*/) override {}
  void visit(parser::VariableStatement* /*node*/) override {}
  void visit(parser::ModuleDeclaration* node) override {
    if (dceResult.isUsed(node)) visitChildren(node);
  }

 private:
  const DceResult& dceResult;
  std::vector<parser::ClassDeclaration*>* classes;
};

// About this many lines of top-level statements per task of the collection on threads.
constexpr size_t COLLECTED_LINES_PER_TASK = 2000;

}  // namespace

class PostDceAstTransformer::Inner {
 public:
  Inner(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers, AstModifyHelper& helper,
        DceResult& dceResult)
      : dceResult(dceResult), merger(finder, modifiers, helper, dceResult) {}

  // The used classes of the programs, in walk order: with a runner, runs of top-level
  // statements are walked on its threads and their classes joined in statement order.
  void collect(Programs& programs, const common::TaskRunner& runTasks) {
    const std::vector<parser::nodeutils::StatementRange> ranges =
        runTasks ? parser::nodeutils::statementRanges(programs, programs.size(), COLLECTED_LINES_PER_TASK)
                 : std::vector<parser::nodeutils::StatementRange>();
    if (ranges.size() < 2) {
      UsedClassCollector collector(dceResult, &classes);
      for (auto& program : programs) collector.visitNode(program.get());
      return;
    }
    std::vector<std::vector<parser::ClassDeclaration*>> found(ranges.size());
    runTasks(ranges.size(), [&](size_t task) {
      const parser::nodeutils::StatementRange& range = ranges[task];
      UsedClassCollector collector(dceResult, &found[task]);
      for (size_t i = range.begin; i < range.end; ++i) collector.visitNode(range.program->body[i].get());
    });
    for (const auto& some : found) classes.insert(classes.end(), some.begin(), some.end());
  }

  // Every class before each collected class it derives from; among classes that
  // this leaves free, the one collected first comes first.
  std::vector<parser::ClassDeclaration*> derivedFirst() const {
    const size_t count = classes.size();
    // Looked up only, so open-addressing tables: no order comes from them.
    common::PointerMap<symbol_table::Struct, int64_t> indexOf;
    indexOf.reserve(count);
    std::vector<symbol_table::Struct*> symbols(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
      symbols[i] = astutils::node_symbols::getSymbolOfNode(classes[i]).get();
      if (symbols[i] != nullptr) indexOf.emplace(symbols[i], static_cast<int64_t>(i));
    }
    // The class itself when collected, else its nearest collected ancestor; -1 when none.
    common::PointerMap<symbol_table::Struct, int64_t> nearest;
    std::vector<const symbol_table::Struct*> path;
    auto selfOrNearestCollected = [&](symbol_table::Struct* start) {
      path.clear();
      int64_t found = -1;
      for (symbol_table::Struct* s = start; s != nullptr;) {
        if (const int64_t* index = indexOf.find(s)) {
          found = *index;
          break;
        }
        if (const int64_t* known = nearest.find(s)) {
          found = *known;
          break;
        }
        nearest.emplace(s, -1);  // ends the walk should the chain ever loop
        path.push_back(s);
        s = s->hasBaseClass && !s->bases.empty() ? s->bases.front() : nullptr;
      }
      for (const symbol_table::Struct* s : path) nearest.put(s, found);
      return found;
    };
    std::vector<int64_t> parentOf(count, -1);
    for (size_t i = 0; i < count; ++i) {
      symbol_table::Struct* s = symbols[i];
      if (s == nullptr || !s->hasBaseClass || s->bases.empty()) continue;
      const int64_t parent = selfOrNearestCollected(s->bases.front());
      if (parent < 0 || parent == static_cast<int64_t>(i)) continue;
      parentOf[i] = parent;
    }
    std::vector<parser::ClassDeclaration*> order;
    order.reserve(count);
    for (size_t i : derivedFirstOrder(parentOf)) order.push_back(classes[i]);
    return order;
  }

  void mergeAncestors(parser::ClassDeclaration* declaration) {
    if (auto symbol = astutils::node_symbols::getSymbolOfNode(declaration)) merger.mergeAncestors(symbol);
  }

  DceResult& dceResult;
  ClassMerger merger;
  std::vector<parser::ClassDeclaration*> classes;
};

PostDceAstTransformer::PostDceAstTransformer(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                                             const ITypeUtils& /*typeUtils*/, AstModifyHelper& helper,
                                             DceResult& dceResult)
    : inner(std::make_unique<Inner>(finder, modifiers, helper, dceResult)) {}

PostDceAstTransformer::~PostDceAstTransformer() = default;

void PostDceAstTransformer::transform(Programs& programs, const common::TaskRunner& runTasks) {
  inner->collect(programs, runTasks);
  for (parser::ClassDeclaration* declaration : inner->derivedFirst()) inner->mergeAncestors(declaration);
}

}  // namespace zorv::compiler
