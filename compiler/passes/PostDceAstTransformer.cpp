#include "compiler/passes/PostDceAstTransformer.h"

#include <functional>
#include <queue>
#include <unordered_map>

#include "compiler/astedit/DceResult.h"
#include "compiler/dce/ClassMerger.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

// Collects the used class declarations in walk order, looking only into used
// modules and classes. A class is declared only at the top of a program, of a
// module or of a class (the parser rejects one anywhere else, and the lowering
// adds its holders to programs and modules), so the bodies of constructors and
// functions are not walked, nor blocks, variables (fields and their initialisers
// among them) or expression statements.
class PostDceAstTransformer::Inner : public parser::VisitorVisitChildrenByDefault {
 public:
  Inner(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers, AstModifyHelper& helper,
        DceResult& dceResult)
      : dceResult(dceResult), merger(finder, modifiers, helper, dceResult) {}

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ClassDeclaration* node) override {
    if (!dceResult.isUsed(static_cast<parser::Node*>(node))) return;
    visitChildren(node);
    classes.push_back(node);
  }
  void visit(parser::ConstructorDeclaration* /*node*/) override {}
  void visit(parser::FunctionDeclaration* /*node*/) override {}
  void visit(parser::BlockStatement* /*node*/) override {}
  void visit(parser::ExpressionStatement* /*node*/) override {}
  void visit(parser::VariableStatement* /*node*/) override {}
  void visit(parser::ModuleDeclaration* node) override {
    if (dceResult.isUsed(node)) visitChildren(node);
  }

  // Every class before each collected class it derives from; among classes that
  // this leaves free, the one collected first comes first.
  std::vector<parser::ClassDeclaration*> derivedFirst() const {
    const size_t count = classes.size();
    std::unordered_map<const symbol_table::Struct*, int64_t> indexOf;
    std::vector<symbol_table::Struct*> symbols(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
      symbols[i] = astutils::node_symbols::getSymbolOfNode(classes[i]).get();
      if (symbols[i] != nullptr) indexOf.emplace(symbols[i], static_cast<int64_t>(i));
    }
    // The class itself when collected, else its nearest collected ancestor; -1 when none.
    std::unordered_map<const symbol_table::Struct*, int64_t> nearest;
    auto selfOrNearestCollected = [&](symbol_table::Struct* start) {
      std::vector<const symbol_table::Struct*> path;
      int64_t found = -1;
      for (symbol_table::Struct* s = start; s != nullptr;) {
        if (auto it = indexOf.find(s); it != indexOf.end()) {
          found = it->second;
          break;
        }
        if (auto it = nearest.find(s); it != nearest.end()) {
          found = it->second;
          break;
        }
        nearest.emplace(s, -1);  // ends the walk should the chain ever loop
        path.push_back(s);
        s = s->hasBaseClass && !s->bases.empty() ? s->bases.front() : nullptr;
      }
      for (const symbol_table::Struct* s : path) nearest[s] = found;
      return found;
    };
    std::vector<int64_t> parentOf(count, -1);
    std::vector<uint32_t> waitingChildren(count, 0);
    for (size_t i = 0; i < count; ++i) {
      symbol_table::Struct* s = symbols[i];
      if (s == nullptr || !s->hasBaseClass || s->bases.empty()) continue;
      const int64_t parent = selfOrNearestCollected(s->bases.front());
      if (parent < 0 || parent == static_cast<int64_t>(i)) continue;
      parentOf[i] = parent;
      ++waitingChildren[static_cast<size_t>(parent)];
    }
    std::priority_queue<size_t, std::vector<size_t>, std::greater<>> ready;
    for (size_t i = 0; i < count; ++i) {
      if (waitingChildren[i] == 0) ready.push(i);
    }
    std::vector<parser::ClassDeclaration*> order;
    std::vector<bool> placed(count, false);
    while (!ready.empty()) {
      const size_t i = ready.top();
      ready.pop();
      order.push_back(classes[i]);
      placed[i] = true;
      if (parentOf[i] >= 0 && --waitingChildren[static_cast<size_t>(parentOf[i])] == 0) {
        ready.push(static_cast<size_t>(parentOf[i]));
      }
    }
    // Only an inheritance cycle, which the validators reject, leaves classes behind.
    for (size_t i = 0; i < count; ++i) {
      if (!placed[i]) order.push_back(classes[i]);
    }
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

void PostDceAstTransformer::transform(Programs& programs) {
  for (auto& program : programs) inner->visitNode(program.get());
  for (parser::ClassDeclaration* declaration : inner->derivedFirst()) inner->mergeAncestors(declaration);
}

}  // namespace zorv::compiler
