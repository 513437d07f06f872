#pragma once

// The node factory of the transformation phase. Every node it makes looks as if the
// front end had made it: a scope link, a type annotation (worked out from the
// operands where the type given is NONE), the symbol it declares or refers to, no
// source location, and parent links to its children. Declarations get placeholder
// names from the factory's FakeIdGen.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/SyntaxTreeDelegate.h"

namespace zorv::symbol_table {
class Scope;
class Symbol;
class Class;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

namespace global_annotation {
class TypeForNewNodes;
}

class GlobalSymbolFinder;
class WrapperManager;
class NodeModifiersManager;
class ITypeUtils;
class AstTransformUtils;
class FakeIdGen;

class AstNodeCreator : public parser::SyntaxTreeDelegate {
 public:
  using ScopePtr = std::shared_ptr<symbol_table::Scope>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  enum class FieldOpt : uint32_t {
    STATIC = 0,            // wrapped in the static modifier
    PROTOTYPE_FIELD = 1,   // wrapped in the prototype-field modifier
    PLACEHOLDER_INIT = 2,  // initialised with an IllegalExpression of the field's type
  };
  using FieldOpts = common::EnumBitSet<FieldOpt>;

  // The wrapper manager is accepted and not kept; the others must outlive the object.
  AstNodeCreator(GlobalSymbolFinder* finder, const WrapperManager& wrappers, const NodeModifiersManager& modifiers,
                 const ITypeUtils& typeUtils, const AstTransformUtils& transformUtils);
  AstNodeCreator(const AstNodeCreator&) = delete;
  AstNodeCreator& operator=(const AstNodeCreator&) = delete;
  ~AstNodeCreator();

  FakeIdGen& getFakeIdGen() { return *fakeIdGen; }

  // Whether an arithmetic expression made records its operands' type. Only the
  // insertion of implicit casts reads the records: the lowering stops making them
  // once the casts are in, and starts again with the next program set.
  void recordOperandTypes(bool record) { recordingOperandTypes = record; }

  using SyntaxTreeDelegate::createIdentifier;

  // ---- Identifiers and type annotations ----
  std::unique_ptr<parser::Identifier> createIdentifier(std::string_view name, bool isReference, const ScopePtr& scope,
                                                       const ZorvType& type, const SymbolPtr& symbol);
  // An identifier of the name as it is, interned or not: a caller that names many
  // identifiers alike interns the name once.
  std::unique_ptr<parser::Identifier> createNamedIdentifier(const common::Name& name, bool isReference,
                                                            const ScopePtr& scope, const ZorvType& type,
                                                            const SymbolPtr& symbol);
  // With a new placeholder name.
  std::unique_ptr<parser::Identifier> createIdentifier(bool isReference, const ScopePtr& scope, const ZorvType& type,
                                                       const SymbolPtr& symbol);
  // A reference to the symbol named by the last part of its qualified name.
  std::unique_ptr<parser::Identifier> createIdentifier(const SymbolPtr& symbol, const ScopePtr& scope);
  // The "<FAKE>" type node that every made declaration carries; the type is its annotation.
  std::unique_ptr<parser::Type> createFakeTypeAnnotation(const ZorvType& type, const ScopePtr& scope);

  // ---- Variables ----
  // The symbol is entered into no scope.
  std::pair<std::unique_ptr<parser::VariableStatement>, SymbolPtr> createVarStmtAndSym(
      std::unique_ptr<parser::Expression> init, const ZorvType& type, const ScopePtr& scope);
  std::pair<std::unique_ptr<parser::VariableStatement>, std::unique_ptr<parser::Identifier>>
  createUniqNamedVarStmtAndId(std::unique_ptr<parser::Expression> init, const ZorvType& type, const ScopePtr& scope);
  std::pair<std::unique_ptr<parser::VariableStatement>, std::unique_ptr<parser::Identifier>>
  createUniqNamedVarStmtAndId(std::unique_ptr<parser::Expression> init);
  // A temporary for a value moved out of its place: the same as the above, the type
  // the value's own when NONE, in the value's scope, and the reference named as the
  // variable is declared. A declaration of a type other than a class has no type
  // node: its declarator holds the declared type.
  std::pair<std::unique_ptr<parser::VariableStatement>, std::unique_ptr<parser::Identifier>> createTemporary(
      std::unique_ptr<parser::Expression> init, const ZorvType& type);
  // The symbol is entered into the scope.
  std::unique_ptr<parser::VariableDeclarator> createUniqIdVarDeclarator(std::unique_ptr<parser::Expression> init,
                                                                        const ZorvType& type, const ScopePtr& scope);
  // The symbol becomes TYPED and declares the new declarator.
  std::unique_ptr<parser::VariableDeclarator> createVarDeclaratorWithSymbol(const SymbolPtr& symbol,
                                                                            const ZorvType& type,
                                                                            std::unique_ptr<parser::Expression> init,
                                                                            const ScopePtr& scope);
  // An empty list throws std::out_of_range.
  std::unique_ptr<parser::VariableDeclaration> createVarDeclaration(
      std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators, std::unique_ptr<parser::Type> typeNode);
  std::unique_ptr<parser::VariableDeclaration> createVarDeclaration(
      std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators, const ZorvType& type);
  std::unique_ptr<parser::VariableStatement> createVarStmt(std::unique_ptr<parser::VariableDeclaration> declaration);

  // ---- Functions and parameters ----
  std::unique_ptr<parser::FormalParameter> createFormalParam(const ZorvType& type, bool isVariadic,
                                                             const ScopePtr& scope);
  std::vector<std::unique_ptr<parser::Parameter>> createParamsWithUniqIdsForFuncType(const ZorvType& type,
                                                                                     const ScopePtr& scope);
  // A null body gives a declaration without body. The function's symbol goes into
  // the scope, or, not `listed`, into none: the caller enters it later under the
  // function's name (a deferred placeholder name has no text to enter it by yet).
  std::unique_ptr<parser::FunctionDeclaration> createFuncDecl(const ZorvType& type,
                                                              std::unique_ptr<parser::Type> returnTypeNode,
                                                              std::vector<std::unique_ptr<parser::Parameter>> params,
                                                              std::unique_ptr<parser::BlockStatement> body,
                                                              const ScopePtr& scope, bool listed = true);
  // The parameters go into the body's scope (the scope argument without body).
  std::unique_ptr<parser::FunctionDeclaration> createFuncDecl(const ZorvType& type,
                                                              std::unique_ptr<parser::BlockStatement> body,
                                                              const ScopePtr& scope, bool listed = true);
  // The parameters go into the scope argument.
  std::unique_ptr<parser::FunctionExpression> createAnonymousFuncExpr(const ZorvType& type,
                                                                      std::unique_ptr<parser::BlockStatement> body,
                                                                      const ScopePtr& scope);
  // The function must outlive the link.
  std::unique_ptr<parser::FunctionDeclarationLink> createFuncDeclLink(parser::FunctionDeclaration* function,
                                                                      const ScopePtr& scope);

  // ---- Classes, members, modules and programs ----
  // Appends a field to the structure; the symbol is entered into no scope.
  SymbolPtr createField(const ZorvType& type, parser::Structure* structure, FieldOpts options);
  std::unique_ptr<parser::StatementModifier> createStatementModifier(parser::Modifiers modifier,
                                                                     std::unique_ptr<parser::Statement> statement);
  std::unique_ptr<parser::IllegalExpression> createIllegalExpr(const ZorvType& type, const ScopePtr& scope);
  // Not put into the class body.
  std::unique_ptr<parser::ConstructorDeclaration> createNoArgConstructorDecl(
      std::unique_ptr<parser::BlockStatement> body, const std::shared_ptr<symbol_table::Class>& classSymbol,
      const ScopePtr& scope);
  std::unique_ptr<parser::ClassDeclaration> createEmptyUniqNameClassDecl(const ScopePtr& scope);
  std::unique_ptr<parser::ModuleDeclaration> createEmptyModule(const ScopePtr& scope);
  std::unique_ptr<parser::Program> createEmptyProgramNode();

  // ---- Statements (only the return statement gets a type) ----
  using SyntaxTreeDelegate::createAssignmentExpression;
  using SyntaxTreeDelegate::createBinaryExpression;
  using SyntaxTreeDelegate::createCharLiteral;
  using SyntaxTreeDelegate::createConditionalExpression;
  using SyntaxTreeDelegate::createLogicalExpression;
  using SyntaxTreeDelegate::createNumericLiteral;
  using SyntaxTreeDelegate::createProperty;
  using SyntaxTreeDelegate::createStringLiteral;
  using SyntaxTreeDelegate::createSwitchCase;

  std::unique_ptr<parser::BlockStatement> createBlockStmt(std::vector<std::unique_ptr<parser::Statement>> statements,
                                                          const ScopePtr& scope);
  // A branch that is not a block is wrapped in one in the test's scope.
  std::unique_ptr<parser::IfStatement> createIfStmt(std::unique_ptr<parser::Expression> test,
                                                    std::unique_ptr<parser::Statement> consequent,
                                                    std::unique_ptr<parser::Statement> alternate);
  std::unique_ptr<parser::ForStatement> createForStatement(std::unique_ptr<parser::Statement> init,
                                                           std::unique_ptr<parser::Expression> test,
                                                           std::unique_ptr<parser::Expression> update,
                                                           std::unique_ptr<parser::Statement> body);
  std::unique_ptr<parser::ForInStatement> createForInStatement(std::unique_ptr<parser::Statement> left,
                                                               std::unique_ptr<parser::Expression> right,
                                                               std::unique_ptr<parser::Statement> body);
  std::unique_ptr<parser::BreakStatement> createBreakStmt(std::unique_ptr<parser::Identifier> label,
                                                          const ScopePtr& scope);
  std::unique_ptr<parser::ContinueStatement> createContinueStmt(std::unique_ptr<parser::Identifier> label,
                                                                const ScopePtr& scope);
  std::unique_ptr<parser::CatchClause> createCatchClause(std::unique_ptr<parser::FormalParameter> parameter,
                                                         std::unique_ptr<parser::BlockStatement> body,
                                                         const ScopePtr& scope);
  std::unique_ptr<parser::EmptyStatement> createEmptyStmt(const ScopePtr& scope);
  // A null test makes the default case; without a live scope the test's scope is taken.
  std::unique_ptr<parser::SwitchCase> createSwitchCase(std::unique_ptr<parser::Expression> test,
                                                       std::vector<std::unique_ptr<parser::Statement>> statements,
                                                       const ScopePtr& scope);
  std::unique_ptr<parser::SwitchStatement> createSwitchStmt(std::unique_ptr<parser::Expression> discriminant,
                                                            std::vector<std::unique_ptr<parser::SwitchCase>> cases);
  std::unique_ptr<parser::ExpressionStatement> createExprStmt(std::unique_ptr<parser::Expression> expression);
  // NONE: the argument's type.
  std::unique_ptr<parser::ReturnStatement> createReturnStmt(std::unique_ptr<parser::Expression> argument,
                                                            const ScopePtr& scope, const ZorvType& type);
  std::unique_ptr<parser::ThrowStatement> createThrowStmt(std::unique_ptr<parser::Expression> argument);
  // `target = value;` typed as the target.
  std::unique_ptr<parser::ExpressionStatement> createAssignStmt(std::unique_ptr<parser::Expression> target,
                                                                std::unique_ptr<parser::Expression> value);

  // ---- Operator and other expressions (a NONE type is worked out) ----
  std::unique_ptr<parser::AssignmentExpression> createAssignmentExpression(parser::AssignmentExpression::Op op,
                                                                           std::unique_ptr<parser::Expression> target,
                                                                           std::unique_ptr<parser::Expression> value,
                                                                           const ZorvType& type);
  // `target = left op right`.
  std::unique_ptr<parser::AssignmentExpression> createAssignmentOfBinary(parser::BinaryExpression::Op op,
                                                                         std::unique_ptr<parser::Expression> target,
                                                                         std::unique_ptr<parser::Expression> left,
                                                                         std::unique_ptr<parser::Expression> right,
                                                                         const ZorvType& type);
  // `target = operand op 1`.
  std::unique_ptr<parser::AssignmentExpression> createSimpleAssignFromUpdateExpr(
      parser::BinaryExpression::Op op, std::unique_ptr<parser::Expression> target,
      std::unique_ptr<parser::Expression> operand, const ZorvType& type);
  // `target = target' op 1`, target' a deep copy of the target.
  std::unique_ptr<parser::AssignmentExpression> createSimpleAssignFromUpdateExpr(
      parser::BinaryExpression::Op op, std::unique_ptr<parser::Expression> target, const ZorvType& type);
  // Arithmetic operators record the type for both operands while operand types are
  // recorded (see recordOperandTypes).
  std::unique_ptr<parser::BinaryExpression> createBinaryExpression(parser::BinaryExpression::Op op,
                                                                   std::unique_ptr<parser::Expression> left,
                                                                   std::unique_ptr<parser::Expression> right,
                                                                   const ZorvType& type);
  std::unique_ptr<parser::LogicalExpression> createLogicalExpression(parser::LogicalExpression::Op op,
                                                                     std::unique_ptr<parser::Expression> left,
                                                                     std::unique_ptr<parser::Expression> right,
                                                                     const ZorvType& type);
  std::unique_ptr<parser::ConditionalExpression> createConditionalExpression(
      std::unique_ptr<parser::Expression> test, std::unique_ptr<parser::Expression> consequent,
      std::unique_ptr<parser::Expression> alternate, const ZorvType& type);
  std::unique_ptr<parser::UnaryExpression> createUnaryExpression(parser::UnaryExpression::Op op,
                                                                 std::unique_ptr<parser::Expression> operand);
  std::unique_ptr<parser::UpdateExpression> createUpdateExpression(parser::UpdateExpression::Op op,
                                                                   std::unique_ptr<parser::Expression> operand,
                                                                   bool prefix);
  std::unique_ptr<parser::CastExpression> createImplicitCastExpr(const ZorvType& type,
                                                                 std::unique_ptr<parser::Expression> expression);
  // At least one expression.
  std::unique_ptr<parser::SequenceExpression> createSequenceExpr(
      std::vector<std::unique_ptr<parser::Expression>> expressions);
  std::unique_ptr<parser::ObjectExpression> createEmptyObjectExpression(const ScopePtr& scope);
  std::unique_ptr<parser::Property> createProperty(std::unique_ptr<parser::Expression> key,
                                                   std::unique_ptr<parser::Expression> value);
  std::unique_ptr<parser::ArrayExpression> createArrayExpr(std::vector<std::unique_ptr<parser::Expression>> elements,
                                                           const ZorvType& type, const ScopePtr& scope);
  // Written out unchanged by the code generator.
  std::unique_ptr<parser::RawExpression> createRawExpr(const std::string& text, const ScopePtr& scope);

  // ---- Literals ----
  // A negative value is unary minus around its magnitude; NONE gives int.
  std::unique_ptr<parser::Expression> createNumericLiteral(int64_t value, const ScopePtr& scope, const ZorvType& type);
  // The same in the scope a node links to, which need not be locked.
  std::unique_ptr<parser::Expression> createNumericLiteral(int64_t value, symbol_table::Scope* scope,
                                                           const ZorvType& type);
  std::unique_ptr<parser::StringLiteral> createStringLiteral(const std::string& value, const ScopePtr& scope);
  std::unique_ptr<parser::StringLiteral> createEmptyString(const ScopePtr& scope);
  // The same in the scope a node links to, which need not be locked.
  std::unique_ptr<parser::StringLiteral> createEmptyString(symbol_table::Scope* scope);
  std::unique_ptr<parser::CharLiteral> createCharLiteral(char character, const ScopePtr& scope);
  std::unique_ptr<parser::BooleanLiteral> createBoolLiteral(bool value, const ScopePtr& scope);
  std::unique_ptr<parser::NullLiteral> createNullLiteral(const ScopePtr& scope);
  std::unique_ptr<parser::UndefinedLiteral> createUndefinedLiteral(const ScopePtr& scope);
  // New value and raw text; scope and type stay.
  static void assignNewStringValue(parser::StringLiteral* literal, const std::string& value);
  // Appends to the value of a literal whose raw text is quoteString of its value, and
  // keeps it so by quoting only the appended text: a literal grown piece by piece costs
  // its length once.
  static void appendStringValue(parser::StringLiteral* literal, const std::string& more);
  // The single-quoted JavaScript text of a string value.
  static std::string quoteString(const std::string& value);

  // ---- Symbol references, member access and calls (a NONE type is worked out) ----
  using SyntaxTreeDelegate::createCallExpression;
  using SyntaxTreeDelegate::createGenericInstantiation;
  using SyntaxTreeDelegate::createMemberExpression;
  using SyntaxTreeDelegate::createNewExpression;

  // The symbol by its qualified path (M.C.x); one identifier for a static member
  // that is compiled as a global object.
  std::unique_ptr<parser::Expression> createMemberExpression(const SymbolPtr& symbol, const ScopePtr& scope);
  // object.member, typed with the object's generic arguments put in.
  std::unique_ptr<parser::MemberExpression> createMemberExpression(std::unique_ptr<parser::Expression> object,
                                                                   const SymbolPtr& memberSymbol, const ZorvType& type);
  std::unique_ptr<parser::MemberExpression> createMemberExpression(std::unique_ptr<parser::Expression> object,
                                                                   const std::string& name, const ZorvType& type);
  std::unique_ptr<parser::MemberExpression> createSubscriptExpression(std::unique_ptr<parser::Expression> object,
                                                                      std::unique_ptr<parser::Expression> index,
                                                                      const ZorvType& type);
  std::unique_ptr<parser::ThisExpression> createThisExpr(const SymbolPtr& structSymbol, const ScopePtr& scope);
  // The same given the struct's type (TypeCreator::createFromSymbol of the symbol),
  // for a caller that makes many such expressions and the type once.
  std::unique_ptr<parser::ThisExpression> createThisExpr(const SymbolPtr& structSymbol, const ZorvType& structType,
                                                         const ScopePtr& scope);
  std::unique_ptr<parser::ThisExpression> createExternalThisExpr(const ScopePtr& scope);
  // this.field inside the field's class.
  std::unique_ptr<parser::MemberExpression> createRefToField(const SymbolPtr& fieldSymbol, const ScopePtr& scope);
  // this.field of the class's first non-static field; std::out_of_range when it has none.
  std::unique_ptr<parser::MemberExpression> createRefToSingleField(
      const std::shared_ptr<symbol_table::Class>& classSymbol, const ScopePtr& scope);
  std::unique_ptr<parser::Identifier> createRefToStaticField(const SymbolPtr& symbol, const ScopePtr& scope);
  // The struct's path, instantiated with "<FAKE>" type nodes when it has generic arguments.
  std::unique_ptr<parser::Expression> createStructRefExpr(const ZorvType& type, const ScopePtr& scope);
  std::unique_ptr<parser::GenericInstantiation> createGenericInstantiation(
      std::unique_ptr<parser::Expression> expression, std::vector<std::unique_ptr<parser::Type>> typeArguments,
      const ZorvType& type);
  // NONE: the callee's return type (its type when it is not callable).
  std::unique_ptr<parser::CallExpression> createCallExpression(
      std::unique_ptr<parser::Expression> callee, std::vector<std::unique_ptr<parser::Expression>> arguments,
      const ZorvType& type);
  // callee<target>(argument), the callee a name of the given type that refers to no
  // symbol: the name, its instantiation with one "<FAKE>" type node of the target, and
  // the call, each in the argument's scope and marked as compiler-made. The name and
  // the instantiation are typed as the callee, the call as the target (NONE: the
  // callee's return type).
  std::unique_ptr<parser::CallExpression> createInstantiatedCall(const common::Name& callee, const ZorvType& calleeType,
                                                                 const ZorvType& target,
                                                                 std::unique_ptr<parser::Expression> argument);
  // Without a live scope the first argument's scope; std::out_of_range when there is none.
  std::unique_ptr<parser::CallExpression> createCallExpressionOfSym(
      const SymbolPtr& symbol, std::vector<std::unique_ptr<parser::Expression>> arguments, const ScopePtr& scope,
      const ZorvType& type);
  std::unique_ptr<parser::CallExpression> createCallExpressionOfMemberSymViaThis(
      const SymbolPtr& memberSymbol, std::vector<std::unique_ptr<parser::Expression>> arguments, const ScopePtr& scope,
      const ZorvType& type);
  std::unique_ptr<parser::CallExpression> createMethodCall(std::unique_ptr<parser::Expression> object,
                                                           const SymbolPtr& methodSymbol,
                                                           std::vector<std::unique_ptr<parser::Expression>> arguments);
  // new C(arguments), typed as the class; the callee refers to the constructor.
  std::unique_ptr<parser::NewExpression> createNewExpr(const SymbolPtr& constructorSymbol,
                                                       std::vector<std::unique_ptr<parser::Expression>> arguments,
                                                       const ScopePtr& scope);
  std::unique_ptr<parser::NewExpression> createNewExpr(std::unique_ptr<parser::Expression> callee,
                                                       std::vector<std::unique_ptr<parser::Expression>> arguments,
                                                       const ZorvType& type);
  // new C(arguments) with the types of the callee and of the expression given by a
  // caller that already holds them; the callee refers to the constructor.
  std::unique_ptr<parser::NewExpression> createNewExpr(const SymbolPtr& constructorSymbol, const ZorvType& calleeType,
                                                       const ZorvType& type,
                                                       std::vector<std::unique_ptr<parser::Expression>> arguments,
                                                       const ScopePtr& scope);
  // The same with the callee's name, the last part of the constructor's qualified
  // name, interned by a caller that makes many of them.
  std::unique_ptr<parser::NewExpression> createNewExpr(const SymbolPtr& constructorSymbol,
                                                       const common::Name& calleeName, const ZorvType& calleeType,
                                                       const ZorvType& type,
                                                       std::vector<std::unique_ptr<parser::Expression>> arguments,
                                                       const ScopePtr& scope);
  // The last part of a qualified name, the name of a callee made for its symbol.
  static common::Name calleeNameOf(const symbol_table::Symbol& symbol);
  // throw new E(message), all in the message's scope.
  std::unique_ptr<parser::ThrowStatement> createThrowZorvExcStmt(const SymbolPtr& constructorSymbol,
                                                                 std::unique_ptr<parser::Expression> message);

 private:
  // The scope argument when set and live, else the fallback node's scope.
  static symbol_table::Scope* liveOr(const ScopePtr& scope, const parser::Node* fallback);
  // The makers behind the public ones, given the scope the new nodes link to.
  std::unique_ptr<parser::Identifier> makeIdentifier(const common::Name& name, bool isReference,
                                                     symbol_table::Scope* scope, const ZorvType& type,
                                                     const SymbolPtr& symbol);
  // The same given the type for new nodes: the makers of several nodes of one type
  // look its shared value up once.
  std::unique_ptr<parser::Identifier> makeIdentifier(const common::Name& name, bool isReference,
                                                     symbol_table::Scope* scope,
                                                     const global_annotation::TypeForNewNodes& type);
  std::unique_ptr<parser::Type> makeFakeTypeAnnotation(const global_annotation::TypeForNewNodes& type,
                                                       symbol_table::Scope* scope);
  std::pair<std::unique_ptr<parser::VariableStatement>, SymbolPtr> makeVarStmtAndSym(
      std::unique_ptr<parser::Expression> init, const global_annotation::TypeForNewNodes& type,
      symbol_table::Scope* scope, bool withTypeNode = true);

  GlobalSymbolFinder* finder;
  const NodeModifiersManager& modifiers;
  const ITypeUtils& typeUtils;
  const AstTransformUtils& transformUtils;
  std::unique_ptr<FakeIdGen> fakeIdGen;
  // The name of every "<FAKE>" type node, interned once.
  common::Name fakeTypeName;
  bool recordingOperandTypes = true;
};

}  // namespace zorv::compiler
