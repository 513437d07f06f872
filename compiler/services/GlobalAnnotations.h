#pragma once

// What nearly every phase after type checking reads: the static type of a node
// (held beside its records), the symbol it refers to, call flags, method facts,
// the symbol whose output name a variable shares, and the kind of generated name
// of a node.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/types/ZorvType.h"
#include "parser/ast/Annotations.h"
#include "parser/ast/Node.h"

namespace zorv::parser {
class Node;
class Expression;
class Type;
class Named;
class Identifier;
class IdentifierType;
class CallExpression;
class Declaration;
class FunctionDeclaration;
class VariableDeclarator;
class VariableDeclaration;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Struct;
}  // namespace zorv::symbol_table

namespace zorv::compiler::global_annotation {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using StructPtr = std::shared_ptr<symbol_table::Struct>;

// The symbol record has a fixed kind: its readers run for nearly every node the
// phases visit.
class SymbolInfo final : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "symbol-info-global"
  static constexpr uint32_t FIXED_KIND = 0;

  SymbolInfo() = default;
  explicit SymbolInfo(const SymbolPtr& symbol) : symbol(symbol) {}
  explicit SymbolInfo(SymbolPtr&& symbol) noexcept : symbol(std::move(symbol)) {}
  std::unique_ptr<Annotation> clone() const override;

  SymbolPtr symbol;
};

class ExpressionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "expression-info-global"

  std::unique_ptr<Annotation> clone() const override;

  bool transparentCall = false;
  bool auxFullInlineFuncCall = false;
  bool variadicParamPassing = false;
};

// What is known of a method, constructor or conversion rule. Nearly every method
// has its owner; the other facts are rare and kept apart.
class FunctionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "function-info-global"

  struct Rare {
    std::vector<SymbolPtr> parentOverrideMethods;                // overridden, in insertion order
    std::vector<symbol_table::Symbol*> childrenOverrideMethods;  // overriding, in insertion order
    ZorvType parentGenericStructType;                            // the generic type declaring the method
  };

  FunctionInfo() = default;
  FunctionInfo(const FunctionInfo& other);
  FunctionInfo& operator=(const FunctionInfo&) = delete;
  ~FunctionInfo() override;
  std::unique_ptr<Annotation> clone() const override;

  // The rare facts, made empty at the first write.
  Rare& rareToWrite();

  bool overloadManglingRequired = false;  // first: it fills the record header's tail
  StructPtr structSymbol;                 // the owning class or interface
  std::unique_ptr<Rare> rare;             // null while every rare fact is empty
};

class DeclarationInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "declaration-info-global"

  std::unique_ptr<Annotation> clone() const override;

  SymbolPtr sameNameSymbol;  // the declaration whose output name the declarator shares
};

// Nodes tagged with the same non-zero value are printed under one generated name.
enum class NameType : uint32_t {
  NONE = 0,
  FQN_FIELD = 1,           // the field holding a class's fully qualified name
  RTTI_INSTANCE_TEST = 2,  // the instance-test function of a type-information object
  RTTI_TYPE_TEXT = 3,      // its type text
  RTTI_TO_STRING = 4,      // its value-to-string function
};

class NameKindInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "name-kind-info-global"

  NameKindInfo() = default;
  explicit NameKindInfo(NameType nameType) : nameType(nameType) {}
  std::unique_ptr<Annotation> clone() const override;

  NameType nameType = NameType::NONE;
};

// Types. A node's type is the value its holder holds beside the records (nearly
// every node has one): a block of two words, or, for a type without a payload (a
// base type, NONE, ERROR and the like: most nodes' types), one shared immortal
// value of that type, so that such nodes hold no block. A node's owned block is
// written in place; a node that shares a value is pointed elsewhere. The readers
// and the writers' common paths are inline: they run for nearly every node.
namespace detail {
// The shared value equal to the type, or null for a type with a payload.
const ZorvType* sharedType(const ZorvType& type);
// Holds the type on a node that holds no block of its own.
void holdType(parser::Node* node, const ZorvType& type);
void holdType(parser::Node* node, ZorvType&& type);
}  // namespace detail
[[gnu::always_inline]] inline void insertType(parser::Node* node, const ZorvType& type) {
  auto* held = node->heldValue<ZorvType>();
  if (held && !node->holdsShared()) {
    *held = type;
  } else {
    detail::holdType(node, type);
  }
}
[[gnu::always_inline]] inline void insertType(parser::Node* node, ZorvType&& type) {
  auto* held = node->heldValue<ZorvType>();
  if (held && !node->holdsShared()) {
    *held = std::move(type);
  } else {
    detail::holdType(node, std::move(type));
  }
}
// One type for nodes just made, which hold none yet: the shared value equal to it is
// looked up once, not for each node. Each node then holds what insertType would give
// it. The type must outlive the object.
class TypeForNewNodes {
 public:
  explicit TypeForNewNodes(const ZorvType& type) : type(type), shared(detail::sharedType(type)) {}
  const ZorvType& get() const { return type; }
  void giveTo(parser::Node* node) const {
    if (shared != nullptr) {
      node->holdSharedOverUnowned(shared);
    } else {
      node->holdValueOverUnowned<ZorvType>(type);
    }
  }

 private:
  const ZorvType& type;
  const ZorvType* shared;
};
// Stores the type unless the node holds an equal one, which then stays as it is: a
// copy mostly keeps its source's type, which need not be stored again.
inline void insertTypeIfDifferent(parser::Node* node, const ZorvType& type) {
  const ZorvType* held = node->heldValue<ZorvType>();
  if (held == nullptr || *held != type) insertType(node, type);
}
// Stores the type unless the node holds a type other than NONE.
inline void insertTypeIfAbsent(parser::Node* node, const ZorvType& type) {
  auto* held = node->heldValue<ZorvType>();
  if (!held) {
    detail::holdType(node, type);
  } else if (held->getKind() == ZorvType::Kind::NONE) {
    insertType(node, type);
  }
}
// Forgets the type: the node is then as one never given a type.
inline void removeType(parser::Node* node) { node->dropHeldValue(); }
inline bool hasTypeAnnotation(const parser::Node* node) { return node->heldValue<ZorvType>() != nullptr; }
// NONE without type.
inline const ZorvType& getZorvType(const parser::Node* node) {
  const auto* held = node->heldValue<ZorvType>();
  return held ? *held : Types::NONE();
}
// ERROR without type.
inline const ZorvType& getExistingZorvType(const parser::Node* node) {
  const auto* held = node->heldValue<ZorvType>();
  return held ? *held : Types::ERROR();
}
// The stored type; null without type.
inline const ZorvType* getValidZorvType(const parser::Node* node) { return node->heldValue<ZorvType>(); }
// The stored type, to be changed in place: a shared one is first copied into a block
// of the node's own. Null without type.
ZorvType* getZorvTypeToChange(parser::Node* node);

// Symbols. A Named stores its record on the node it belongs to.
void setSymbolNodeRefersTo(parser::Expression* node, const SymbolPtr& symbol);
void setSymbolNodeRefersTo(parser::Type* node, const SymbolPtr& symbol);
void setSymbolNodeRefersTo(parser::Named* node, const SymbolPtr& symbol);
void setSymbolNodeRefersTo(parser::Identifier* node, const SymbolPtr& symbol);
void setSymbolNodeRefersTo(parser::IdentifierType* node, const SymbolPtr& symbol);
void resetSymbolNodeRefersTo(parser::Expression* node, const SymbolPtr& symbol);
void resetSymbolNodeRefersTo(parser::Type* node, const SymbolPtr& symbol);
// The stored symbol, or an empty one without record.
namespace detail {
extern const SymbolPtr noSymbol;
inline const SymbolPtr& storedSymbol(const parser::Node* node) {
  const auto* record = node->getAnnotation<SymbolInfo>();
  return record ? record->symbol : noSymbol;
}
}  // namespace detail
// The stored symbol, or null without record: for readers that keep no reference to it.
inline symbol_table::Symbol* getSymbolPtrOfDecl(const parser::Node* node) {
  const auto* record = node->getAnnotation<SymbolInfo>();
  return record ? record->symbol.get() : nullptr;
}
inline const SymbolPtr& getSymbolOfDecl(const parser::Expression* node) { return detail::storedSymbol(node); }
inline const SymbolPtr& getSymbolOfDecl(const parser::Type* node) { return detail::storedSymbol(node); }
const SymbolPtr& getSymbolOfDecl(const parser::Named* node);
const SymbolPtr& getSymbolOfDecl(const parser::Identifier* node);
const SymbolPtr& getSymbolOfDecl(const parser::IdentifierType* node);

// Call flags.
void markAsTransparentCall(parser::CallExpression* call);
bool isTransparentCall(const parser::CallExpression* call);
void markAsAuxFullInlineFuncCall(parser::CallExpression* call);
bool isAuxFullInlineFuncCall(const parser::Expression* expression);
void markAsVariadicParamPassing(parser::CallExpression* call);
bool isVariadicParamPassing(const parser::CallExpression* call);

// Methods. setStructSymbol exists for FunctionDeclaration, ConstructorDeclaration
// and ConversionRule.
template <class Decl>
void setStructSymbol(Decl* declaration, const StructPtr& symbol);
// Null without record; the pointed-to symbol may be empty.
const StructPtr* getStructSymbol(const parser::Declaration* declaration);
bool hasStructSymbol(const parser::FunctionDeclaration* function);
void addParentOverrideMethod(parser::FunctionDeclaration* function, SymbolPtr method);
const std::vector<SymbolPtr>& getParentOverrideMethods(const parser::FunctionDeclaration* function);
void insertChildOverrideMethod(parser::FunctionDeclaration* function, symbol_table::Symbol* method);
const std::vector<symbol_table::Symbol*>& getChildrenOverrideMethods(const parser::FunctionDeclaration* function);
void setParentGenericStructTypeOfMethod(parser::FunctionDeclaration* function, const ZorvType& type);
const ZorvType& getParentGenericStructTypeOfMethod(const parser::FunctionDeclaration* function);
void overloadManglingIsRequired(parser::Declaration* declaration);
bool isOverloadManglingRequired(parser::Declaration* declaration);

// Output names.
void setNameSameAs(parser::VariableDeclarator* declarator, SymbolPtr symbol);
SymbolPtr getSymbolOfSameNameDecl(const parser::VariableDeclarator* declarator);
// The answer of the only declarator; empty with several.
SymbolPtr getSymbolOfSameNameDecl(const parser::VariableDeclaration* declaration);
void setNameTypeToNode(parser::Node* node, NameType nameType);
NameType getNameTypeOfNode(const parser::Node* node);

}  // namespace zorv::compiler::global_annotation
