#include "compiler/services/GlobalAnnotations.h"

#include "compiler/types/RecordAccess.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::global_annotation {

using parser::AnnotationsHolder;
using records::find;
using records::findOrMake;

const std::string SymbolInfo::KEY = AnnotationsHolder::fixedKey("symbol-info-global", SymbolInfo::FIXED_KIND);
const std::string ExpressionInfo::KEY = "expression-info-global";
const std::string FunctionInfo::KEY = "function-info-global";
const std::string DeclarationInfo::KEY = "declaration-info-global";
const std::string NameKindInfo::KEY = "name-kind-info-global";

std::unique_ptr<AnnotationsHolder::Annotation> SymbolInfo::clone() const {
  return std::make_unique<SymbolInfo>(*this);
}
std::unique_ptr<AnnotationsHolder::Annotation> ExpressionInfo::clone() const {
  return std::make_unique<ExpressionInfo>(*this);
}
FunctionInfo::FunctionInfo(const FunctionInfo& other)
    : Annotation(other),
      overloadManglingRequired(other.overloadManglingRequired),
      structSymbol(other.structSymbol),
      rare(other.rare ? std::make_unique<Rare>(*other.rare) : nullptr) {}

FunctionInfo::~FunctionInfo() = default;

std::unique_ptr<AnnotationsHolder::Annotation> FunctionInfo::clone() const {
  return std::make_unique<FunctionInfo>(*this);
}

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

// ---- Symbols ----

namespace {

void storeSymbol(parser::Node* node, const SymbolPtr& symbol) {
  node->setAnnotationFieldTo(&SymbolInfo::symbol, symbol);
}

using detail::storedSymbol;

}  // namespace

const SymbolPtr detail::noSymbol;

void setSymbolNodeRefersTo(parser::Expression* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
void setSymbolNodeRefersTo(parser::Type* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
void setSymbolNodeRefersTo(parser::Named* node, const SymbolPtr& symbol) { storeSymbol(node->node(), symbol); }
void setSymbolNodeRefersTo(parser::Identifier* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
void setSymbolNodeRefersTo(parser::IdentifierType* node, const SymbolPtr& symbol) { storeSymbol(node, symbol); }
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
  call->setAnnotationFieldTo(&ExpressionInfo::transparentCall, true);
}
bool isTransparentCall(const parser::CallExpression* call) {
  const auto* record = find<ExpressionInfo>(call);
  return record && record->transparentCall;
}
void markAsAuxFullInlineFuncCall(parser::CallExpression* call) {
  call->setAnnotationFieldTo(&ExpressionInfo::auxFullInlineFuncCall, true);
}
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
template void setStructSymbol(parser::FunctionDeclaration*, const StructPtr&);
template void setStructSymbol(parser::ConstructorDeclaration*, const StructPtr&);
template void setStructSymbol(parser::ConversionRule*, const StructPtr&);

const StructPtr* getStructSymbol(const parser::Declaration* declaration) {
  const auto* record = find<FunctionInfo>(declaration);
  return record ? &record->structSymbol : nullptr;
}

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
  findOrMake<FunctionInfo>(function)->rareToWrite().parentOverrideMethods.push_back(std::move(method));
}

const std::vector<SymbolPtr>& getParentOverrideMethods(const parser::FunctionDeclaration* function) {
  static const std::vector<SymbolPtr> none;
  const auto* rare = rareOf(function);
  return rare ? rare->parentOverrideMethods : none;
}

void insertChildOverrideMethod(parser::FunctionDeclaration* function, symbol_table::Symbol* method) {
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
  return record ? record->nameType : NameType::NONE;
}

}  // namespace zorv::compiler::global_annotation
