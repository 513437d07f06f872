/*
 * Stores and reads the facts that compiler phases attach to syntax nodes. Symbols, call flags,
 * method facts and output names live in annotation records, which the readers look up and replace
 * by an empty or false answer when there is none. Types take another path: a writer first asks the
 * table of shared values, and a node gets a block of its own when the table has no equal value.
 * The table is built at the first lookup and stays unchanged afterwards, so many nodes can point
 * at one value.
 */
#include "compiler/services/GlobalAnnotations.h"

#include <atomic>

#include "compiler/types/Base.h"
#include "compiler/types/RecordAccess.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::global_annotation {

using parser::AnnotationsHolder;
using records::find;
using records::findOrMake;

// This key goes through fixedKey together with FIXED_KIND, unlike the plain strings below, so the
// key and the constant in the class have to be changed together.
const std::string SymbolInfo::KEY = AnnotationsHolder::fixedKey("symbol-info-global", SymbolInfo::FIXED_KIND);
const std::string ExpressionInfo::KEY = "expression-info-global";
const std::string FunctionInfo::KEY = "function-info-global";
const std::string DeclarationInfo::KEY = "declaration-info-global";
const std::string NameKindInfo::KEY = "name-kind-info-global";

std::unique_ptr<AnnotationsHolder::Annotation> SymbolInfo::clone() const { return std::make_unique<SymbolInfo>(*this); }
std::unique_ptr<AnnotationsHolder::Annotation> ExpressionInfo::clone() const {
  return std::make_unique<ExpressionInfo>(*this);
}
// Written by hand because the unique_ptr member cannot be copied. The clone gets its own Rare, so
// adding an override to one node's record leaves the other's list alone; the symbols in the lists
// are still the same objects.
FunctionInfo::FunctionInfo(const FunctionInfo& other)
    : Annotation(other),
      overloadManglingRequired(other.overloadManglingRequired),
      structSymbol(other.structSymbol),
      rare(other.rare ? std::make_unique<Rare>(*other.rare) : nullptr) {}

FunctionInfo::~FunctionInfo() = default;

std::unique_ptr<AnnotationsHolder::Annotation> FunctionInfo::clone() const {
  return std::make_unique<FunctionInfo>(*this);
}

// Meant for writers. Readers test rare directly, as rareOf does, so that asking about a method
// without rare facts allocates nothing.
FunctionInfo::Rare& FunctionInfo::rareToWrite() {
  if (!rare) rare = std::make_unique<Rare>();
  return *rare;
}
std::unique_ptr<AnnotationsHolder::Annotation> DeclarationInfo::clone() const {
  return std::make_unique<DeclarationInfo>(*this);
}
std::unique_ptr<AnnotationsHolder::Annotation> NameKindInfo::clone() const {
  return std::make_unique<NameKindInfo>(*this);
}

// ---- Types ----

namespace {

// The shared values: one per kind without a payload and word below WORDS, at
// kind * WORDS + word. A slot that no value has (a word out of the kind's range)
// holds NONE, which no other type equals.
constexpr uint32_t KINDS = static_cast<uint32_t>(ZorvType::Kind::AMBIGUOUS_INTEGRAL) + 1;
// Word 3 of kind 2 sits at 2 * 32 + 3 = 67. The row count comes from AMBIGUOUS_INTEGRAL, which
// therefore has to stay the last kind: a later one would be looked up past the end of the table.
constexpr uint32_t WORDS = 32;

struct SharedTypes {
  SharedTypes() {
    using Kind = ZorvType::Kind;
    for (uint32_t k = 0; k < KINDS; ++k) {
      const auto kind = static_cast<Kind>(k);
      ZorvType* row = values + k * WORDS;
      switch (kind) {
        case Kind::BASE:
          // The last base kind filled here must stay below WORDS, or the loop would run into the
          // next kind's row. A base kind added after CONSTRAINT_FUNCTION would leave its slot NONE
          // and be held in blocks of the nodes' own until this bound is raised.
          for (uint32_t word = 0; word <= static_cast<uint32_t>(type::Base::Kind::CONSTRAINT_FUNCTION); ++word) {
            row[word] = ZorvType(type::Base(static_cast<type::Base::Kind>(word)));
          }
          break;
        case Kind::EMPTY_ARRAY:
          // The word is the argument the empty literal type was made with. Those from 0 to 31 are
          // shared; from 32 on, lookUpShared returns null and the node holds its own copy.
          for (uint32_t word = 0; word < WORDS; ++word) row[word] = ZorvType::createEmptyArray(word);
          break;
        case Kind::EMPTY_DICT:
          for (uint32_t word = 0; word < WORDS; ++word) row[word] = ZorvType::createEmptyDict(word);
          break;
        case Kind::NONE:
        case Kind::ERROR:
        case Kind::MODULE:
        case Kind::OVERLOAD:
        case Kind::LABEL:
        case Kind::MIXED_ARRAY:
        case Kind::MIXED_DICT:
          // These kinds have a single value, found at word 0; the rest of the row stays NONE.
          row[0] = ZorvType(kind);
          break;
        default:  // a kind with a payload
          break;
      }
    }
    // Comes after the loop, so the range is handed over with every value in place, and before
    // makeSharedTypes publishes the table.
    AnnotationsHolder::shareValues(values, values + KINDS * WORDS);
  }
  ZorvType values[KINDS * WORDS];
};

// Made on first use, out of the readers' way.
std::atomic<const SharedTypes*> sharedTypes{nullptr};

[[gnu::noinline]] const SharedTypes* makeSharedTypes() {
  // The language runs this initialization once even if several threads arrive together. Late
  // threads wait for it, then store the same pointer again, which changes nothing.
  static const SharedTypes* const made = new SharedTypes;  // never destroyed: nodes outlive static objects
  sharedTypes.store(made, std::memory_order_release);
  return made;
}

// Inlined into the writers below, which run for nearly every node.
[[gnu::always_inline]] inline const ZorvType* lookUpShared(const ZorvType& type) {
  // The range check must come first: a larger word would select a slot in another kind's row or
  // beyond the table.
  const uint32_t word = type.valueWord();
  if (word >= WORDS) return nullptr;
  // Pairs with the release store in makeSharedTypes: a thread that sees the pointer also sees the
  // filled values behind it.
  const SharedTypes* table = sharedTypes.load(std::memory_order_acquire);
  if (table == nullptr) [[unlikely]] {
    table = makeSharedTypes();
  }
  // The slot's place gives the word: the kinds alone tell whether it holds the type.
  const ZorvType& value = table->values[static_cast<uint32_t>(type.getKind()) * WORDS + word];
  // A type with a payload may happen to have a word below 32, but its row holds NONE, so the kinds
  // differ and the answer is null. A NONE type itself finds NONE at word 0 and is shared.
  return value.getKind() == type.getKind() ? &value : nullptr;
}

}  // namespace

const ZorvType* detail::sharedType(const ZorvType& type) { return lookUpShared(type); }

// The node holds no block of its own: the value it holds, if any, is left as it is.
void detail::holdType(parser::Node* node, const ZorvType& type) {
  if (const ZorvType* shared = lookUpShared(type)) {
    node->holdSharedOverUnowned(shared);
  } else {
    node->holdValueOverUnowned<ZorvType>(type);
  }
}

void detail::holdType(parser::Node* node, ZorvType&& type) {
  // The lookup reads the type before anything is moved from it. When a shared value is found, the
  // argument is left untouched.
  if (const ZorvType* shared = lookUpShared(type)) {
    node->holdSharedOverUnowned(shared);
  } else {
    node->holdValueOverUnowned<ZorvType>(std::move(type));
  }
}

ZorvType* getZorvTypeToChange(parser::Node* node) {
  ZorvType* held = node->heldValue<ZorvType>();
  // A shared value is the type of many nodes at once, so writing through it would change them all.
  // The returned pointer is to the new block, not to the value held before.
  if (held && node->holdsShared()) held = node->holdValue<ZorvType>(*held);
  return held;
}

// ---- Symbols ----

namespace {

// A missing record is made holding the symbol, with no empty one assigned to.
void storeSymbol(parser::Node* node, const SymbolPtr& symbol) {
  // Overwriting the record in place means that a reference obtained earlier from getSymbolOfDecl
  // now shows the new symbol. A reference obtained while there was no record points at noSymbol
  // and stays empty.
  if (auto* record = node->getAnnotation<SymbolInfo>()) {
    record->symbol = symbol;
  } else {
    node->makeAnnotation<SymbolInfo>(symbol);
  }
}

using detail::storedSymbol;

}  // namespace

// Readers return references, so the empty answer needs an object that outlasts the call. An empty
// shared_ptr is constant-initialized, hence ready before other static objects are constructed.
const SymbolPtr detail::noSymbol;

void setSymbolNodeRefersTo(parser::Expression* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
void setSymbolNodeRefersTo(parser::Type* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
// The record goes on the node behind the Named, so it is the same record that the Expression or
// Type overloads would find on that node.
void setSymbolNodeRefersTo(parser::Named* node, const SymbolPtr& symbol) { storeSymbol(node->node(), symbol); }
void setSymbolNodeRefersTo(parser::Identifier* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
void setSymbolNodeRefersTo(parser::IdentifierType* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
// Does the same as setSymbolNodeRefersTo, which also replaces a symbol already stored.
void resetSymbolNodeRefersTo(parser::Expression* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
void resetSymbolNodeRefersTo(parser::Type* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }

const SymbolPtr& getSymbolOfDecl(const parser::Named* node) {
  // node() is not const-qualified; reading through it changes nothing.
  return storedSymbol(const_cast<parser::Named*>(node)->node());
}
const SymbolPtr& getSymbolOfDecl(const parser::Identifier* node) { return storedSymbol(node); }
const SymbolPtr& getSymbolOfDecl(const parser::IdentifierType* node) { return storedSymbol(node); }

// ---- Call flags ----

void markAsTransparentCall(parser::CallExpression* call) {
  // The three call flags are fields of one ExpressionInfo record and are independent of each
  // other. The functions here set them to true and offer no way to clear them.
  call->setAnnotationFieldTo(&ExpressionInfo::transparentCall, true);
}
bool isTransparentCall(const parser::CallExpression* call) {
  const auto* record = find<ExpressionInfo>(call);
  return record && record->transparentCall;
}
void markAsAuxFullInlineFuncCall(parser::CallExpression* call) {
  call->setAnnotationFieldTo(&ExpressionInfo::auxFullInlineFuncCall, true);
}
// Accepts any expression, unlike the readers of the other two flags, so a caller need not first
// find out whether it has a call.
bool isAuxFullInlineFuncCall(const parser::Expression* expression) {
  const auto* record = find<ExpressionInfo>(expression);
  return record && record->auxFullInlineFuncCall;
}
void markAsVariadicParamPassing(parser::CallExpression* call) {
  call->setAnnotationFieldTo(&ExpressionInfo::variadicParamPassing, true);
}
bool isVariadicParamPassing(const parser::CallExpression* call) {
  const auto* record = find<ExpressionInfo>(call);
  return record && record->variadicParamPassing;
}

// ---- Methods ----

template <class Decl>
void setStructSymbol(Decl* declaration, const StructPtr& symbol) {
  declaration->setAnnotationFieldTo(&FunctionInfo::structSymbol, symbol);
}
// The template's body is visible in this file alone, so each declaration type needs an
// instantiation here; a call with another type would compile but fail to link.
template void setStructSymbol(parser::FunctionDeclaration*, const StructPtr&);
template void setStructSymbol(parser::ConstructorDeclaration*, const StructPtr&);
template void setStructSymbol(parser::ConversionRule*, const StructPtr&);

// The pointer leads into the record. It can lead to an empty symbol because the record may have
// been made for another fact, such as an override, before an owner was set.
const StructPtr* getStructSymbol(const parser::Declaration* declaration) {
  const auto* record = find<FunctionInfo>(declaration);
  return record ? &record->structSymbol : nullptr;
}

// Treats a missing record and a record without owner alike, where getStructSymbol keeps them
// apart.
bool hasStructSymbol(const parser::FunctionDeclaration* function) {
  const auto* record = find<FunctionInfo>(function);
  return record && record->structSymbol != nullptr;
}

namespace {

// The rare facts of the function, or null.
const FunctionInfo::Rare* rareOf(const parser::FunctionDeclaration* function) {
  const auto* record = find<FunctionInfo>(function);
  return record ? record->rare.get() : nullptr;
}

}  // namespace

void addParentOverrideMethod(parser::FunctionDeclaration* function, SymbolPtr method) {
  // Appends without looking for an equal entry, so adding a method twice lists it twice.
  findOrMake<FunctionInfo>(function)->rareToWrite().parentOverrideMethods.push_back(std::move(method));
}

const std::vector<SymbolPtr>& getParentOverrideMethods(const parser::FunctionDeclaration* function) {
  // A static empty list lets the function return a reference even when the method has no rare
  // facts.
  static const std::vector<SymbolPtr> none;
  const auto* rare = rareOf(function);
  return rare ? rare->parentOverrideMethods : none;
}

void insertChildOverrideMethod(parser::FunctionDeclaration* function, symbol_table::Symbol* method) {
  // Holds plain pointers, which keep no overriding symbol alive, while the parents' list shares
  // ownership. Whoever owns the child symbols must keep them as long as this list is read.
  findOrMake<FunctionInfo>(function)->rareToWrite().childrenOverrideMethods.push_back(method);
}

const std::vector<symbol_table::Symbol*>& getChildrenOverrideMethods(const parser::FunctionDeclaration* function) {
  static const std::vector<symbol_table::Symbol*> none;
  const auto* rare = rareOf(function);
  return rare ? rare->childrenOverrideMethods : none;
}

void setParentGenericStructTypeOfMethod(parser::FunctionDeclaration* function, const ZorvType& type) {
  findOrMake<FunctionInfo>(function)->rareToWrite().parentGenericStructType = type;
}

const ZorvType& getParentGenericStructTypeOfMethod(const parser::FunctionDeclaration* function) {
  const auto* rare = rareOf(function);
  // NONE is also the answer when Rare exists just for its override lists, since the type in it
  // then still has its default value.
  return rare ? rare->parentGenericStructType : Types::NONE();
}

void overloadManglingIsRequired(parser::Declaration* declaration) {
  declaration->setAnnotationFieldTo(&FunctionInfo::overloadManglingRequired, true);
}

bool isOverloadManglingRequired(parser::Declaration* declaration) {
  const auto* record = find<FunctionInfo>(declaration);
  return record && record->overloadManglingRequired;
}

// ---- Output names ----

void setNameSameAs(parser::VariableDeclarator* declarator, SymbolPtr symbol) {
  declarator->setAnnotationFieldTo(&DeclarationInfo::sameNameSymbol, std::move(symbol));
}

SymbolPtr getSymbolOfSameNameDecl(const parser::VariableDeclarator* declarator) {
  const auto* record = find<DeclarationInfo>(declarator);
  return record ? record->sameNameSymbol : nullptr;
}

SymbolPtr getSymbolOfSameNameDecl(const parser::VariableDeclaration* declaration) {
  // With several declarators no single name could stand for the whole declaration. The test also
  // covers an empty list, on which front() would be undefined.
  if (declaration->declarators.size() != 1) return nullptr;
  return getSymbolOfSameNameDecl(declaration->declarators.front().get());
}

void setNameTypeToNode(parser::Node* node, NameType nameType) {
  if (auto* record = node->getAnnotation<NameKindInfo>()) {
    record->nameType = nameType;
  } else {
    node->makeAnnotation<NameKindInfo>(nameType);
  }
}

NameType getNameTypeOfNode(const parser::Node* node) {
  const auto* record = find<NameKindInfo>(node);
  // An untagged node and one tagged NONE give the same answer, so callers must not group nodes by
  // NONE.
  return record ? record->nameType : NameType::NONE;
}

}  // namespace zorv::compiler::global_annotation
