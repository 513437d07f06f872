/*
 * Looks up the constructor name in the member scope of each class in the dictionary and, where it
 * is absent, builds an empty constructor with its scopes and symbol. The dictionary must already
 * be attached to the programs.
 */
#include "compiler/link/DefaultConstructorAdder.h"

#include "compiler/link/LinkerAnnotations.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

namespace {
const std::string CONSTRUCTOR_NAME = "<this>";
}

void DefaultConstructorAdder::addDefaultConstructors(const std::vector<std::unique_ptr<parser::Program>>& programs) {
  using symbol_table::Symbol;
  parser::SyntaxTreeDelegate make{{parser::SyntaxTreeDelegate::Options::LINK_PARENTS}};
  // The programs share one dictionary of all classes: it is walked once, not once
  // for each program.
  const linker_annotation::ClassSymbolsDict* walked = nullptr;
  for (const auto& program : programs) {
    const linker_annotation::ClassSymbolsDict& classes = linker_annotation::getClassSymbolsDict(program.get());
    if (&classes == walked) continue;
    walked = &classes;
    for (const auto& [name, classSymbol] : classes) {
      auto* declaration = parser::dyn_cast<parser::ClassDeclaration>(classSymbol->node);
      const auto& memberScope = classSymbol->scope;
      if (declaration == nullptr || !memberScope) continue;
      if (memberScope->lookupLocally(CONSTRUCTOR_NAME)) continue;

      auto constructor = make.createConstructorDeclaration({}, make.createBlockStatement({}));
      // Taken before the move below empties constructor; the class body owns the node from then
      // on.
      parser::ConstructorDeclaration* added = constructor.get();
      constructor->parent = declaration;
      declaration->body.push_back(std::move(constructor));

      auto functionScope = symbol_table::SymbolTable::newScope(memberScope, "");
      auto blockScope = symbol_table::SymbolTable::newScope(functionScope, "");
      added->body->scope = blockScope;

      auto symbol = std::make_shared<Symbol>(Symbol::Kind::TYPED, added);
      // With this entry the lookup above finds a constructor, so a second run over the same class
      // adds none.
      memberScope->insertSymbol(CONSTRUCTOR_NAME, symbol);
      added->setSymbol(symbol);
      // The constructor node carries the member scope of its class; only its body carries the new
      // block scope.
      added->scope = memberScope;
    }
  }
}

}  // namespace zorv::compiler
