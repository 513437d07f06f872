/*
 * Stores facts on syntax tree nodes so that a later transformation can read what an earlier one
 * found or built. Each setter writes one field of a record attached to the node, and the matching
 * getter looks for the same record type without making one, so asking leaves the tree as it was.
 * Several unrelated facts share a record, so a record may be present although the field asked for
 * was never set. Without a record the flags read false, types read NONE and symbols read null or
 * absent. markPureSetting alone also writes to a symbol, which then repeats what the records say.
 */
#include "compiler/services/TransformationAnnotations.h"

#include "compiler/services/FunctionAnnotations.h"
#include "compiler/types/RecordAccess.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::transformation_annotation {

using parser::AnnotationsHolder;
using records::find;
using records::findOrMake;

const std::string OrigMemberedExpressionInfo::KEY = "orig_membered_expression_info";
const std::string ExpressionInfo::KEY = "expression_info-ast_transformation";
const std::string FunctionInfo::KEY = "function_info-ast_transformation";
const std::string ParamInfo::KEY = "param_info-ast_transformation";
const std::string GenericParamInfo::KEY = "generic_param_info-ast_transformation";

std::unique_ptr<AnnotationsHolder::Annotation> OrigMemberedExpressionInfo::clone() const {
  return std::make_unique<OrigMemberedExpressionInfo>(*this);
}
std::unique_ptr<AnnotationsHolder::Annotation> ExpressionInfo::clone() const {
  return std::make_unique<ExpressionInfo>(*this);
}
// The map is copied with its keys unchanged: a clone still answers for the generic parameter nodes
// of the original, not for copies of those nodes. The symbols are shared between both records.
std::unique_ptr<AnnotationsHolder::Annotation> FunctionInfo::clone() const {
  return std::make_unique<FunctionInfo>(*this);
}
std::unique_ptr<AnnotationsHolder::Annotation> ParamInfo::clone() const { return std::make_unique<ParamInfo>(*this); }
std::unique_ptr<AnnotationsHolder::Annotation> GenericParamInfo::clone() const {
  return std::make_unique<GenericParamInfo>(*this);
}

void setOriginalMemExprObjectType(parser::Identifier* id, const ZorvType& type) {
  findOrMake<OrigMemberedExpressionInfo>(id)->originalObjectType = type;
}

ZorvType getOriginalMemExprObjectType(const parser::Identifier* id) {
  const auto* record = find<OrigMemberedExpressionInfo>(id);
  return record ? record->originalObjectType : Types::NONE();
}

// Agrees with the getter: false exactly when the getter would hand out a type of kind NONE,
// whether the record is missing or holds that kind.
bool hasOriginalMemExprObjectType(const parser::Identifier* id) {
  const auto* record = find<OrigMemberedExpressionInfo>(id);
  return record && record->originalObjectType.getKind() != ZorvType::Kind::NONE;
}

void markAsToBeSplit(parser::Expression* expression) {
  expression->setAnnotationFieldTo(&ExpressionInfo::toBeSplit, true);
}
// Overwrites an earlier mark with false. Readers cannot tell the outcome from an expression that
// was never marked.
void markAsNotToBeSplit(parser::Expression* expression) {
  expression->setAnnotationFieldTo(&ExpressionInfo::toBeSplit, false);
}
bool isMarkAsToBeSplit(const parser::Expression* expression) {
  const auto* record = find<ExpressionInfo>(expression);
  return record && record->toBeSplit;
}

// The mark sits in ExpressionInfo although the node is a function, so it is not found through
// FunctionInfo.
void markAsAuxFullInlineFuncExpr(parser::FunctionExpression* function) {
  function->setAnnotationFieldTo(&ExpressionInfo::auxFullInlineFuncExpr, true);
}
bool isAuxFullInlineFuncExpr(const parser::FunctionExpression* function) {
  const auto* record = find<ExpressionInfo>(function);
  return record && record->auxFullInlineFuncExpr;
}

void markAsStandingForSuper(parser::Expression* expression) {
  expression->setAnnotationFieldTo(&ExpressionInfo::standsForSuper, true);
}
bool isStandingForSuper(const parser::Expression* expression) {
  const auto* record = find<ExpressionInfo>(expression);
  return record && record->standsForSuper;
}

// findOrMake keeps a record that is already there, so a split or super mark set earlier on the
// expression survives.
void setSymbolOfVariableWithEvaluatedRes(parser::Expression* expression, SymbolPtr symbol) {
  findOrMake<ExpressionInfo>(expression)->symbolOfVariableWithEvaluatedRes = std::move(symbol);
}

// A record made for another fact, such as a split mark, still has this field unset and answers
// absent, as a missing record does. Callers have to check first for presence and then for a null
// symbol.
Maybe<SymbolPtr> getSymbolOfVariableWithEvaluatedRes(const parser::Expression* expression) {
  const auto* record = find<ExpressionInfo>(expression);
  return record ? record->symbolOfVariableWithEvaluatedRes : Maybe<SymbolPtr>();
}

void setOldValueVariable(parser::Expression* target, SymbolPtr symbol) {
  findOrMake<ExpressionInfo>(target)->oldValueVariable = std::move(symbol);
}

// Hands out a plain pointer, so a stored null and a missing record look the same here.
SymbolPtr getOldValueVariable(const parser::Expression* target) {
  const auto* record = find<ExpressionInfo>(target);
  return record ? record->oldValueVariable : nullptr;
}

// A second call for the same generic parameter replaces its symbol, while entries for other
// parameters of the declaration stay.
void setFormalParamSymOfGenericTypeInfo(parser::Declaration* declaration, const parser::GenericParameter* param,
                                        SymbolPtr symbol) {
  findOrMake<FunctionInfo>(declaration)->formalParamSymsOfGenericTypeInfo[param] = std::move(symbol);
}

// Looks up with find because indexing would add an empty entry for each parameter asked about.
// Null means either no record or no entry for this parameter.
SymbolPtr getFormalParamSymOfGenericTypeInfo(const parser::Declaration* declaration,
                                             const parser::GenericParameter* param) {
  const auto* record = find<FunctionInfo>(declaration);
  if (!record) return nullptr;
  auto it = record->formalParamSymsOfGenericTypeInfo.find(param);
  return it == record->formalParamSymsOfGenericTypeInfo.end() ? nullptr : it->second;
}

void setOptimizationFreeFuncSym(parser::FunctionDeclaration* function, const SymbolPtr& symbol) {
  function->setAnnotationFieldTo(&FunctionInfo::optimizationFreeFuncSym, symbol);
}
SymbolPtr getOptimizationFreeFuncSym(const parser::FunctionDeclaration* function) {
  const auto* record = find<FunctionInfo>(function);
  return record ? record->optimizationFreeFuncSym : nullptr;
}

void markAsPureAlias(parser::FunctionDeclaration* function) {
  function->setAnnotationFieldTo(&FunctionInfo::pureAlias, true);
}
bool isMarkAsPureAlias(const parser::FunctionDeclaration* function) {
  const auto* record = find<FunctionInfo>(function);
  return record && record->pureAlias;
}

void markAsVarKeepingThisForClosureRequired(parser::Declaration* declaration) {
  declaration->setAnnotationFieldTo(&FunctionInfo::varKeepingThisForClosureRequired, true);
}
bool isVarKeepingThisForClosureRequired(const parser::Declaration* declaration) {
  const auto* record = find<FunctionInfo>(declaration);
  return record && record->varKeepingThisForClosureRequired;
}

void setCorrespondingField(parser::FormalParameter* param, const SymbolPtr& field) {
  param->setAnnotationFieldTo(&ParamInfo::correspondingField, field);
}
// The result points into the record on the node, so it must not outlive that record; copy the
// shared pointer to keep the symbol. A parameter only marked as used once has a record as well and
// yields a pointer to an empty symbol, so both levels need a check.
const SymbolPtr* getCorrespondingField(const parser::FormalParameter* param) {
  const auto* record = find<ParamInfo>(param);
  return record ? &record->correspondingField : nullptr;
}
const SymbolPtr* getCorrespondingField(const parser::Parameter* param) {
  const auto* record = find<ParamInfo>(param);
  return record ? &record->correspondingField : nullptr;
}

// The index is used unchecked and must be below the number of parameters. The two annotations are
// written before the test on the symbol, so they stand even when the symbol is left alone.
void markPureSetting(parser::ConstructorDeclaration* constructor, size_t index, const SymbolPtr& field) {
  annotation::markedAsPureSetConstr(constructor);
  parser::Parameter* param = constructor->params[index].get();
  parser::FormalParameter* formal = parser::nodeutils::getFormalParameter(param);
  setCorrespondingField(formal, field);
  // A parameter under modifiers keeps its record on the inner node, where a read of
  // the construction does not look; the symbol then tells nothing either.
  symbol_table::Symbol* symbol = constructor->symbol.get();
  // The symbol must name this very constructor as its node; otherwise the index and field would be
  // recorded for a different declaration. The last comparison holds only for a parameter that is
  // itself the formal one, without a wrapper.
  if (symbol == nullptr || tree_steps::nodeOf(symbol) != constructor || static_cast<parser::Node*>(formal) != param) {
    return;
  }
  symbol->storedFieldParam = static_cast<uint32_t>(index);
  // This is a plain pointer that owns nothing; the shared pointer in the parameter's record is
  // what holds on to the field.
  symbol->storedField = field.get();
}

void markAsUsedOnce(parser::FormalParameter* param) { param->setAnnotationFieldTo(&ParamInfo::usedOnce, true); }
bool isUsedOnce(const parser::FormalParameter* param) {
  const auto* record = find<ParamInfo>(param);
  return record && record->usedOnce;
}

// Kept on the generic parameter itself, apart from the formal parameter symbol above, which is
// kept on the declaration and looked up by generic parameter.
void setGenericParamRttiSym(parser::GenericParameter* param, const SymbolPtr& symbol) {
  param->setAnnotationFieldTo(&GenericParamInfo::genericParamRttiSym, symbol);
}
SymbolPtr getGenericParamRttiSym(const parser::GenericParameter* param) {
  const auto* record = find<GenericParamInfo>(param);
  return record ? record->genericParamRttiSym : nullptr;
}

}  // namespace zorv::compiler::transformation_annotation
