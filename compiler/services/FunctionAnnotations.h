#pragma once

// The flags that steer overloading, inlining, splitting and run-time type
// information of functions, the classes a method was copied into, and the type a
// declaration had before a pass rewrote its parameters.

#include <memory>
#include <string>
#include <unordered_set>

#include "compiler/types/ZorvType.h"
#include "parser/ast/Annotations.h"

namespace zorv::parser {
class Node;
class Declaration;
class FunctionDeclaration;
class ConstructorDeclaration;
class ClassDeclaration;
class VariableDeclarator;
}  // namespace zorv::parser

namespace zorv::compiler::annotation {

class FunctionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "func-info"

  std::unique_ptr<Annotation> clone() const override;

  bool overloaded = false;
  bool maybeSendToExternal = false;
  bool internal = false;
  bool native = false;
  bool forceInline = false;
  bool condInline = false;
  bool noGenericRttiParams = false;
  bool pureSetConstr = false;
  bool cantCauseSplit = false;
  // Keyed by node identity; filled by the class merger directly.
  std::unordered_set<parser::ClassDeclaration*> classesMethodWasCopiedTo;
  ZorvType origFuncType;  // before a pass changed the parameters
};

// Also requires overload mangling (the "function-info-global" record).
void markAsOverloaded(parser::Declaration* declaration);
bool isMarkedAsOverloaded(parser::Declaration* declaration);
void markAsMaybeSendToExternal(parser::Node* node);
bool isMarkedAsMaybeSendToExternal(parser::Node* node);
void markAsInternal(parser::FunctionDeclaration* function);
void markAsNonInternal(parser::FunctionDeclaration* function);
bool isMarkedAsInternal(parser::FunctionDeclaration* function);
void markAsNative(parser::FunctionDeclaration* function);
void markAsNonNative(parser::FunctionDeclaration* function);
bool isMarkedAsNative(parser::FunctionDeclaration* function);
void markAsForceInline(parser::Declaration* declaration);
void markAsForceInline(parser::VariableDeclarator* declarator);
bool isMarkedAsForceInline(parser::Declaration* declaration);
bool isMarkedAsForceInline(parser::VariableDeclarator* declarator);
void markAsCondInline(parser::FunctionDeclaration* function);
bool isMarkedAsCondInline(parser::FunctionDeclaration* function);
// The function's flags in one look-up; null without a record, when every flag is false.
const FunctionInfo* functionInfoOf(const parser::FunctionDeclaration* function);
void markAsNoGenericRttiParams(parser::FunctionDeclaration* function);
bool isMarkedAsNoGenericRttiParams(parser::FunctionDeclaration* function);
void markedAsPureSetConstr(parser::ConstructorDeclaration* constructor);
bool isMarkedAsPureSetConstr(const parser::ConstructorDeclaration* constructor);
void markAsCantCauseSplit(parser::FunctionDeclaration* function);
bool isMarkedAsCantCauseSplit(const parser::FunctionDeclaration* function);

const std::unordered_set<parser::ClassDeclaration*>& getClassesMethodWasCopiedTo(
    const parser::FunctionDeclaration* function);
bool wasMergedMergedInto(parser::ClassDeclaration* declaration, parser::FunctionDeclaration* function);

void setOrigFuncType(parser::Declaration* declaration, const ZorvType& type);
bool hasOrigFuncType(const parser::Declaration* declaration);
// The type before the rewrite when one was recorded, else the current type.
ZorvType getOrigFuncType(const parser::Declaration* declaration);

}  // namespace zorv::compiler::annotation
