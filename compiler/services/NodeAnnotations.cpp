/*
 * Keeps facts about syntax tree nodes in small record objects attached to the nodes, so that one
 * pass can store a finding and a later one can read it. Flags are written by member pointer
 * through setAnnotationFieldTo, while other values go through findOrMake and are assigned in
 * place. Readers use find and never create a record: without one they answer false, null or the
 * NONE type. Fields of one class share the node's record, so a record's presence alone does not
 * tell which of its fields was set. Pointers and references handed out lead into the stored data
 * and own nothing.
 */
#include "compiler/services/NodeAnnotations.h"

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/RecordAccess.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::annotation {

using parser::AnnotationsHolder;
using records::find;
using records::findOrMake;

// These strings may be built during program start-up, in no fixed order relative to statics of
// other source files, so initialisers elsewhere must not read them.
const std::string NodeInfo::KEY = "node-info";
const std::string ExpressionInfo::KEY = "expression-info";
const std::string BinExprInfo::KEY = "bin-expr-info";
const std::string DeclarationInfo::KEY = "declaration-node-info";
const std::string ClassInfo::KEY = "class-info";
const std::string OperatorInfo::KEY = "operator-info";
const std::string CallInfo::KEY = "call-info";
const std::string ModuleInfo::KEY = "module-info";

// Copies the concrete class behind the base pointer. The clones without a hand-written copy
// constructor pick up new fields by themselves.
std::unique_ptr<AnnotationsHolder::Annotation> NodeInfo::clone() const { return std::make_unique<NodeInfo>(*this); }
std::unique_ptr<AnnotationsHolder::Annotation> ExpressionInfo::clone() const {
  return std::make_unique<ExpressionInfo>(*this);
}
// Written out because the unique_ptr member rules out an implicit copy. The instanceof pair is
// duplicated, so original and clone can change apart, and a null stays null. A field added to the
// class must be added here too, or clones silently lose its value.
BinExprInfo::BinExprInfo(const BinExprInfo& other)
    : Annotation(other),
      leftRightTypes(other.leftRightTypes),
      originalInstanceofTypes(other.originalInstanceofTypes ? std::make_unique<TypePair>(*other.originalInstanceofTypes)
                                                            : nullptr) {}

BinExprInfo::~BinExprInfo() = default;

std::unique_ptr<AnnotationsHolder::Annotation> BinExprInfo::clone() const {
  return std::make_unique<BinExprInfo>(*this);
}
std::unique_ptr<AnnotationsHolder::Annotation> DeclarationInfo::clone() const {
  return std::make_unique<DeclarationInfo>(*this);
}
// Copies the fakeConstructor pointer, not the function: the clone names the same constructor node
// as the original.
std::unique_ptr<AnnotationsHolder::Annotation> ClassInfo::clone() const { return std::make_unique<ClassInfo>(*this); }
std::unique_ptr<AnnotationsHolder::Annotation> OperatorInfo::clone() const {
  return std::make_unique<OperatorInfo>(*this);
}
std::unique_ptr<AnnotationsHolder::Annotation> CallInfo::clone() const { return std::make_unique<CallInfo>(*this); }
// The link is copied unchanged. If a main declaration's record, which points to its own node, is
// cloned onto another node, isMainModuleNode is false there until setMainModuleNode is called for
// it.
std::unique_ptr<AnnotationsHolder::Annotation> ModuleInfo::clone() const { return std::make_unique<ModuleInfo>(*this); }

// ---- Made-up nodes and marker calls ----

void markAsFake(parser::Node* node) { node->setAnnotationFieldTo(&NodeInfo::fake, true); }
bool isMarkedAsFake(parser::Node* node) {
  const auto* record = find<NodeInfo>(node);
  return record && record->fake;
}

// Writes two separate marks: the NodeInfo flag says which marker call this is, and
// global_annotation holds the transparency. Resetting the flag alone would leave the call
// transparent.
void markAsUnsafeCast(parser::CallExpression* call) {
  call->setAnnotationFieldTo(&NodeInfo::unsafeCast, true);
  global_annotation::markAsTransparentCall(call);
}
bool isMarkAsUnsafeCast(const parser::CallExpression* call) {
  const auto* record = find<NodeInfo>(call);
  return record && record->unsafeCast;
}

void markAsAllowPrivate(parser::CallExpression* call) {
  call->setAnnotationFieldTo(&NodeInfo::allowPrivate, true);
  global_annotation::markAsTransparentCall(call);
}
bool isMarkAsAllowPrivate(const parser::CallExpression* call) {
  const auto* record = find<NodeInfo>(call);
  return record && record->allowPrivate;
}

void markAsDceFlagCall(parser::CallExpression* call) {
  call->setAnnotationFieldTo(&NodeInfo::dceFlagCall, true);
  global_annotation::markAsTransparentCall(call);
}
bool isMarkAsDceFlagCall(const parser::CallExpression* call) {
  const auto* record = find<NodeInfo>(call);
  return record && record->dceFlagCall;
}

// ---- Expressions ----

void markAsRequiringUnaryConversion(parser::UnaryExpression* expression) {
  expression->setAnnotationFieldTo(&ExpressionInfo::requiringUnaryConversion, true);
}
bool isMarkedAsRequiringUnaryConversion(parser::UnaryExpression* expression) {
  const auto* record = find<ExpressionInfo>(expression);
  return record && record->requiringUnaryConversion;
}

void markAsDictionaryBacking(parser::ObjectExpression* literal) {
  literal->setAnnotationFieldTo(&ExpressionInfo::dictionaryBacking, true);
}
bool isMarkedAsDictionaryBacking(const parser::ObjectExpression* literal) {
  const auto* record = find<ExpressionInfo>(literal);
  return record && record->dictionaryBacking;
}

void setLeftRightTypes(parser::BinaryExpression* expression, const ZorvType& left, const ZorvType& right) {
  // The arguments may live in this very record: copy them before it is touched.
  TypePair types(left, right);
  findOrMake<BinExprInfo>(expression)->leftRightTypes = std::move(types);
}
// Not null as soon as the record exists, even when only markAsOriginallyInstanceof made it; both
// types are then default-constructed. The pointer leads into the record, so a later
// setLeftRightTypes changes the pair seen through it.
const TypePair* getLeftRightTypes(const parser::BinaryExpression* expression) {
  const auto* record = find<BinExprInfo>(expression);
  return record ? &record->leftRightTypes : nullptr;
}

void markAsOriginallyInstanceof(parser::Expression* expression, const ZorvType& left, const ZorvType& right) {
  // The arguments may live in this very record: copy them before it is touched.
  auto types = std::make_unique<TypePair>(left, right);
  // Replaces the whole pair: a pointer obtained earlier from getOriginalInstanceofTypes dangles
  // after a second call.
  findOrMake<BinExprInfo>(expression)->originalInstanceofTypes = std::move(types);
}
// Only the left type decides. A pair stored with a NONE left type gives false here, though
// getOriginalInstanceofTypes still returns it.
bool isOriginallyInstanceof(parser::Expression* expression) {
  const TypePair* types = getOriginalInstanceofTypes(expression);
  return types && types->first.getKind() != ZorvType::Kind::NONE;
}
const TypePair* getOriginalInstanceofTypes(parser::Expression* expression) {
  const auto* record = find<BinExprInfo>(expression);
  return record ? record->originalInstanceofTypes.get() : nullptr;
}

void setInferredGenericArgs(parser::CallExpression* call, ZorvType::GenericArgListPtr args) {
  findOrMake<CallInfo>(call)->inferredGenericArgs = std::move(args);
}

// Also null when the record holds a null list. The caller gets a plain view and must not keep it
// past a new setInferredGenericArgs.
const ZorvType::GenericArgList* getInferredGenericArgs(const parser::CallExpression* call) {
  const auto* record = find<CallInfo>(call);
  return record ? record->inferredGenericArgs.get() : nullptr;
}

// ---- Declarations ----

void markAsTargetedByDce(parser::VariableDeclarator* declarator) {
  declarator->setAnnotationFieldTo(&DeclarationInfo::targetedByDce, true);
}
bool isMarkedAsTargetedByDce(const parser::VariableDeclarator* declarator) {
  const auto* record = find<DeclarationInfo>(declarator);
  return record && record->targetedByDce;
}
// With a single marked declarator the answer is true; with two it is false even if both are
// marked. The size test also keeps front() from being called on an empty list.
bool isMarkedAsTargetedByDce(const parser::VariableDeclaration* declaration) {
  return declaration->declarators.size() == 1 && isMarkedAsTargetedByDce(declaration->declarators.front().get());
}

void markAsUsedInDownCast(parser::ClassDeclaration* declaration) {
  declaration->setAnnotationFieldTo(&ClassInfo::usedInDownCast, true);
}
// Interfaces use the same ClassInfo record as classes.
void markAsUsedInDownCast(parser::InterfaceDeclaration* declaration) {
  declaration->setAnnotationFieldTo(&ClassInfo::usedInDownCast, true);
}
bool isMarkedAsUsedInDownCast(const parser::ClassDeclaration* declaration) {
  const auto* record = find<ClassInfo>(declaration);
  return record && record->usedInDownCast;
}
bool isInterfaceAsUsedInDownCast(const parser::InterfaceDeclaration* declaration) {
  const auto* record = find<ClassInfo>(declaration);
  return record && record->usedInDownCast;
}

// Passing null reads back the same as having no record.
void setFakeConstructor(parser::ClassDeclaration* declaration, parser::FunctionDeclaration* constructor) {
  findOrMake<ClassInfo>(declaration)->fakeConstructor = constructor;
}
parser::FunctionDeclaration* getFakeConstructor(const parser::ClassDeclaration* declaration) {
  const auto* record = find<ClassInfo>(declaration);
  return record ? record->fakeConstructor : nullptr;
}

// ---- Dictionary element types ----

namespace {

void _setSystemDictElementType(parser::Node* node, const ZorvType& type) {
  // The argument may be the reference _getSystemDictElementType returned for this same node, so it
  // is copied before the record is made or changed.
  ZorvType copy(type);
  findOrMake<OperatorInfo>(node)->systemDictElementType = std::move(copy);
}

// Returns a reference, so Types::NONE() must itself yield a lasting const ZorvType; a value would
// turn the conditional into a temporary and leave the result dangling.
const ZorvType& _getSystemDictElementType(const parser::Node* node) {
  const auto* record = find<OperatorInfo>(node);
  return record ? record->systemDictElementType : Types::NONE();
}

}  // namespace

void setSystemDictElementType(parser::ForEachStatement* loop, const ZorvType& type) {
  _setSystemDictElementType(loop, type);
}
void setSystemDictElementType(parser::ForInStatement* loop, const ZorvType& type) {
  _setSystemDictElementType(loop, type);
}
void setSystemDictElementType(parser::BinaryExpression* expression, const ZorvType& type) {
  _setSystemDictElementType(expression, type);
}
const ZorvType& getSystemDictElementType(const parser::ForEachStatement* loop) {
  return _getSystemDictElementType(loop);
}
const ZorvType& getSystemDictElementType(const parser::ForInStatement* loop) { return _getSystemDictElementType(loop); }
const ZorvType& getSystemDictElementType(const parser::BinaryExpression* expression) {
  return _getSystemDictElementType(expression);
}

// ---- Modules ----

void setMainModuleNode(parser::ModuleDeclaration* declaration, parser::ModuleDeclaration* mainDeclaration) {
  findOrMake<ModuleInfo>(declaration)->mainModuleNode = mainDeclaration;
}
parser::ModuleDeclaration* getMainModuleNode(const parser::ModuleDeclaration* declaration) {
  const auto* record = find<ModuleInfo>(declaration);
  return record ? record->mainModuleNode : nullptr;
}
// True only for a declaration linked to itself. If A and B both have A as main, A gives true and B
// false; a declaration never given a link gives false, even if it is the module's only one.
bool isMainModuleNode(const parser::ModuleDeclaration* declaration) {
  const auto* record = find<ModuleInfo>(declaration);
  return record && record->mainModuleNode == declaration;
}

}  // namespace zorv::compiler::annotation
