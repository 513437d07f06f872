/*
 * Compiles snippets, builds a name generator over them and finds declarations in them by name. The
 * compiled programs yield the reserved and file-scope sets, and the generator receives pointers to
 * both, so tests can inspect them after names are handed out. Lookups walk a snippet's nodes
 * afresh on each call, filter by kind, name or direct owner, and throw std::out_of_range when
 * nothing fits.
 */
#include "NamingFixture.h"

#include <stdexcept>

#include "compiler/link/ExternalNames.h"
#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/NodeUtils.h"
#include "support/Compilation.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::testing {

namespace {

std::unordered_set<std::string> usedIdentifiers(compiler::ICompiler& compiler) {
  std::unordered_set<std::string> names;
  for (const auto& program : compiler.getPrograms()) {
    // A program without a symbol table adds no names.
    if (program->symbolTable)
      names.insert(program->symbolTable->usedIdentifiers.begin(), program->symbolTable->usedIdentifiers.end());
  }
  return names;
}

std::unordered_set<std::string> externalNames(compiler::ICompiler& compiler) {
  std::unordered_set<std::string> names;
  compiler::collectExternalNames(compiler.getPrograms(), names);
  return names;
}

// The set comes by value, so the reserved words go into a copy and not into the set the generator
// uses.
std::unordered_set<std::string> withReservedWords(std::unordered_set<std::string> names) {
  const auto& words = parser::nodeutils::getJavaScriptReservedWord();
  names.insert(words.begin(), words.end());
  return names;
}

// The name of the class or interface that declares the member directly.
std::string ownerName(const parser::Node* member) {
  // A member with modifiers hangs below StatementModifier nodes, so these are climbed before the
  // owner is judged.
  const parser::Node* p = member->parent;
  while (parser::isa<parser::StatementModifier>(p)) p = p->parent;
  return p != nullptr && (parser::isa<parser::ClassDeclaration>(p) || parser::isa<parser::InterfaceDeclaration>(p))
             ? nameOf(p)
             : std::string();
}

}  // namespace

// Members are built in the header's order: front must come first, and sourceNames must copy
// reserved before ids can change it.
Naming::Naming(const std::vector<FrontEnd::Snippet>& snippets)
    : front(snippets, true, false, true),
      modifiers(front.finder()),
      multiImpl(front.finder()),
      reserved(usedIdentifiers(front.compiler())),
      fileScope(externalNames(front.compiler())),
      sourceNames(withReservedWords(reserved)),
      ids(front.finder(), modifiers, multiImpl, &reserved, &fileScope) {}

std::vector<parser::Node*> Naming::declarations(const std::string& snippet, uint32_t kind, const std::string& name) {
  std::vector<parser::Node*> found;
  for (parser::Node* n : allNodes(front.program(snippet))) {
    if (n->kindId == kind && nameOf(n) == name) found.push_back(n);
  }
  return found;
}

parser::FunctionDeclaration* Naming::method(const std::string& snippet, const std::string& owner,
                                            const std::string& name, size_t index) {
  std::vector<parser::FunctionDeclaration*> found;
  for (parser::Node* n : declarations(snippet, parser::FunctionDeclaration::ID, name)) {
    if (ownerName(n) == owner) found.push_back(static_cast<parser::FunctionDeclaration*>(n));
  }
  // The index counts matches in walk order, which tells overloads of one name apart.
  if (index >= found.size()) throw std::out_of_range("no method " + owner + "." + name);
  return found[index];
}

parser::ConstructorDeclaration* Naming::constructor(const std::string& snippet, const std::string& owner) {
  for (parser::Node* n : allNodes(front.program(snippet))) {
    if (parser::isa<parser::ConstructorDeclaration>(n) && ownerName(n) == owner) {
      return static_cast<parser::ConstructorDeclaration*>(n);
    }
  }
  throw std::out_of_range("no constructor in " + owner);
}

void Naming::overrides(parser::FunctionDeclaration* method, parser::FunctionDeclaration* base) {
  // Checked first because the link is recorded in both directions and each needs the other
  // method's symbol.
  if (!method->symbol || !base->symbol) throw std::logic_error("a method without symbol");
  compiler::global_annotation::addParentOverrideMethod(method, base->symbol);
  compiler::global_annotation::insertChildOverrideMethod(base, method->symbol.get());
}

// For example, "aB" passes, while "", "a1" and "$a" fail. It asks sourceNames because reserved may
// meanwhile hold the very name under test.
bool Naming::isShortName(const std::string& name) const {
  if (name.empty() || sourceNames.contains(name)) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

}  // namespace zorv::testing
