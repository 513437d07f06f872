#pragma once

// Records of the link stage, the type checker and the later passes: made-up
// nodes, the library's marker calls, coercion and instanceof types of binary
// expressions, inferred type arguments of calls, dictionary element types,
// declarators targeted by dead-code elimination, fake constructors and main
// module declarations.

#include <memory>
#include <string>
#include <utility>

#include "compiler/types/ZorvType.h"
#include "parser/ast/Annotations.h"

namespace zorv::parser {
class Node;
class Expression;
class CallExpression;
class UnaryExpression;
class ObjectExpression;
class BinaryExpression;
class VariableDeclarator;
class VariableDeclaration;
class ClassDeclaration;
class InterfaceDeclaration;
class FunctionDeclaration;
class ForEachStatement;
class ForInStatement;
class ModuleDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler::annotation {

using TypePair = std::pair<ZorvType, ZorvType>;

class NodeInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "node-info"

  std::unique_ptr<Annotation> clone() const override;

  bool fake = false;  // made up by the compiler
  bool unsafeCast = false;
  bool allowPrivate = false;
  bool dceFlagCall = false;
};

class ExpressionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "expression-info"

  std::unique_ptr<Annotation> clone() const override;

  bool requiringUnaryConversion = false;
  bool dictionaryBacking = false;  // an object literal that holds a dictionary's entries
};

class BinExprInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "bin-expr-info"

  BinExprInfo() = default;
  BinExprInfo(const BinExprInfo& other);
  BinExprInfo& operator=(const BinExprInfo&) = delete;
  ~BinExprInfo() override;

  std::unique_ptr<Annotation> clone() const override;

  TypePair leftRightTypes;  // the operands' coercion types
  // Of the instanceof test the expression replaced; apart, as few expressions have one.
  std::unique_ptr<TypePair> originalInstanceofTypes;
};

class DeclarationInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "declaration-node-info"

  std::unique_ptr<Annotation> clone() const override;

  bool targetedByDce = false;
};

class ClassInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "class-info"

  std::unique_ptr<Annotation> clone() const override;

  bool usedInDownCast = false;
  parser::FunctionDeclaration* fakeConstructor = nullptr;  // not owned
};

class OperatorInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "operator-info"

  std::unique_ptr<Annotation> clone() const override;

  ZorvType systemDictElementType;
};

class CallInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "call-info"

  std::unique_ptr<Annotation> clone() const override;

  // The type arguments inferred for the called generic function, kept when the
  // callee's type no longer carries them.
  ZorvType::GenericArgListPtr inferredGenericArgs;
};

class ModuleInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "module-info"

  std::unique_ptr<Annotation> clone() const override;

  // The main declaration among those of the same module, possibly the node itself.
  parser::ModuleDeclaration* mainModuleNode = nullptr;
};

void markAsFake(parser::Node* node);
bool isMarkedAsFake(parser::Node* node);
// The three marker calls also mark the call transparent.
void markAsUnsafeCast(parser::CallExpression* call);
bool isMarkAsUnsafeCast(const parser::CallExpression* call);
void markAsAllowPrivate(parser::CallExpression* call);
bool isMarkAsAllowPrivate(const parser::CallExpression* call);
void markAsDceFlagCall(parser::CallExpression* call);
bool isMarkAsDceFlagCall(const parser::CallExpression* call);

void markAsRequiringUnaryConversion(parser::UnaryExpression* expression);
bool isMarkedAsRequiringUnaryConversion(parser::UnaryExpression* expression);
// The literal is written as a dictionary's backing object: one without a prototype,
// so that every key text names an own property only.
void markAsDictionaryBacking(parser::ObjectExpression* literal);
bool isMarkedAsDictionaryBacking(const parser::ObjectExpression* literal);

void setLeftRightTypes(parser::BinaryExpression* expression, const ZorvType& left, const ZorvType& right);
// Null without record.
const TypePair* getLeftRightTypes(const parser::BinaryExpression* expression);
void markAsOriginallyInstanceof(parser::Expression* expression, const ZorvType& left, const ZorvType& right);
bool isOriginallyInstanceof(parser::Expression* expression);
// Null unless markAsOriginallyInstanceof stored types.
const TypePair* getOriginalInstanceofTypes(parser::Expression* expression);

void setInferredGenericArgs(parser::CallExpression* call, ZorvType::GenericArgListPtr args);
// Null without record.
const ZorvType::GenericArgList* getInferredGenericArgs(const parser::CallExpression* call);

void markAsTargetedByDce(parser::VariableDeclarator* declarator);
bool isMarkedAsTargetedByDce(const parser::VariableDeclarator* declarator);
// The answer of the only declarator; false with several.
bool isMarkedAsTargetedByDce(const parser::VariableDeclaration* declaration);

void markAsUsedInDownCast(parser::ClassDeclaration* declaration);
void markAsUsedInDownCast(parser::InterfaceDeclaration* declaration);
bool isMarkedAsUsedInDownCast(const parser::ClassDeclaration* declaration);
bool isInterfaceAsUsedInDownCast(const parser::InterfaceDeclaration* declaration);
void setFakeConstructor(parser::ClassDeclaration* declaration, parser::FunctionDeclaration* constructor);
parser::FunctionDeclaration* getFakeConstructor(const parser::ClassDeclaration* declaration);

void setSystemDictElementType(parser::ForEachStatement* loop, const ZorvType& type);
void setSystemDictElementType(parser::ForInStatement* loop, const ZorvType& type);
void setSystemDictElementType(parser::BinaryExpression* expression, const ZorvType& type);
// NONE without record.
const ZorvType& getSystemDictElementType(const parser::ForEachStatement* loop);
const ZorvType& getSystemDictElementType(const parser::ForInStatement* loop);
const ZorvType& getSystemDictElementType(const parser::BinaryExpression* expression);

void setMainModuleNode(parser::ModuleDeclaration* declaration, parser::ModuleDeclaration* mainDeclaration);
parser::ModuleDeclaration* getMainModuleNode(const parser::ModuleDeclaration* declaration);
bool isMainModuleNode(const parser::ModuleDeclaration* declaration);

}  // namespace zorv::compiler::annotation
