/*
 * Edits the syntax tree in place from the lists of declarators and blocks it is given. One pass
 * replaces wrapped initialisers, the other drops statements already marked fake, so marking has to
 * come first and the listed nodes must still be alive.
 */
#include "compiler/link/SimplifierAfterLinker.h"

#include <algorithm>

#include "compiler/services/NodeAnnotations.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

class SimplifierAfterLinkerImpl final : public ISimplifierAfterLinker {
 public:
  void unwrapForceInlineInitializers(const std::vector<parser::VariableDeclarator*>& declarators) override {
    for (parser::VariableDeclarator* declarator : declarators) {
      auto* group = parser::dyn_cast<parser::GroupExpression>(declarator->init.get());
      auto* sequence =
          group != nullptr ? parser::dyn_cast<parser::SequenceExpression>(group->expression.get()) : nullptr;
      if (sequence == nullptr || sequence->expressions.size() < 2 || !sequence->expressions[1]) continue;
      std::unique_ptr<parser::Expression> value = std::move(sequence->expressions[1]);
      // The moved node still points at the sequence, which the next line destroys. For
      // "(FORCE_INLINE, a, b)" a is kept and b goes with the group.
      value->parent = declarator;
      declarator->init = std::move(value);  // destroys the group with the rest of the sequence
    }
  }

  void removeFakeStatements(const std::vector<parser::BlockStatement*>& blocks) override {
    for (parser::BlockStatement* block : blocks) {
      // Only direct children are tested; null entries stay.
      std::erase_if(block->body, [](const std::unique_ptr<parser::Statement>& statement) {
        return statement && annotation::isMarkedAsFake(statement.get());
      });
    }
  }
};

}  // namespace

ISimplifierAfterLinker::~ISimplifierAfterLinker() = default;

std::unique_ptr<ISimplifierAfterLinker> ISimplifierAfterLinker::create() {
  return std::make_unique<SimplifierAfterLinkerImpl>();
}

}  // namespace zorv::compiler
