/*
 * Stores and reads per-function facts in a FunctionInfo record attached to the node as an
 * annotation. The mark functions write one field through setFlag, and the isMarked functions read
 * it through flagOf, where a missing record counts as false. The copied-to classes and the
 * original type live in the same record, so its existence alone does not tell which of its fields
 * were set.
 */
#include "compiler/services/FunctionAnnotations.h"

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/RecordAccess.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::annotation {

using records::find;

const std::string FunctionInfo::KEY = "func-info";

// The copy constructor carries over each field. The set of classes is copied as pointers, so the
// clone refers to the same class nodes as the original.
std::unique_ptr<parser::AnnotationsHolder::Annotation> FunctionInfo::clone() const {
  return std::make_unique<FunctionInfo>(*this);
}

namespace {

// Takes a pointer to member, so one helper serves all the flags. The node is dereferenced
// unchecked and must not be null.
void setFlag(parser::Node* node, bool FunctionInfo::*flag, bool value) { node->setAnnotationFieldTo(flag, value); }

bool flagOf(const parser::Node* node, bool FunctionInfo::*flag) {
  const auto* record = find<FunctionInfo>(node);
  // A node never marked and one explicitly marked false, as by markAsNonInternal, answer alike.
  return record && record->*flag;
}

}  // namespace

void markAsOverloaded(parser::Declaration* declaration) {
  setFlag(declaration, &FunctionInfo::overloaded, true);
  // Overloading is noted in two places: the flag in this record, which isMarkedAsOverloaded reads,
  // and the mangling requirement kept by global_annotation. Setting the flag alone would leave out
  // the second.
  global_annotation::overloadManglingIsRequired(declaration);
}
bool isMarkedAsOverloaded(parser::Declaration* declaration) { return flagOf(declaration, &FunctionInfo::overloaded); }

void markAsMaybeSendToExternal(parser::Node* node) { setFlag(node, &FunctionInfo::maybeSendToExternal, true); }
bool isMarkedAsMaybeSendToExternal(parser::Node* node) { return flagOf(node, &FunctionInfo::maybeSendToExternal); }

void markAsInternal(parser::FunctionDeclaration* function) { setFlag(function, &FunctionInfo::internal, true); }
void markAsNonInternal(parser::FunctionDeclaration* function) { setFlag(function, &FunctionInfo::internal, false); }
bool isMarkedAsInternal(parser::FunctionDeclaration* function) { return flagOf(function, &FunctionInfo::internal); }

void markAsNative(parser::FunctionDeclaration* function) { setFlag(function, &FunctionInfo::native, true); }
void markAsNonNative(parser::FunctionDeclaration* function) { setFlag(function, &FunctionInfo::native, false); }
bool isMarkedAsNative(parser::FunctionDeclaration* function) { return flagOf(function, &FunctionInfo::native); }

void markAsForceInline(parser::Declaration* declaration) { setFlag(declaration, &FunctionInfo::forceInline, true); }
void markAsForceInline(parser::VariableDeclarator* declarator) {
  setFlag(declarator, &FunctionInfo::forceInline, true);
}
bool isMarkedAsForceInline(parser::Declaration* declaration) { return flagOf(declaration, &FunctionInfo::forceInline); }
bool isMarkedAsForceInline(parser::VariableDeclarator* declarator) {
  return flagOf(declarator, &FunctionInfo::forceInline);
}

void markAsCondInline(parser::FunctionDeclaration* function) { setFlag(function, &FunctionInfo::condInline, true); }
bool isMarkedAsCondInline(parser::FunctionDeclaration* function) { return flagOf(function, &FunctionInfo::condInline); }
const FunctionInfo* functionInfoOf(const parser::FunctionDeclaration* function) { return find<FunctionInfo>(function); }

void markAsNoGenericRttiParams(parser::FunctionDeclaration* function) {
  setFlag(function, &FunctionInfo::noGenericRttiParams, true);
}
bool isMarkedAsNoGenericRttiParams(parser::FunctionDeclaration* function) {
  return flagOf(function, &FunctionInfo::noGenericRttiParams);
}

void markedAsPureSetConstr(parser::ConstructorDeclaration* constructor) {
  setFlag(constructor, &FunctionInfo::pureSetConstr, true);
}
bool isMarkedAsPureSetConstr(const parser::ConstructorDeclaration* constructor) {
  return flagOf(constructor, &FunctionInfo::pureSetConstr);
}

void markAsCantCauseSplit(parser::FunctionDeclaration* function) {
  setFlag(function, &FunctionInfo::cantCauseSplit, true);
}
bool isMarkedAsCantCauseSplit(const parser::FunctionDeclaration* function) {
  return flagOf(function, &FunctionInfo::cantCauseSplit);
}

const std::unordered_set<parser::ClassDeclaration*>& getClassesMethodWasCopiedTo(
    const parser::FunctionDeclaration* function) {
  // Returned by reference when there is no record, so it must outlive the call. Otherwise the
  // reference points into the function's record and is valid only as long as that record.
  static const std::unordered_set<parser::ClassDeclaration*> none;
  const auto* record = find<FunctionInfo>(function);
  return record ? record->classesMethodWasCopiedTo : none;
}

bool wasMergedMergedInto(parser::ClassDeclaration* declaration, parser::FunctionDeclaration* function) {
  const auto* record = find<FunctionInfo>(function);
  // Membership goes by node identity, so a clone of the class does not count as the class itself.
  return record && record->classesMethodWasCopiedTo.contains(declaration);
}

void setOrigFuncType(parser::Declaration* declaration, const ZorvType& type) {
  declaration->setAnnotationFieldTo(&FunctionInfo::origFuncType, type);
}

bool hasOrigFuncType(const parser::Declaration* declaration) {
  const auto* record = find<FunctionInfo>(declaration);
  // A record may have been made just for a flag, so its presence is not enough; kind NONE stands
  // for no type recorded. Storing a type of kind NONE therefore reads as never stored.
  return record && record->origFuncType.getKind() != ZorvType::Kind::NONE;
}

ZorvType getOrigFuncType(const parser::Declaration* declaration) {
  // The record can be dereferenced without a check because hasOrigFuncType has just found it. The
  // result is returned by value, so later changes to the record do not reach the caller.
  if (hasOrigFuncType(declaration)) return find<FunctionInfo>(declaration)->origFuncType;
  return global_annotation::getZorvType(declaration);
}

}  // namespace zorv::compiler::annotation
