#pragma once

// The type checker's implementation class, internal to compiler/typecheck/ and
// its tests. One class holds every typing rule; the rules are spread over
// source files by topic:
//   TypeChecker.cpp       the frame: create, the ITypeChecker queries, recording,
//                         Program and the seven type-annotation kinds
//   TcUnits.cpp           check: the programs and runs of statements as units on
//                         the threads, what they read of one another typed ahead
//   TcMemberAccess.cpp    member access in type annotations, member-not-found
//   TcDeclarationChecks.cpp  nesting, bases, return-type stack, current class,
//                         variadic parameters, case mismatch, refused declarations
//   TcIdentifiers.cpp     identifiers, literals, unary operators, variable and
//                         external declarations, imports, exports, conversion
//                         rules, generic instantiations, casts
//   TcStatements.cpp      statements, generic parameters, enumerations, classes,
//                         interfaces, constructors, functions, modules, modifier
//                         wrappers, this, super, array and object literals,
//                         function expressions, groups, sequences, loops
//   TcOperators.cpp       binary, assignment, update, logical and conditional
//                         operators, member expressions and member lookup
//   TcCalls.cpp           calls, new, overload choice, argument checks

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Guard.h"
#include "common/Maybe.h"
#include "common/Name.h"
#include "common/PointerSet.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "compiler/typecheck/ScopeLookupMemo.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {
class Node;
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Scope;
class Struct;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class CastChecker;
class GlobalSymbolFinder;
class IEnumUtils;
class IOverloadChooser;
class ITypeUtils;
class NodeModifiersManager;
class WrapperManager;
class TcUtils;
class FuncMaybeSendToExternalGetter;
class IForInEachTypeValidator;
class TypeAnnotationChecker;
class ErrorMarker;
class IGenericArgsInferencer;
template <class V>
class TypeMap;
struct TypeCheckerTestPeer;

// The after-visit policy of the type checker's visitor: the result of a visit of
// a recorded kind (every expression, type-annotation and parameter kind, and
// GenericParameter, Property, Enumerator, VariableDeclaration,
// ForHeaderStatement, ReturnStatement) becomes the node's type unless it is NONE
// or the node already holds a type other than NONE.
struct TypeCheckerOnAfterVisitObj {
  template <class N>
  void onAfterVisit(N* node, const ZorvType& result) const;
};

using TypeCheckerVisitor = parser::VisitorWithResult<ZorvType, TypeCheckerOnAfterVisitObj>;

// The result of a member lookup of a member expression; the same pair as the
// lookup of a membered type annotation gives.
using MemberLookupResult = MemberAccessResult;

// The types of a call's or new expression's arguments, in slot order (an empty
// slot is NONE), and whether none of them is ERROR.
struct ArgumentTypes {
  std::vector<ZorvType> types;
  bool allValid = true;
};

// The type that statements and declarations return when they give no type.
extern const ZorvType NONE_RESULT;

class TypeCheckerImpl final : public ITypeChecker, public TypeCheckerVisitor {
 public:
  TypeCheckerImpl(ErrorLog& errorLog, const CompilationServices& services);
  TypeCheckerImpl(const TypeCheckerImpl&) = delete;
  TypeCheckerImpl& operator=(const TypeCheckerImpl&) = delete;
  ~TypeCheckerImpl() override;

  // Makes the owned components, in their fixed order.
  void createComponents();

  void check(const std::vector<std::unique_ptr<parser::Program>>& programs) override;
  void check(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks) override;
  void check(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks,
             size_t threads) override;
  ZorvType typeOfNode(std::unique_ptr<parser::Type>& node) override;
  ZorvType typeOfIdentifier(std::unique_ptr<parser::Identifier>& node) override;
  ZorvType typeOfExpression(std::unique_ptr<parser::Expression>& node) override;
  MemberAccessResult typeOfMemberAccess(const std::string& memberName, parser::MemberedType* node,
                                        const ZorvType& objectType) override;

  // The typing rule of every node kind, in the visitor's order.
#define ZORV_TC_DECLARE_VISIT_RES(K, ...) ZorvType visitRes(parser::K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_TC_DECLARE_VISIT_RES)
#undef ZORV_TC_DECLARE_VISIT_RES

  // The seven type-annotation kinds: once the first pass has recorded their
  // types, a visit reads the record and skips the after-visit policy, which
  // would store the same type again.
  using TypeCheckerVisitor::visit;
  void visit(parser::IdentifierType* node) override;
  void visit(parser::MemberedType* node) override;
  void visit(parser::NullableType* node) override;
  void visit(parser::ExistentType* node) override;
  void visit(parser::ArrayType* node) override;
  void visit(parser::CallbackType* node) override;
  void visit(parser::GenericInstantiationType* node) override;

 private:
  friend struct TypeCheckerTestPeer;
  friend struct TcOperatorsTestPeer;

  // Puts the saved current class back when it goes out of scope, unless disarmed.
  class CurrentStructRestorer {
   public:
    explicit CurrentStructRestorer(TypeCheckerImpl& checker);
    CurrentStructRestorer(const CurrentStructRestorer&) = delete;
    CurrentStructRestorer& operator=(const CurrentStructRestorer&) = delete;
    CurrentStructRestorer(CurrentStructRestorer&& other) noexcept;
    CurrentStructRestorer& operator=(CurrentStructRestorer&&) = delete;
    ~CurrentStructRestorer();
    void disarm() { checker = nullptr; }

   private:
    TypeCheckerImpl* checker;
    ZorvType savedType;
    std::shared_ptr<symbol_table::Struct> savedStruct;
  };

  // ---- Declaration checks and context (TcDeclarationChecks.cpp) ----

  // False after NestedClass when the declaration stands directly in a class or
  // interface; its whole subtree is then marked ERROR.
  bool checkNestedStructure(parser::Structure* declaration);
  // NotInheritable for every base type that is not a class or interface.
  void checkBaseTypes(parser::Structure* declaration);
  // Pushes the expected return type; the guard pops it.
  common::Guard pushReturnType(ZorvType type);
  // Sets inConstructor and pushes void; the guard undoes both.
  common::Guard pushConstructorReturnType();
  // Makes the given class current; the restorer puts the previous one back.
  CurrentStructRestorer setCurrentStruct(ZorvType type, std::shared_ptr<symbol_table::Struct> symbol);
  // One SeveralVariadicParameters at the declaration when it has a second variadic parameter.
  void checkVariadicParameters(parser::ConstructorDeclaration* declaration);
  void checkVariadicParameters(parser::FunctionDeclaration* declaration);
  void checkVariadicParameters(parser::FunctionExpression* declaration);
  // The report of the scans above.
  static ZorvType checkVariadicParameters(ErrorLog& log, const parser::SourceLocation& location,
                                          const std::string& signature);
  // SwitchCaseTypeMismatch at the case test and the switch discriminant.
  void raiseCaseTypeMismatch(parser::SwitchCase* switchCase);
  // ERROR on the declaration and its type annotation; returns ERROR.
  ZorvType markDeclarationAsError(parser::VariableDeclaration* declaration);

  // ---- Declarations other programs read (TcDeclarationRules.cpp) ----

  // What typeSharedDeclarations finds for the units to run at once.
  struct SharedDeclarations {
    bool user = false;  // the bodies walked are those of user programs
    // The external declarators of bodies other than class bodies, and the enumerators
    // of the library's enumerations: a read from another program records their type.
    std::vector<parser::Node*> declarators;
    // The enumerations of user programs outside function bodies: the walk of their
    // program records their enumerators' types.
    std::vector<parser::EnumDeclaration*> enumerations;
    // The classes and interfaces whose members were typed, in the order met: their
    // ancestors are listed afterwards, in program order.
    std::vector<const symbol_table::Struct*> structures;
    // The walk of some user program marks a nested class ERROR, which another program
    // may read before: the units run in program order then.
    bool inOrder = false;
  };
  // Records, ahead of the walk, what the walk of one program reads of the
  // declarations of another and would otherwise record on first use: the types of
  // the functions, constructors and conversion rules of the body, its modules and
  // its classes and interfaces (with their parameters' types), and the fields of a
  // class body (classBody) that have a written type. The rule of each declaration
  // records the same type when the walk reaches it, from the written types validated
  // before; computed first, they are only read while the programs are walked. Only
  // nodes of the body's own statements are recorded, so the programs, and the runs of
  // statements of a program, may be typed on several threads at once.
  static void typeSharedDeclarations(std::span<const std::unique_ptr<parser::Statement>> body, bool classBody,
                                     SharedDeclarations& found);
  template <class D>
  static void typeSharedMembers(D* node, SharedDeclarations& found);

  // When not 0, every user program that may be cut is cut into runs of about this many
  // lines, whatever the threads: for tests.
  size_t linesPerRun = 0;
  // The top-level variables of programs cut into runs are typed before the runs walk
  // on several threads, as reads from other runs would type them. A unit lists the
  // top-level variables its identifiers read (those declared in topVariableScopes):
  // after the walk, those none read lose the record, which only a read makes.
  const std::vector<const symbol_table::Scope*>* topVariableScopes = nullptr;
  std::vector<parser::Node*>* topVariableReads = nullptr;
  void noteTopVariableRead(const symbol_table::Symbol& symbol);

  // ---- Enumerations (TcStatements.cpp) ----

  // The rule of an enumeration: types its name and underlying type and validates it.
  void validateEnumeration(parser::EnumDeclaration* node);
  // Whether validateEnumeration would report nothing and type every enumerator as its
  // enumeration; the validation is not recorded.
  bool enumerationIsFaultless(parser::EnumDeclaration* node);
  // The enumerations validated before the units ran, which their walk skips; null
  // when there are none.
  const common::PointerSet<parser::EnumDeclaration>* validatedEnumerations = nullptr;

  // ---- Function contexts and constructors (TcDeclarationRules.cpp) ----

  // Sets inMethod, inNestedFunction and inClassBody for the body of a function
  // declaration, or of a function expression; the guard restores all three.
  common::Guard enterFunctionDeclarationContext();
  common::Guard enterFunctionExpressionContext();
  // The rule shared by class and interface declarations.
  template <class D>
  ZorvType visitStructureDeclaration(D* node);
  // Puts a call super() without location in front of the constructor's body.
  void insertImplicitSuperCall(parser::ConstructorDeclaration* constructor);

  // ---- Switch cases (TcStatements.cpp) ----

  // Whether the case test's type T is accepted by the switch type D (not external).
  bool isCaseTypeAccepted(const ZorvType& caseType, const ZorvType& switchType) const;

  // ---- Member access (TcMemberAccess.cpp; shared with TcOperators.cpp) ----

  // JavaScriptMethodUnavailable for the six JavaScript object methods, else
  // MemberNotFound; returns ERROR.
  ZorvType raiseMemberNotFound(const parser::SourceLocation& location, const std::string& memberName,
                               const std::string& ownerName);
  // What the search of a named member in its object's type found. `settled`
  // holds the result of a search that ended without a member to use (an object
  // whose members are all external, an error); otherwise `member` is the member
  // found, or null.
  struct NamedMemberSearch {
    std::shared_ptr<symbol_table::Symbol> member;
    ZorvType objectType;  // the first alternative of a multi-choice, then the base of an optional
    // The name of the module, class, interface or enumeration searched; it lives
    // in the symbol table.
    const std::string* ownerFqn = nullptr;
    // What a "not found" report names as the container: the searched symbol, else the type.
    std::string ownerName() const {
      return ownerFqn != nullptr && !ownerFqn->empty() ? *ownerFqn : objectType.toString();
    }
    bool externalFallback = false;  // a member not found may be taken as external
    Maybe<ZorvType> settled;
  };
  // Searches the member through the object's type, or through the module, class,
  // interface or enumeration that the object node names (`namedObject`, with its
  // declaration kind `declKind`). `access` is the member expression, null for a
  // type annotation: a called toString is provided by a generic parameter with a
  // keyword constraint.
  NamedMemberSearch searchNamedMember(const common::Name& memberName, const ZorvType& objectType, uint32_t declKind,
                                      const std::shared_ptr<symbol_table::Symbol>& namedObject,
                                      const parser::Node* object, parser::MemberExpression* access);
  // The result when the search found no member: external for an object that may
  // stand for an external value (its recorded type becomes external), else the
  // not-found report at the location.
  MemberAccessResult missingMember(const NamedMemberSearch& search, parser::Node* object,
                                   const parser::SourceLocation& location, const std::string& memberName);
  // The type with the generic arguments of the object type (and its ancestors)
  // put in for the parameters they bind.
  ZorvType substituteObjectGenericArgs(const ZorvType& type, const ZorvType& objectType) const;
  // The type with the map's entries put in for the parameters they bind; the type
  // itself without a map. The members and overloads of a program's generic instances
  // are substituted by the same few maps at every use: each answer is kept, by the
  // map and the type's node, for the checker's lifetime.
  using ArgsMapPtr = std::shared_ptr<const TypeMap<GenericArgType>>;
  ZorvType substituteByMap(const ZorvType& type, const ArgsMapPtr& map) const;
  // A kept answer's key: the map's address and the address of a part of the type's
  // node, which copies of the type share and no other live node has.
  struct SubstitutionKey {
    const void* map;
    const void* node;
    bool operator==(const SubstitutionKey& other) const { return map == other.map && node == other.node; }
  };
  struct SubstitutionKeyHash {
    size_t operator()(const SubstitutionKey& key) const noexcept;
  };
  // The map and the type are held so that their addresses stay theirs.
  struct Substitution {
    ArgsMapPtr map;
    ZorvType type;
    ZorvType result;
  };
  mutable std::unordered_map<SubstitutionKey, Substitution, SubstitutionKeyHash> substitutions;

  // ---- Member expressions (TcOperators.cpp) ----

  // Looks the named member of a member expression up in its object's type.
  MemberLookupResult checkMemberExpression(const common::Name& memberName, parser::MemberExpression* node,
                                           const ZorvType& objectType);

  // ---- Operator rules over typed operands (TcOperators.cpp) ----

  // Each runs once its visit has typed the operands, with their types as visited.
  ZorvType typeBinaryExpression(parser::BinaryExpression* node, const ZorvType& left, const ZorvType& right);
  ZorvType typeArithmetic(parser::BinaryExpression* node, const ZorvType& left, const ZorvType& right);
  ZorvType typeComparison(parser::BinaryExpression* node, const ZorvType& left, const ZorvType& right);
  // targetKind is what the target's typing left for the assignment.
  ZorvType typeAssignment(parser::AssignmentExpression* node, const ZorvType& target,
                          Maybe<ZorvType::OptionalKind> targetKind, const ZorvType& value);
  ZorvType typeAssignmentOperator(parser::AssignmentExpression* node, const ZorvType& target, const ZorvType& value);
  ZorvType typeUpdate(parser::UpdateExpression* node, const ZorvType& operand);
  ZorvType typeLogical(parser::LogicalExpression* node, const ZorvType& left, const ZorvType& right);
  ZorvType typeConditional(parser::ConditionalExpression* node, const ZorvType& consequent, const ZorvType& alternate);
  // '.' and '?.' on a typed object.
  ZorvType typeNamedAccess(parser::MemberExpression* node, const ZorvType& objectType);
  // '[]' on a typed object: checks the base, types the index, then the element.
  ZorvType typeIndexAccess(parser::MemberExpression* node, const ZorvType& objectType);
  ZorvType typeIndexElement(parser::MemberExpression* node, const ZorvType& objectType, const ZorvType& indexType);
  // The getter, setter or pair a property member refers to, and its type.
  MemberLookupResult resolvePropertyAccessor(parser::MemberExpression* node,
                                             const std::shared_ptr<symbol_table::Symbol>& member,
                                             const ZorvType& objectType);
  // 0 when the value is a whole-number literal in the target's range, 1 after
  // reporting one out of range, 2 when the range check does not apply.
  uint32_t assignedLiteralVerdict(const ZorvType& target, parser::Expression* value);
  // Marks the functions the value can yield as possibly handed to external code.
  void markFuncsMaybeSentToExternal(parser::Expression* value);
  // The written-type checks of a named member used as a value: false after
  // reporting a generic type without arguments, or a type where a value belongs.
  bool checkMemberGenericUse(parser::MemberExpression* node, ZorvType* type);
  bool checkMemberIsNotAType(parser::MemberExpression* node, const ZorvType& type);

  // ---- Calls (TcCalls.cpp) ----

  // Visits every argument through its slot.
  ArgumentTypes getArgumentTypes(std::vector<std::unique_ptr<parser::Expression>>& arguments);
  // Chooses and checks the constructor of the class type for a new expression or
  // a this(...) / super(...) call; the class type, or ERROR.
  template <class T>
  ZorvType checkConstructorCall(T* expression, const ZorvType& classType);
  // The type of the function an overload-set callee resolves to, or ERROR.
  ZorvType checkAsOverloadedCallById(parser::CallExpression* call, std::vector<ZorvType>* argumentTypes);
  // AmbiguousCall at the expression, then the candidates' declarations; returns ERROR.
  ZorvType raiseAmbiguousCallError(parser::Expression* expression,
                                   const std::vector<std::shared_ptr<symbol_table::Symbol>>& candidates);
  // A this(...) / super(...) call whose callee type is neither ERROR nor
  // external: puts the class's arguments into a generic callee type, then
  // chooses the constructor; the class type, or ERROR.
  ZorvType checkThisOrSuperCall(parser::CallExpression* call, ZorvType calleeType);
  // Whether the elements of the array type can be sorted without a comparator.
  bool isSortable(const ZorvType& arrayType) const;

  // ---- Array literals (TcContextExpressions.cpp) ----

  // The type of an array literal whose elements meet in `common`; `toExternal`
  // when every element also converts to external.
  ZorvType arrayLiteralType(const ZorvType& common, bool toExternal);
  // Array literal types by their elements' common type. Building one copies a
  // multi-choice of several alternatives, and most literals of a program repeat
  // a few element types. Bounded, searched in order.
  struct ArrayLiteralTypeEntry {
    ZorvType common;
    bool toExternal = false;
    ZorvType array;
  };
  std::vector<ArrayLiteralTypeEntry> arrayLiteralTypes;
  size_t nextArrayLiteralSlot = 0;

  // ---- Fields, in this order ----
  ErrorLog& errorLog;
  const CompilationServices& services;
  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& nodeModifiersManager;
  const ITypeUtils& typeUtils;
  // The compilation's services, never null.
  IEnumUtils* const enumUtils;
  const CastChecker* const castChecker;
  std::unique_ptr<FuncMaybeSendToExternalGetter> funcMaybeSendToExternalGetter;
  const IOverloadChooser* const overloadChooser;
  std::unique_ptr<TcUtils> tcUtils;
  std::unique_ptr<IForInEachTypeValidator> forInEachTypeValidator;
  std::unique_ptr<TypeAnnotationChecker> typeAnnotationChecker;
  std::unique_ptr<ErrorMarker> errorMarker;
  std::unique_ptr<IGenericArgsInferencer> genericArgsInferencer;
  parser::SyntaxTreeDelegate syntaxTreeDelegate;
  std::shared_ptr<symbol_table::Symbol> iComparableSymbol;
  std::vector<ZorvType> returnTypes;
  bool inConstructor = false;
  bool inClassBody = false;
  bool inMethod = false;
  bool inNestedFunction = false;
  bool checkingTypeAnnotations = false;
  ZorvType currentStructType;
  std::shared_ptr<symbol_table::Struct> currentStruct;
  // What identifiers' names denote from their scopes, forgotten at each program.
  ScopeLookupMemo scopeLookups;
  // The type of this in a generic class (its own parameters as arguments) and the
  // class: made once per class rather than at every use.
  std::shared_ptr<symbol_table::Struct> genericThisOwner;
  ZorvType genericThisType;
  ZorvType switchDiscriminantType;
  Maybe<ZorvType::OptionalKind> pendingCallOptionalKind;
  Maybe<ZorvType::OptionalKind> pendingAssignOptionalKind;
};

}  // namespace zorv::compiler

extern template class zorv::parser::VisitorWithResult<zorv::compiler::ZorvType,
                                                      zorv::compiler::TypeCheckerOnAfterVisitObj>;
