#pragma once

// Records that the transformations before and after dead-code elimination leave
// for each other on the nodes they create or rewrite.

#include <memory>
#include <string>
#include <unordered_map>

#include "common/Maybe.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Annotations.h"

namespace zorv::parser {
class Expression;
class Identifier;
class Declaration;
class FunctionDeclaration;
class ConstructorDeclaration;
class FunctionExpression;
class FormalParameter;
class Parameter;
class GenericParameter;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler::transformation_annotation {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

class OrigMemberedExpressionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "orig_membered_expression_info"

  std::unique_ptr<Annotation> clone() const override;

  ZorvType originalObjectType;  // of the member expression the identifier replaced
};

class ExpressionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "expression_info-ast_transformation"

  std::unique_ptr<Annotation> clone() const override;

  bool toBeSplit = false;
  bool auxFullInlineFuncExpr = false;
  bool standsForSuper = false;                        // the variable keeping this, put in place of super in a closure
  Maybe<SymbolPtr> symbolOfVariableWithEvaluatedRes;  // the variable holding the result
  // The variable holding the old value of a compound assignment's target, read
  // before the assigned value was computed.
  SymbolPtr oldValueVariable;
};

class FunctionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "function_info-ast_transformation"

  std::unique_ptr<Annotation> clone() const override;

  // Keyed by node identity: the formal parameter carrying each generic
  // parameter's type information.
  std::unordered_map<const parser::GenericParameter*, SymbolPtr> formalParamSymsOfGenericTypeInfo;
  SymbolPtr optimizationFreeFuncSym;
  bool varKeepingThisForClosureRequired = false;
  bool pureAlias = false;
};

class ParamInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "param_info-ast_transformation"

  std::unique_ptr<Annotation> clone() const override;

  SymbolPtr correspondingField;  // the class field the parameter sets
  bool usedOnce = false;
};

class GenericParamInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "generic_param_info-ast_transformation"

  std::unique_ptr<Annotation> clone() const override;

  SymbolPtr genericParamRttiSym;
};

void setOriginalMemExprObjectType(parser::Identifier* id, const ZorvType& type);
ZorvType getOriginalMemExprObjectType(const parser::Identifier* id);
// A stored NONE counts as absent.
bool hasOriginalMemExprObjectType(const parser::Identifier* id);

void markAsToBeSplit(parser::Expression* expression);
void markAsNotToBeSplit(parser::Expression* expression);
bool isMarkAsToBeSplit(const parser::Expression* expression);
void markAsAuxFullInlineFuncExpr(parser::FunctionExpression* function);
bool isAuxFullInlineFuncExpr(const parser::FunctionExpression* function);
void markAsStandingForSuper(parser::Expression* expression);
bool isStandingForSuper(const parser::Expression* expression);
// An empty pointer is held as a present value, unlike "never set".
void setSymbolOfVariableWithEvaluatedRes(parser::Expression* expression, SymbolPtr symbol);
Maybe<SymbolPtr> getSymbolOfVariableWithEvaluatedRes(const parser::Expression* expression);
// Null when the target's old value was not read ahead.
void setOldValueVariable(parser::Expression* target, SymbolPtr symbol);
SymbolPtr getOldValueVariable(const parser::Expression* target);

void setFormalParamSymOfGenericTypeInfo(parser::Declaration* declaration, const parser::GenericParameter* param,
                                        SymbolPtr symbol);
SymbolPtr getFormalParamSymOfGenericTypeInfo(const parser::Declaration* declaration,
                                             const parser::GenericParameter* param);
void setOptimizationFreeFuncSym(parser::FunctionDeclaration* function, const SymbolPtr& symbol);
SymbolPtr getOptimizationFreeFuncSym(const parser::FunctionDeclaration* function);
void markAsPureAlias(parser::FunctionDeclaration* function);
bool isMarkAsPureAlias(const parser::FunctionDeclaration* function);
void markAsVarKeepingThisForClosureRequired(parser::Declaration* declaration);
bool isVarKeepingThisForClosureRequired(const parser::Declaration* declaration);

void setCorrespondingField(parser::FormalParameter* param, const SymbolPtr& field);
// Null when the given node has no record; the pointed-to symbol may be empty.
const SymbolPtr* getCorrespondingField(const parser::FormalParameter* param);
const SymbolPtr* getCorrespondingField(const parser::Parameter* param);
// Marks a constructor whose whole work is to store its parameter at `index` into
// `field`: the constructor, that parameter and the constructor's symbol record it.
// The symbol's copy lets a construction be read without looking up the records.
void markPureSetting(parser::ConstructorDeclaration* constructor, size_t index, const SymbolPtr& field);
void markAsUsedOnce(parser::FormalParameter* param);
bool isUsedOnce(const parser::FormalParameter* param);

void setGenericParamRttiSym(parser::GenericParameter* param, const SymbolPtr& symbol);
SymbolPtr getGenericParamRttiSym(const parser::GenericParameter* param);

}  // namespace zorv::compiler::transformation_annotation
