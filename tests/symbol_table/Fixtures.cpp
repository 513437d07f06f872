/*
 * Turns source text into parsed programs for the symbol table tests and reads the results back as
 * plain names. A program is parsed with or without its symbol table, and its base types can then
 * be resolved and entered into the class and interface symbols. That step reads the symbol of each
 * structure, so it belongs after a parse that builds the table. The remaining helpers only read:
 * they collect nodes, turn annotation records into name lists, or follow a dotted path from a
 * scope.
 */
#include "Fixtures.h"

#include <type_traits>

#include "common/StringUtils.h"
#include "parser/Parser.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/ParserAnnotations.h"
#include "parser/ast/Visitor.h"

namespace zorv::symbol_table::testing {

std::unique_ptr<Program> build(const std::string& source) { return parse(source, "test.zorv", ParserOptions{}); }

std::unique_ptr<Program> parseOnly(const std::string& source) {
  return parse(source, "test.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
}

// Bases are added in the order the source lists them. One that does not resolve, or resolves to
// something other than a class or interface, is passed over silently, so a misspelt base in a test
// source shows up only as a missing ancestor.
void enterBases(Program* program) {
  for (Node* node : allNodes(program)) {
    if (node->kindId != ClassDeclaration::ID && node->kindId != InterfaceDeclaration::ID) continue;
    auto* structure = node->asStructure();
    auto* self = structure->symbol.get();
    for (const auto& type : structure->inherits) {
      // A plain name is its own head. Other type nodes are asked for their base identifier, and
      // null leaves nothing to look up.
      IdentifierType* head = type->kindId == IdentifierType::ID ? static_cast<IdentifierType*>(type.get())
                                                                : Utils::getBaseIdOfMemberedType(type.get());
      if (head == nullptr) continue;
      auto base = Utils::foundLastProperty(head, {});
      if (base && (base->kind == Symbol::Kind::CLASS || base->kind == Symbol::Kind::INTERFACE)) {
        self->asStruct()->addBaseSymbol(base->asStruct());
      }
    }
  }
}

namespace {

// The macro writes one override per node kind, each recording the node before its children, so a
// parent stands ahead of its descendants in the list.
class Collector : public VisitorVisitChildrenByDefault {
 public:
// A link's target is declared elsewhere in the tree and is listed there.
#define ZORV_COLLECT(K, ...)                                                        \
  void visit(K* node) override {                                                    \
    nodes.push_back(node);                                                          \
    if constexpr (!std::is_same_v<K, FunctionDeclarationLink>) visitChildren(node); \
  }
  ZORV_AST_NODE_KINDS(ZORV_COLLECT)
#undef ZORV_COLLECT

  std::vector<Node*> nodes;
};

}  // namespace

std::vector<Node*> allNodes(Program* program) {
  Collector collector;
  collector.visit(program);
  return collector.nodes;
}

// Kinds without a case give an empty string, not an error. The identifier of a listed kind is
// dereferenced unchecked, so it must be present.
std::string nameOf(const Node* node) {
  switch (node->kindId) {
    case Identifier::ID:
      return static_cast<const Identifier*>(node)->name;
    case IdentifierType::ID:
      return static_cast<const IdentifierType*>(node)->name;
    case ClassDeclaration::ID:
    case InterfaceDeclaration::ID:
      return node->asStructure()->id->name;
    case EnumDeclaration::ID:
      return static_cast<const EnumDeclaration*>(node)->id->name;
    case ModuleDeclaration::ID:
      return static_cast<const ModuleDeclaration*>(node)->id->name;
    case FunctionDeclaration::ID:
      return static_cast<const FunctionDeclaration*>(node)->id->name;
    case VariableDeclarator::ID:
      return static_cast<const VariableDeclarator*>(node)->id->name;
    case ExternalDeclarator::ID:
      return static_cast<const ExternalDeclarator*>(node)->id->name;
    case FormalParameter::ID:
      return static_cast<const FormalParameter*>(node)->id->name;
    case Enumerator::ID:
      return static_cast<const Enumerator*>(node)->id->name;
    case GenericParameter::ID:
      return static_cast<const GenericParameter*>(node)->id->name;
    case LabeledStatement::ID:
      return static_cast<const LabeledStatement*>(node)->label->name;
    default:
      return {};
  }
}

// Names come out in the set's own iteration order, which comparisons of whole lists therefore
// depend on.
template <class Set>
std::vector<std::string> namesIn(const Set& set) {
  std::vector<std::string> result;
  for (const auto* node : set) result.push_back(node->name);
  return result;
}

std::vector<std::string> relocatedIds(Program* program) {
  auto* record = program->getAnnotation<annotation::RelocateInfo>();
  // A missing annotation and an empty record both give an empty list.
  return record ? namesIn(record->identifiersToRelocate) : std::vector<std::string>{};
}

std::vector<std::string> relocatedTypes(Program* program) {
  auto* record = program->getAnnotation<annotation::RelocateInfo>();
  return record ? namesIn(record->identifierTypesToRelocate) : std::vector<std::string>{};
}

std::vector<std::string> conflictNames(Program* program) {
  auto* record = program->getAnnotation<annotation::NodeToCheckForConflict>();
  return record ? namesIn(record->identifiers) : std::vector<std::string>{};
}

std::vector<std::string> inheritanceList(Program* program) {
  std::vector<std::string> result;
  if (auto* list = annotation::getClassesToLookupInheritance(program)) {
    for (Declaration* d : *list) result.push_back(nameOf(d));
  }
  return result;
}

// Resolves one component per scope: "C.g" finds C in the given scope, moves to the scope of C and
// finds g there. Only local lookups are used, so neither enclosing scopes nor bases can answer.
std::shared_ptr<Symbol> entry(const std::shared_ptr<Scope>& scope, const std::string& dotted) {
  std::shared_ptr<Symbol> found;
  auto current = scope;
  for (const auto& part : common::split(dotted, '.')) {
    // Reached with null when the previous component has no members: a path going on past a plain
    // variable gives null, not the variable.
    if (!current) return nullptr;
    found = current->lookupLocally(part);
    if (!found) return nullptr;
    const auto k = found->kind;
    // The range test relies on the order of the Kind enumerators: those from MODULE to ENUM must
    // be the ones with a member scope.
    current = k >= Symbol::Kind::MODULE && k <= Symbol::Kind::ENUM ? found->asMembered()->scope : nullptr;
  }
  return found;
}

}  // namespace zorv::symbol_table::testing
