#pragma once

// What dead-code elimination keeps: the used declarations, the casts between
// classes that the output still performs, the number of used classes that extend
// another class, whether dictionaries need an own-property test, and the globals
// of the host that the kept code reads.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/PointerSet.h"
#include "symbol_table/SymbolContainers.h"

namespace zorv::parser {
class BlockStatement;
class ClassDeclaration;
class Node;
class ModuleDeclaration;
class VariableDeclaration;
class VariableStatement;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Struct;
class Class;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ZorvType;

class DceResult {
 public:
  void markAsUsed(parser::Node* node) { usedNodes.insert(node); }
  bool isUsed(const parser::Node* node) const { return usedNodes.contains(node); }
  // A module is used when its main declaration node (shared by all its parts) is.
  bool isUsed(const parser::ModuleDeclaration* module) const;
  // Any declarator used, tested in declarator order.
  bool isUsed(const parser::VariableDeclaration* declaration) const;
  bool isUsed(const parser::VariableStatement* statement) const;

  // The constructor of the class that is kept, or null; with several used
  // overloads the first in declaration order.
  parser::Node* getUsedConstructor(symbol_table::Class* classSymbol) const;

  void addCast(symbol_table::Symbol* first, symbol_table::Symbol* second);
  void addCast(const ZorvType& first, const ZorvType& second);
  // The symbol standing for a type in the casts: a generic parameter's own
  // symbol, an optional's base type's, a class's or interface's; null otherwise.
  static symbol_table::Symbol* getSymbol(const ZorvType& type);
  bool hasCast(symbol_table::Struct* first, symbol_table::Struct* second) const;

  void clear();

  uint32_t inheritanceCount = 0;
  bool hasOwnPropertyUsed = false;
  // Kept code builds a dictionary: the output defines the function that makes
  // their backing objects.
  bool dictionaryMakerUsed = false;
  // Looked up only, never iterated.
  common::PointerSet<parser::Node> usedNodes;
  // The names under which the kept code reads globals of the host: externals
  // declared without initialiser, and names that the compiler wrote without a
  // symbol. No declaration of the output may hide them. Its order is never used.
  std::unordered_set<std::string> hostNamesRead;
  UnionFind<symbol_table::Symbol*> structCasts;

  // Elimination replays in its next run what it gathered from each body in this one.
  // Whoever edits a body between the runs notes it here (a function, constructor,
  // variable or external declarator, a class whose members changed, a block), or
  // notes that any body may have changed. Set by the run that made the result.
  void noteEdited(const parser::Node* node) { editedBodies.push_back(node); }
  void noteAllEdited() { allBodiesEdited = true; }
  // The class's member list lost the initialisers of its fields noted edited, which
  // moved into a constructor, and is otherwise as it was.
  void noteInitialisersMoved(const parser::ClassDeclaration* declaration) { movedInitialisers.push_back(declaration); }
  // The class got members at the back of its list, which held count members before
  // them; those stay as they were.
  void noteMembersAppended(parser::ClassDeclaration* declaration, uint32_t count) {
    appendedMembers.push_back({declaration, count});
  }
  // The block got count statements at its front and is otherwise as it was.
  void noteInsertedAtFront(parser::BlockStatement* block, uint32_t count) {
    frontEdits.push_back({block, count, false});
  }
  // The block lost count statements at its front and is otherwise as it was.
  void noteRemovedAtFront(parser::BlockStatement* block, uint32_t count) { frontEdits.push_back({block, count, true}); }
  struct FrontEdit {
    parser::BlockStatement* block;
    uint32_t count;
    bool removed;
  };
  std::vector<const parser::Node*> editedBodies;
  std::vector<const parser::ClassDeclaration*> movedInitialisers;
  struct BackEdit {
    parser::ClassDeclaration* declaration;
    uint32_t count;
  };
  // In the order made.
  std::vector<BackEdit> appendedMembers;
  // In the order made.
  std::vector<FrontEdit> frontEdits;
  bool allBodiesEdited = false;
  // The marking run that made the result; 0 when none.
  uint64_t markedBy = 0;
};

// "inheritanceCount:" and the count.
std::ostream& operator<<(std::ostream& os, const DceResult& result);

}  // namespace zorv::compiler
