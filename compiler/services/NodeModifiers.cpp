#include "compiler/services/NodeModifiers.h"

#include <atomic>
#include <cassert>
#include <ostream>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::Modifiers;
using symbol_table::Symbol;

const std::vector<Modifiers> NodeModifiers::ALL_MODIFIERS = {
    Modifiers::PUBLIC,   Modifiers::PROTECTED, Modifiers::PRIVATE,   Modifiers::STATIC,
    Modifiers::FINAL,    Modifiers::PROPERTY,  Modifiers::ABSTRACT,  Modifiers::VIRTUAL,
    Modifiers::OVERRIDE, Modifiers::OVERWRITE, Modifiers::PROTOTYPE,
};

std::vector<Modifiers> NodeModifiers::asList() const {
  std::vector<Modifiers> list;
  for (Modifiers m : ALL_MODIFIERS) {
    if (modifiers.test(m)) list.push_back(m);
  }
  return list;
}

std::vector<Modifiers> NodeModifiers::listOfAllBut(const std::vector<Modifiers>& excluded) {
  Set set;
  for (Modifiers m : excluded) set.set(m);
  std::vector<Modifiers> list;
  for (Modifiers m : ALL_MODIFIERS) {
    if (!set.test(m)) list.push_back(m);
  }
  return list;
}

namespace {

// The values of the set, bit 0 first, separated by ", ".
void printSet(std::ostream& os, NodeModifiers::Set set) {
  const uint64_t bits = set.getBits();
  const char* separator = "";
  for (uint32_t bit = 0; bit < 64; ++bit) {
    if (((bits >> bit) & 1u) == 0) continue;
    os << separator << static_cast<Modifiers>(bit);
    separator = ", ";
  }
}

bool hasAccess(NodeModifiers::Set set) {
  return set.test(Modifiers::PUBLIC) || set.test(Modifiers::PROTECTED) || set.test(Modifiers::PRIVATE);
}

bool isDeclaration(const parser::Node* node) { return parser::isa<parser::Declaration>(node); }

// The modifiers of a cache entry: each set in half a word.
constexpr uint32_t HALF_BITS = 16;
static_assert(static_cast<uint32_t>(Modifiers::PROTOTYPE) < HALF_BITS, "every modifier fits in half a word");

uint32_t packed(const NodeModifiers& modifiers) {
  assert((modifiers.modifiers.getBits() | modifiers.explicitModifiers.getBits()) >> HALF_BITS == 0);
  return static_cast<uint32_t>(modifiers.modifiers.getBits() | (modifiers.explicitModifiers.getBits() << HALF_BITS));
}

NodeModifiers unpacked(uint32_t bits) {
  constexpr uint32_t half = (uint32_t{1} << HALF_BITS) - 1;
  return NodeModifiers(NodeModifiers::Set(bits & half), NodeModifiers::Set(bits >> HALF_BITS));
}

// The function, or variable declarator, whose modifiers a symbol stands for; null
// when the symbol leads to no such declaration.
const parser::Node* declarationOf(const Symbol* symbol) {
  if (symbol == nullptr) return nullptr;
  if (symbol->kind == Symbol::Kind::GETTER_AND_SETTER) {
    symbol = symbol->asGetterAndSetter()->setter.get();
  } else if (symbol->kind == Symbol::Kind::OVERLOAD) {
    const auto& funcs = symbol->getAllOverloadedFuncs();
    symbol = funcs.empty() ? nullptr : funcs.begin()->get();
  }
  if (symbol == nullptr || symbol->kind != Symbol::Kind::TYPED) return nullptr;
  return tree_steps::nodeOfKind<parser::FunctionDeclaration, parser::VariableDeclarator>(symbol);
}

// Whether the wrappers of a variable declarator's statement hold a property modifier:
// explicitModifiers(declarator).test(PROPERTY) without building the set. Only a
// declarator of a variable statement has wrappers, those of the statement.
bool declaratorIsProperty(const parser::Node* declarator) {
  const parser::Node* declaration = declarator->parent;
  const parser::Node* statement = declaration != nullptr ? declaration->parent : nullptr;
  if (!parser::isa<parser::VariableStatement>(statement)) return false;
  for (const parser::Node* p = statement->parent; parser::isa<parser::StatementModifier>(p); p = p->parent) {
    if (static_cast<const parser::StatementModifier*>(p)->modifier == Modifiers::PROPERTY) return true;
  }
  return false;
}

// Whether a variable declarator's statement stands directly in a block: a local
// variable, never a property. No wrapper comes between a block and its statements,
// and wrappers are only ever made around new statements.
bool declaratorIsLocal(const parser::Node* declarator) {
  const parser::Node* declaration = declarator->parent;
  const parser::Node* statement = declaration != nullptr ? declaration->parent : nullptr;
  return parser::isa<parser::VariableStatement>(statement) && parser::isa<parser::BlockStatement>(statement->parent);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const NodeModifiers& modifiers) {
  os << "modifiers: ";
  printSet(os, modifiers.modifiers);
  os << "; explicitModifiers: ";
  printSet(os, modifiers.explicitModifiers);
  return os;
}

NodeModifiersManager::NodeModifiersManager(const GlobalSymbolFinder& /*finder*/) {}

NodeModifiersManager::~NodeModifiersManager() = default;

NodeModifiers NodeModifiersManager::fromNode(const parser::Node* node) const {
  if (node == nullptr) return {};
  if (const uint32_t* cached = cache.find(node)) return unpacked(*cached);

  const parser::Node* parent = node->parent;
  switch (node->kindId) {
    case parser::VariableDeclarator::ID:
      // A declarator of a variable statement shares the statement's entry; any
      // other (a loop variable) stands for itself, without explicit modifiers.
      if (parent != nullptr && parser::isa<parser::VariableStatement>(parent->parent)) {
        return fromNode(parent->parent);
      }
      return compute(node, {});
    case parser::VariableDeclaration::ID:
    case parser::ExternalDeclarator::ID:
      if (parent != nullptr) return fromNode(parent);
      return compute(node, {});
    default:
      break;
  }

  // A variable statement standing directly in a block has no wrappers: a local
  // variable's, private with nothing explicit. The answer is fixed and cheaper to
  // give again than an entry is to store.
  if (node->kindId == parser::VariableStatement::ID && parser::isa<parser::BlockStatement>(parent)) {
    return NodeModifiers(NodeModifiers::Set{Modifiers::PRIVATE}, {});
  }
  return compute(node, wrapperModifiers(node));
}

NodeModifiers::Set NodeModifiersManager::wrapperModifiers(const parser::Node* node) {
  NodeModifiers::Set explicitModifiers;
  for (const parser::Node* p = node->parent; parser::isa<parser::StatementModifier>(p); p = p->parent) {
    explicitModifiers.set(static_cast<const parser::StatementModifier*>(p)->modifier);
  }
  return explicitModifiers;
}

NodeModifiers::Set NodeModifiersManager::explicitModifiers(const parser::Node* node) {
  const parser::Node* parent = node->parent;
  switch (node->kindId) {
    case parser::VariableDeclarator::ID:
      if (parent != nullptr && parser::isa<parser::VariableStatement>(parent->parent)) {
        return explicitModifiers(parent->parent);
      }
      return {};
    case parser::VariableDeclaration::ID:
    case parser::ExternalDeclarator::ID:
      return parent != nullptr ? explicitModifiers(parent) : NodeModifiers::Set();
    default:
      return wrapperModifiers(node);
  }
}

bool NodeModifiersManager::hasModifier(const parser::Node* node, Modifiers modifier) const {
  // A property or static modifier is only ever explicit. A stored entry answers;
  // once functions are cached, a function's query stores its entry as fromNode does;
  // otherwise the wrappers answer alone, without computing and storing the rest.
  if (const uint32_t* cached = cache.find(node)) return unpacked(*cached).modifiers.test(modifier);
  if (cacheFunctionModifiers && parser::isa<parser::FunctionDeclaration>(node)) {
    return fromNode(node).modifiers.test(modifier);
  }
  return explicitModifiers(node).test(modifier);
}

bool NodeModifiersManager::hasAnyModifier(const parser::Node* node, NodeModifiers::Set modifiers) const {
  const uint64_t wanted = modifiers.getBits();
  // The node whose entry fromNode gives, found as fromNode finds it.
  for (;;) {
    if (node == nullptr) return false;
    if (const uint32_t* cached = cache.find(node)) return (unpacked(*cached).modifiers.getBits() & wanted) != 0;
    const parser::Node* parent = node->parent;
    if (node->kindId == parser::VariableDeclarator::ID) {
      if (parent == nullptr || !parser::isa<parser::VariableStatement>(parent->parent)) return false;
      node = parent->parent;
    } else if (node->kindId == parser::VariableDeclaration::ID || node->kindId == parser::ExternalDeclarator::ID) {
      if (parent == nullptr) return false;
      node = parent;
    } else {
      break;
    }
  }
  if (cacheFunctionModifiers && parser::isa<parser::FunctionDeclaration>(node)) {
    return (fromNode(node).modifiers.getBits() & wanted) != 0;
  }
  return (wrapperModifiers(node).getBits() & wanted) != 0;
}

NodeModifiers NodeModifiersManager::compute(const parser::Node* node, NodeModifiers::Set explicitModifiers) const {
  NodeModifiers::Set full = explicitModifiers;
  if (parser::isa<parser::FunctionDeclaration>(node)) {
    const bool isFinal = explicitModifiers.test(Modifiers::FINAL);
    const bool isAbstract = explicitModifiers.test(Modifiers::ABSTRACT);
    if (isFinal || isAbstract || explicitModifiers.test(Modifiers::OVERRIDE)) full.set(Modifiers::VIRTUAL);
    if (isFinal) full.set(Modifiers::OVERRIDE);
    if (!isAbstract && !static_cast<const parser::FunctionDeclaration*>(node)->body) {
      // A method signature in an interface.
      const parser::Node* owner = node->parent;
      while (owner != nullptr && !isDeclaration(owner)) owner = owner->parent;
      if (parser::isa<parser::InterfaceDeclaration>(owner)) {
        full.set(Modifiers::ABSTRACT);
        full.set(Modifiers::VIRTUAL);
      }
    }
  } else if (parser::isa<parser::InterfaceDeclaration>(node)) {
    full.set(Modifiers::ABSTRACT);
  }
  if (!hasAccess(explicitModifiers)) full.set(getDefaultAccessModifier(node));

  NodeModifiers result(full, explicitModifiers);
  if (cacheReadOnly) return result;
  if (cacheFunctionModifiers || !parser::isa<parser::FunctionDeclaration>(node)) cache.emplace(node, packed(result));
  return result;
}

NodeModifiers NodeModifiersManager::fromSymbol(const Symbol* symbol) const {
  const parser::Node* node = declarationOf(symbol);
  return node != nullptr ? fromNode(node) : NodeModifiers();
}

bool NodeModifiersManager::isProperty(const Symbol* symbol) const {
  if (symbol == nullptr) return false;
  if (const uint8_t known = symbol->propertyAnswer.load(std::memory_order_relaxed); known != 0) {
    return known == PROPERTY_YES;
  }
  if (symbol->kind != Symbol::Kind::TYPED) {
    if (symbol->kind == Symbol::Kind::GETTER_AND_SETTER) return true;
    const parser::Node* node = declarationOf(symbol);
    return node != nullptr && hasModifier(node, Modifiers::PROPERTY);
  }
  // A typed symbol remembers its answer when it cannot change while the symbol
  // keeps its node: it has no function or declarator, it is a local variable, or its
  // function's entry is stored. Another declarator's answer is its statement's
  // wrappers, read afresh.
  const parser::Node* node = tree_steps::nodeOfKind<parser::FunctionDeclaration, parser::VariableDeclarator>(symbol);
  if (node == nullptr) return remember(symbol, false);
  if (parser::isa<parser::VariableDeclarator>(node)) {
    return declaratorIsLocal(node) ? remember(symbol, false) : declaratorIsProperty(node);
  }
  const uint32_t* cached = cache.find(node);
  if (cached == nullptr && !cacheFunctionModifiers) return wrapperModifiers(node).test(Modifiers::PROPERTY);
  const bool property = cached != nullptr ? unpacked(*cached).modifiers.test(Modifiers::PROPERTY)
                                          : fromNode(node).modifiers.test(Modifiers::PROPERTY);
  return remember(symbol, property);
}

bool NodeModifiersManager::remember(const Symbol* symbol, bool property) const {
  if (!cacheReadOnly) symbol->propertyAnswer.store(property ? PROPERTY_YES : PROPERTY_NO, std::memory_order_relaxed);
  return property;
}

bool NodeModifiersManager::isStatic(const Symbol* symbol) const {
  const parser::Node* node = declarationOf(symbol);
  return node != nullptr && hasModifier(node, Modifiers::STATIC);
}

bool NodeModifiersManager::isRefToProperty(const parser::Identifier* identifier) const {
  return _isRefToProperty(identifier);
}

bool NodeModifiersManager::isRefToProperty(const parser::MemberExpression* member) const {
  return member != nullptr && !member->computed && _isRefToProperty(member);
}

// Asked for nearly every identifier and member the lowering visits: the remembered
// answer of the symbol is read here, and only a symbol without one is asked in full.
bool NodeModifiersManager::isRefToProperty(const parser::Expression* expression) const {
  if (expression == nullptr) return false;
  if (parser::isa<parser::MemberExpression>(expression)) {
    if (static_cast<const parser::MemberExpression*>(expression)->computed) return false;
  } else if (!parser::isa<parser::Identifier>(expression)) {
    return false;
  }
  const Symbol* symbol = global_annotation::getSymbolPtrOfDecl(expression);
  if (symbol == nullptr) return false;
  if (const uint8_t known = symbol->propertyAnswer.load(std::memory_order_relaxed); known != 0) {
    return known == PROPERTY_YES;
  }
  return isProperty(symbol);
}

bool NodeModifiersManager::_isRefToProperty(const parser::Expression* expression) const {
  if (expression == nullptr) return false;
  const auto& symbol = global_annotation::getSymbolOfDecl(expression);
  return symbol != nullptr && isProperty(symbol.get());
}

Modifiers NodeModifiersManager::getDefaultAccessModifier(const parser::Node* node) {
  if (node == nullptr) return Modifiers::PRIVATE;
  switch (node->kindId) {
    case parser::EnumDeclaration::ID:
    case parser::Enumerator::ID:
    case parser::InterfaceDeclaration::ID:
    case parser::ClassDeclaration::ID:
    case parser::ConstructorDeclaration::ID:
    case parser::ModuleDeclaration::ID:
    case parser::FunctionDeclaration::ID:
    case parser::ExternalDeclarator::ID:
    case parser::ExternalStatement::ID:
    case parser::ConversionRule::ID:
      return Modifiers::PUBLIC;
    default:
      return Modifiers::PRIVATE;
  }
}

}  // namespace zorv::compiler
