#pragma once

// Makes the implicit conversions between class, external and optional values
// explicit: the expression gets a cast node to the type its place expects, so
// that the later passes see a cast wherever such a conversion happens.

#include <memory>
#include <vector>

namespace zorv::parser {
class ArrayExpression;
class AssignmentExpression;
class BinaryExpression;
class CallExpression;
class ConditionalExpression;
class DoWhileStatement;
class Expression;
class ExternalDeclarator;
class ForStatement;
class IfStatement;
class LogicalExpression;
class MemberExpression;
class NewExpression;
class Node;
class ObjectExpression;
class ReturnStatement;
class UnaryExpression;
class VariableDeclarator;
class WhileStatement;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstNodeCreator;
class AstTransformUtils;
class GlobalSymbolFinder;
class WrapperManager;
class ZorvType;

class ImplicitCastInserter {
 public:
  ImplicitCastInserter(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstNodeCreator& creator,
                       const AstTransformUtils& utils);

  // Wraps each value that the node holds directly, where its place asks for one;
  // the node's descendants are not entered. A walk calls it for a node before
  // walking the node's children, the casts made included: the casts of a node
  // depend only on the types of the node and of its children, which the casts
  // made below them do not change. The walk leaves out type annotations and the
  // parameters, enum and interface declarations and generic instantiations, which
  // hold no value that takes a cast.
  void insertAt(parser::IfStatement* node);
  void insertAt(parser::WhileStatement* node);
  void insertAt(parser::DoWhileStatement* node);
  void insertAt(parser::ForStatement* node);
  void insertAt(parser::ReturnStatement* node);
  void insertAt(parser::VariableDeclarator* node);
  void insertAt(parser::ExternalDeclarator* node);
  void insertAt(parser::ArrayExpression* node);
  void insertAt(parser::ObjectExpression* node);
  void insertAt(parser::UnaryExpression* node);
  void insertAt(parser::BinaryExpression* node);
  void insertAt(parser::AssignmentExpression* node);
  void insertAt(parser::LogicalExpression* node);
  void insertAt(parser::ConditionalExpression* node);
  void insertAt(parser::NewExpression* node);
  void insertAt(parser::CallExpression* node);
  void insertAt(parser::MemberExpression* node);
  // The other kinds hold no place that takes a cast.
  void insertAt(parser::Node*) {}

 private:
  // Replaces the expression in the slot by a cast to the target when the rule asks for one.
  void insert(std::unique_ptr<parser::Expression>& slot, const ZorvType& target);
  // The same past the common case that insert answers itself.
  void insertIfRequired(std::unique_ptr<parser::Expression>& slot, const ZorvType& source, const ZorvType& target);
  void insertIntoArguments(parser::Expression* callee, std::vector<std::unique_ptr<parser::Expression>>& arguments);

  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
  AstNodeCreator& creator;
  const AstTransformUtils& utils;
  // The types compared with on every place, looked up once.
  const ZorvType& external;
  const ZorvType& string;
  const ZorvType& boolean;
};

}  // namespace zorv::compiler
