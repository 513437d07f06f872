#pragma once

// The rewrites of the main lowering pass that give stored and read values their
// meaning: stores into small integer types wrap around, compound operators and
// updates are spelled out, properties become getter and setter calls, casts that
// can fail are checked, static members become references to their global objects,
// wrapper values are boxed and unboxed and array elements are converted. The pass
// visits the children of a node first and then calls the matching operation here
// with the slot that holds the node.

#include <memory>
#include <vector>

namespace zorv::parser {
class AssignmentExpression;
class CastExpression;
class Declaration;
class Expression;
class Identifier;
class MemberExpression;
class ReturnStatement;
class Statement;
class UnaryExpression;
class UpdateExpression;
class VariableDeclarator;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class AstNodeCreator;
class AstTransformUtils;
class GlobalSymbolFinder;
class IClosureGenerator;
class IConversionGenerator;
class IRttiGeneratorHelper;
class NodeModifiersManager;
class WrapperManager;
class ZorvType;

class MainAstTransformValues {
 public:
  using ExprSlot = std::unique_ptr<parser::Expression>*;
  using Statements = std::vector<std::unique_ptr<parser::Statement>>;

  // Statements that must run before the rewritten expression are appended to
  // `pending`, which the pass puts before the statement being visited.
  MainAstTransformValues(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                         const NodeModifiersManager& modifiers, const AstTransformUtils& utils, AstModifyHelper& helper,
                         IRttiGeneratorHelper& rtti, IClosureGenerator& closures, IConversionGenerator& conversions,
                         Statements& pending);

  void lowerAssignment(ExprSlot slot);
  void lowerUpdate(ExprSlot slot);
  void lowerDeclarator(parser::VariableDeclarator* declarator);
  void lowerReturn(parser::ReturnStatement* statement);
  void lowerUnary(parser::UnaryExpression* unary);
  // `owner` is the method, or else the constructor, the cast is in (null outside both).
  void lowerCast(parser::CastExpression* cast, parser::Declaration* owner);
  // A flagged identifier; a property read becomes a getter call.
  void lowerIdentifier(ExprSlot slot);
  // `owner` is the method, or else the constructor, the access is in; it owns the
  // this of a closure made from a method reference.
  void lowerMember(ExprSlot slot, parser::Declaration* owner);
  // The arguments of a call whose callee converts no parameter on entry.
  void lowerArguments(parser::Expression* callee, std::vector<std::unique_ptr<parser::Expression>>& arguments);
  // A quotient typed as a small integer, in a place that stores it without
  // converting it, is truncated there; so are those in the branches of a conditional.
  void truncateQuotient(std::unique_ptr<parser::Expression>& expression);

  static bool isSmallIntegerType(const ZorvType& type);

 private:
  bool isProperty(const parser::Expression* expression) const;
  // Whether boxing the member's object may be left to the inliner: the member is
  // called, directly or as a getter, and its function is one the inliner copies.
  bool mayDeferBoxing(parser::MemberExpression* member) const;
  // The clone of a property store target becomes a getter call; the target itself
  // is re-pointed to the setter.
  void splitPropertyAccess(parser::Expression* target, std::unique_ptr<parser::Expression>& copy);
  // A target referring to a getter and setter pair is re-pointed to the setter.
  void pointToSetter(parser::Expression* target);
  void convert(std::unique_ptr<parser::Expression>& expression, const ZorvType& type);
  void forceConvert(std::unique_ptr<parser::Expression>& expression, const ZorvType& type);
  void extract(std::unique_ptr<parser::Expression>& expression, const ZorvType& type);
  // The forced conversion of the sum an update stores, made of the small integer
  // type sumType, into the update's type.
  void wrapNewValue(std::unique_ptr<parser::Expression>& sum, const ZorvType& sumType, const ZorvType& type);
  // Moves a cast operand that is not an identifier into a fresh variable.
  void extractCastOperand(parser::CastExpression* cast);
  std::unique_ptr<parser::Statement> createCastErrorThrow(parser::CastExpression* cast, const ZorvType& target,
                                                          bool downCast, parser::Declaration* owner);

  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
  const NodeModifiersManager& modifiers;
  const AstTransformUtils& utils;
  AstModifyHelper& helper;
  AstNodeCreator& creator;
  IRttiGeneratorHelper& rtti;
  IClosureGenerator& closures;
  IConversionGenerator& conversions;
  Statements& pending;
};

}  // namespace zorv::compiler
