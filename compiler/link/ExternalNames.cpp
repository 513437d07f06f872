/*
 * Gathers external names with a work queue of statement lists, seeded with the program bodies and
 * extended by each module body met. Names are added to the caller's set, which keeps what it held
 * before.
 */
#include "compiler/link/ExternalNames.h"

#include <deque>

#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

using StatementList = std::vector<std::unique_ptr<parser::Statement>>;

// The statement under any number of StatementModifier wrappers.
parser::Statement* unwrapModifiers(parser::Statement* statement) {
  while (parser::isa<parser::StatementModifier>(statement)) {
    statement = static_cast<parser::StatementModifier*>(statement)->wrapped.get();
  }
  return statement;
}

}  // namespace

void collectExternalNames(const std::vector<std::unique_ptr<parser::Program>>& programs,
                          std::unordered_set<std::string>& names) {
  // Breadth first: every file's top level, then module bodies in the order met.
  std::deque<const StatementList*> queue;
  for (const auto& program : programs) queue.push_back(&program->body);
  while (!queue.empty()) {
    const StatementList* statements = queue.front();
    queue.pop_front();
    for (const auto& entry : *statements) {
      parser::Statement* statement = unwrapModifiers(entry.get());
      if (statement == nullptr) continue;
      if (parser::isa<parser::ExternalStatement>(statement)) {
        for (const auto& declarator : static_cast<parser::ExternalStatement*>(statement)->declarators) {
          // A declarator with an initialiser is passed over: of external a and external b = 1,
          // only a is inserted.
          if (declarator && declarator->id && !declarator->init) names.insert(declarator->id->name);
        }
      } else if (parser::isa<parser::ModuleDeclaration>(statement)) {
        // The queue holds pointers into the tree, so the statement lists must stay in place until
        // the walk ends.
        queue.push_back(&static_cast<parser::ModuleDeclaration*>(statement)->body);
      }
    }
  }
}

}  // namespace zorv::compiler
