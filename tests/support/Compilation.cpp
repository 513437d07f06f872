/*
 * Builds the parsed and partly linked programs that tests inspect, and walks their trees. The
 * constructor parses the texts, appends the library's programs, merges the modules into the symbol
 * finder and only then enters the bases, because that lookup falls back on the finder. Base entry
 * and the header's node templates both take their nodes from one collecting visitor, and the
 * templates filter them by the names that nameOf gives.
 */
#include "Compilation.h"

#include <type_traits>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/Link.h"
#include "compiler/stdlib/StdLib.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/Parser.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {

using namespace zorv::parser;
using symbol_table::Symbol;

Compilation::Compilation(const std::vector<std::string>& sources, bool withStdLib) : userFileCount(sources.size()) {
  for (size_t i = 0; i < sources.size(); ++i) {
    programs.push_back(parse(sources[i], "file" + std::to_string(i + 1) + ".zorv", ParserOptions{}));
  }
  if (withStdLib) {
    // Appended after the user's files, so that index 0 stays the first text and userFileCount is
    // the index of the first library program.
    for (auto& program : compiler::Loader::StdLib::getBuiltInAsts()) programs.push_back(std::move(program));
  }
  // Members defined in two files are the module checks' concern, not the fixture's.
  compiler::ErrorLog duplicates;
  symbolFinder = std::make_unique<compiler::GlobalSymbolFinder>(compiler::link::collectModules(programs, duplicates),
                                                                withStdLib, compiler::TypeCreator::declarationTyper());
  for (const auto& program : programs) enterBases(program.get(), *symbolFinder);
}

Compilation::~Compilation() = default;

void enterBases(Program* program, const compiler::GlobalSymbolFinder& finder) {
  using Opt = symbol_table::Scope::LookupOpt;
  for (Node* node : allNodes(program)) {
    if (!isa<ClassDeclaration>(node) && !isa<InterfaceDeclaration>(node)) continue;
    auto* structure = node->asStructure();
    auto* self = structure->symbol->asStruct();
    for (const auto& type : structure->inherits) {
      IdentifierType* head = nodeutils::getBaseIdOfMemberedType(type.get());
      // A base type without an identifier at its head has no name to look up and is passed over.
      if (head == nullptr) continue;
      const std::string name = nodeutils::getFullMemberedNonComputedId(head);
      std::shared_ptr<Symbol> base;
      // The scope is held weakly. If it has expired, or does not know the name, base stays null
      // and the finder gets the same text.
      if (auto scope = head->scope.lock())
        base = scope->lookupSymbol(name, symbol_table::Scope::LookupOpts{Opt::ACROSS_FILES});
      if (!base) base = finder.getSymbolByFqnOrNull(name);
      // A structure that names itself, or a name that leads to something other than a class or
      // interface, adds no base, and nothing is reported here.
      if (base && base.get() != self && (base->kind == Symbol::Kind::CLASS || base->kind == Symbol::Kind::INTERFACE)) {
        self->addBaseSymbol(base->asStruct());
      }
    }
  }
}

namespace {

// Each generated visit appends the node before it descends, so a parent precedes its descendants.
// For a link the descent is compiled out: the link itself is listed, but its target is not reached
// through it.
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

std::vector<Node*> allNodes(Node* root) {
  Collector collector;
  if (root != nullptr) root->accept(&collector);
  return collector.nodes;
}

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
    case FunctionDeclaration::ID: {
      const auto* id = static_cast<const FunctionDeclaration*>(node)->id.get();
      // A function without an id gives the empty name, as unlisted kinds do, so a search by name
      // passes over it.
      return id ? id->name : std::string();
    }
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

}  // namespace zorv::testing
