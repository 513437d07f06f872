// The operator and member-access rules of the type checker, run on parsed
// expressions with operand types chosen by each row: the types come from the
// written declarations of the snippet, which the checker's first pass records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "support/Services.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

// Reaches the rules over typed operands and the pending markers.
struct TcOperatorsTestPeer {
  TypeCheckerImpl& checker;

  ZorvType binary(parser::BinaryExpression* node, const ZorvType& l, const ZorvType& r) {
    return checker.typeBinaryExpression(node, l, r);
  }
  ZorvType assign(parser::AssignmentExpression* node, const ZorvType& l, Maybe<ZorvType::OptionalKind> kind,
                  const ZorvType& r) {
    return checker.typeAssignment(node, l, kind, r);
  }
  ZorvType update(parser::UpdateExpression* node, const ZorvType& t) { return checker.typeUpdate(node, t); }
  ZorvType logical(parser::LogicalExpression* node, const ZorvType& l, const ZorvType& r) {
    return checker.typeLogical(node, l, r);
  }
  ZorvType conditional(parser::ConditionalExpression* node, const ZorvType& c, const ZorvType& d) {
    return checker.typeConditional(node, c, d);
  }
  ZorvType named(parser::MemberExpression* node, const ZorvType& object) {
    return checker.typeNamedAccess(node, object);
  }
  ZorvType element(parser::MemberExpression* node, const ZorvType& object, const ZorvType& index) {
    return checker.typeIndexElement(node, object, index);
  }
  ZorvType index(parser::MemberExpression* node, const ZorvType& object) {
    return checker.typeIndexAccess(node, object);
  }
  MemberLookupResult lookup(parser::MemberExpression* node, const ZorvType& object) {
    const auto* id = static_cast<parser::Identifier*>(node->property.get());
    return checker.checkMemberExpression(id->name, node, object);
  }
  Maybe<ZorvType::OptionalKind>& pendingAssign() { return checker.pendingAssignOptionalKind; }
  void visit(parser::Node* node) { checker.visitNode(node); }
  Maybe<ZorvType::OptionalKind>& pendingCall() { return checker.pendingCallOptionalKind; }
};

namespace {

using OK = ZorvType::OptionalKind;

ZorvType multi(std::initializer_list<ZorvType> alternatives) {
  ZorvType::MultiChoiceSet set;
  for (const ZorvType& t : alternatives) set.insert_back(t);
  return TypeCreator::createMultiChoice(std::move(set));
}

// The type of an unsuffixed small whole-number literal.
ZorvType smallLiteral() {
  return multi({Types::INT(), Types::UNSIGNED_INT(), Types::DOUBLE(), Types::LONG(), Types::UNSIGNED_LONG(),
                Types::BYTE(), Types::SIGNED_BYTE(), Types::SHORT(), Types::UNSIGNED_SHORT()});
}

// Declarations whose written types the rows use, by variable name.
const char* const DECLARATIONS = R"(import System;
class A { public int v; public void m() { } public void m(int x) { } public static int st; }
class P {
  public property int both() { return 1; }
  public property void both(int x) { }
  public property int onlyGet() { return 1; }
  public property void onlySet(int x) { }
}
enum E { X, Y }
enum F { Z }
byte b; signed byte sb; short sh; unsigned short us; int i; int j; unsigned int u; long l; char c;
double d; string s; string t; bool f; bool g; A a; A? ao; A+ ae; int[] ia; int[]? ian;
E e; E e2; F ff; System.Integer32 wi; System.Boolean wb; System.Dictionary<int> dict; System.Dictionary<int>? dictn;
System.Array<int> sa; int? ni; P p; int() cb; int(int) cb1; E? eo;
external x, y, o, m, ef;
)";

class OperatorRules {
 public:
  // The snippet is the declarations above followed by the rows' text.
  explicit OperatorRules(const std::string& rows)
      : front({{"main", std::string(DECLARATIONS) + rows}}),
        services(testing::makeServices(front)),
        wrappers(services->wrappers()),
        modifiers(services->modifiers()),
        typeUtils(services->typeUtils()),
        casts(services->castChecker()),
        checker(front.compiler().getErrorLog(), *services),
        peer{checker} {
    checker.createComponents();
    checker.check(front.compiler().getPrograms());
    // The rows' own diagnostics are those of the rules under test, not of this walk:
    // only the declarations must check silently.
    EXPECT_EQ(declarationDiagnostics(), std::vector<std::string>{}) << "the declarations are faulty";
    front.compiler().clearErrorLog();
  }

  // The diagnostics of the walk located on the lines of DECLARATIONS.
  std::vector<std::string> declarationDiagnostics() {
    const auto lines = static_cast<long>(std::count(DECLARATIONS, DECLARATIONS + std::strlen(DECLARATIONS), '\n'));
    std::vector<std::string> result;
    for (const std::string& diagnostic : front.diagnostics()) {
      const size_t at = diagnostic.rfind(" @ main ");
      if (at == std::string::npos || std::stol(diagnostic.substr(at + 8)) <= lines) result.push_back(diagnostic);
    }
    return result;
  }

  // The written type of a declared variable.
  ZorvType type(const std::string& name) {
    if (name == "x" || name == "y" || name == "o" || name == "m") return Types::EXTERNAL();
    // A function returning external, which no written type gives.
    if (name == "ef") return TypeCreator::createFunctionTypeParamsByValue(Types::EXTERNAL(), {}, {}, -1);
    for (parser::Node* node : testing::allNodes(front.program("main"))) {
      if (parser::isa<parser::FormalParameter>(node)) {
        auto* parameter = static_cast<parser::FormalParameter*>(node);
        if (parameter->id && parameter->id->name == name) return global_annotation::getZorvType(parameter->type.get());
      }
      if (!parser::isa<parser::VariableDeclaration>(node)) continue;
      auto* declaration = static_cast<parser::VariableDeclaration*>(node);
      for (const auto& declarator : declaration->declarators) {
        if (declarator->id && declarator->id->name == name)
          return global_annotation::getZorvType(declaration->type.get());
      }
    }
    throw std::out_of_range("no variable " + name);
  }

  // The symbol of a class declared in the snippet.
  std::shared_ptr<symbol_table::Symbol> classSymbol(const std::string& name) {
    for (parser::Node* node : testing::allNodes(front.program("main"))) {
      if (!parser::isa<parser::ClassDeclaration>(node)) continue;
      auto* declaration = static_cast<parser::ClassDeclaration*>(node);
      if (declaration->id && declaration->id->name == name) return declaration->symbol;
    }
    throw std::out_of_range("no class " + name);
  }

  // The nodes of one kind after the declarations, in walk order.
  template <class T>
  std::vector<T*> rows() {
    std::vector<T*> found;
    bool pastDeclarations = false;
    for (parser::Node* node : testing::allNodes(front.program("main"))) {
      if (parser::isa<parser::ExpressionStatement>(node)) pastDeclarations = true;
      if (pastDeclarations && isa<T>(node)) found.push_back(static_cast<T*>(node));
    }
    return found;
  }

  std::vector<std::string> diagnostics() {
    std::vector<std::string> lines = front.diagnostics();
    front.compiler().clearErrorLog();
    return lines;
  }

  testing::FrontEnd front;
  std::unique_ptr<CompilationServices> services;
  WrapperManager& wrappers;
  NodeModifiersManager& modifiers;
  ITypeUtils& typeUtils;
  CastChecker& casts;
  TypeCheckerImpl checker;
  TcOperatorsTestPeer peer;
};

// Row text on one line each; the rows start on the line after the declarations.
const int FIRST_ROW_LINE =
    static_cast<int>(std::count(DECLARATIONS, DECLARATIONS + std::strlen(DECLARATIONS), '\n')) + 1;

std::string at(int row, int column) {
  return " @ main " + std::to_string(FIRST_ROW_LINE + row) + ":" + std::to_string(column);
}

struct BinaryRow {
  const char* text;
  const char* left;  // a variable name, or "1" for a small literal
  const char* right;
  ZorvType expected;
  std::vector<ZorvType> recorded;  // empty: no coercion record
  const char* diagnostic;          // "" for none; the location is appended
  int column;
};

ZorvType operandType(OperatorRules& rules, const std::string& name) {
  if (name == "1") return smallLiteral();
  return rules.type(name);
}

void runBinaryRows(const std::vector<BinaryRow>& rows) {
  std::string text;
  // In parentheses, so that "b + sb;" is not read as a declaration of an existent type.
  for (const BinaryRow& row : rows) text += "(" + std::string(row.text) + ");\n";
  OperatorRules rules(text);
  auto nodes = rules.rows<parser::BinaryExpression>();
  ASSERT_EQ(nodes.size(), rows.size());
  for (size_t n = 0; n < rows.size(); ++n) {
    const BinaryRow& row = rows[n];
    SCOPED_TRACE(row.text);
    ZorvType result = rules.peer.binary(nodes[n], operandType(rules, row.left), operandType(rules, row.right));
    EXPECT_EQ(result.toDebugString(), row.expected.toDebugString());
    const annotation::TypePair* recorded = annotation::getLeftRightTypes(nodes[n]);
    if (row.recorded.empty()) {
      EXPECT_EQ(recorded, nullptr);
    } else {
      ASSERT_NE(recorded, nullptr);
      EXPECT_EQ(recorded->first.toDebugString(), row.recorded[0].toDebugString());
      EXPECT_EQ(recorded->second.toDebugString(), row.recorded[1].toDebugString());
    }
    std::vector<std::string> expected;
    if (*row.diagnostic != '\0') expected.push_back(row.diagnostic + at(static_cast<int>(n), row.column + 1));
    EXPECT_EQ(rules.diagnostics(), expected);
  }
}

TEST(BinaryOperators, Arithmetic) {
  const ZorvType ERR = Types::ERROR();
  // Double first, then the left literal's alternatives in their order.
  const ZorvType litQuotient =
      multi({Types::DOUBLE(), Types::INT(), Types::UNSIGNED_INT(), Types::LONG(), Types::UNSIGNED_LONG(), Types::BYTE(),
             Types::SIGNED_BYTE(), Types::SHORT(), Types::UNSIGNED_SHORT()});
  runBinaryRows({
      {"b + sb", "b", "sb", Types::INT(), {Types::BYTE(), Types::SIGNED_BYTE()}, "", 0},
      {"us - sh", "us", "sh", Types::INT(), {Types::UNSIGNED_SHORT(), Types::SHORT()}, "", 0},
      {"b + 1", "b", "1", Types::BYTE(), {Types::BYTE(), Types::INT()}, "", 0},
      {"1 + b", "1", "b", Types::BYTE(), {Types::INT(), Types::BYTE()}, "", 0},
      {"b + i", "b", "i", Types::INT(), {Types::BYTE(), Types::INT()}, "", 0},
      {"u + 1", "u", "1", Types::UNSIGNED_INT(), {Types::UNSIGNED_INT(), Types::INT()}, "", 0},
      {"u + i", "u", "i", Types::LONG(), {Types::UNSIGNED_INT(), Types::INT()}, "", 0},
      {"c + i", "c", "i", Types::CHAR(), {Types::CHAR(), Types::INT()}, "", 0},
      {"c - i", "c", "i", Types::CHAR(), {Types::CHAR(), Types::INT()}, "", 0},
      {"c * i", "c", "i", Types::CHAR(), {Types::CHAR(), Types::INT()}, "", 0},
      {"c / i", "c", "i", Types::CHAR(), {Types::CHAR(), Types::INT()}, "", 0},
      {"c % i", "c", "i", Types::CHAR(), {Types::CHAR(), Types::INT()}, "", 0},
      {"c + c", "c", "c", Types::CHAR(), {Types::CHAR(), Types::CHAR()}, "", 0},
      {"x + c", "x", "c", Types::CHAR(), {Types::EXTERNAL(), Types::CHAR()}, "", 0},
      {"x * i", "x", "i", Types::EXTERNAL(), {Types::EXTERNAL(), Types::EXTERNAL()}, "", 0},
      {"i / j",
       "i",
       "j",
       multi({Types::DOUBLE(), Types::INT()}),
       {multi({Types::DOUBLE(), Types::INT()}), multi({Types::DOUBLE(), Types::INT()})},
       "",
       0},
      {"d / 1", "d", "1", Types::DOUBLE(), {Types::DOUBLE(), Types::DOUBLE()}, "", 0},
      {"1 / 1", "1", "1", litQuotient, {litQuotient, litQuotient}, "", 0},
      {"1 + d", "1", "d", Types::DOUBLE(), {Types::DOUBLE(), Types::DOUBLE()}, "", 0},
      {"i + l", "i", "l", Types::LONG(), {Types::LONG(), Types::LONG()}, "", 0},
      {"wi + i", "wi", "i", Types::INT(), {Types::INT(), Types::INT()}, "", 0},
      {"s + t", "s", "t", Types::STRING(), {Types::STRING(), Types::STRING()}, "", 0},
      // Operands of one type: numbers keep it (a quotient offers double first), strings
      // only join, and neither bool, char nor external takes the numbers' way.
      {"b * b", "b", "b", Types::BYTE(), {Types::BYTE(), Types::BYTE()}, "", 0},
      {"l % l", "l", "l", Types::LONG(), {Types::LONG(), Types::LONG()}, "", 0},
      {"u / u",
       "u",
       "u",
       multi({Types::DOUBLE(), Types::UNSIGNED_INT()}),
       {multi({Types::DOUBLE(), Types::UNSIGNED_INT()}), multi({Types::DOUBLE(), Types::UNSIGNED_INT()})},
       "",
       0},
      {"d / d", "d", "d", Types::DOUBLE(), {Types::DOUBLE(), Types::DOUBLE()}, "", 0},
      {"x / y", "x", "y", Types::EXTERNAL(), {Types::EXTERNAL(), Types::EXTERNAL()}, "", 0},
      {"c * c", "c", "c", Types::CHAR(), {Types::CHAR(), Types::CHAR()}, "", 0},
      // A right literal offering the left operand's type first meets it there; a left
      // literal stays a literal.
      {"i * 1", "i", "1", Types::INT(), {Types::INT(), Types::INT()}, "", 0},
      {"i / 1",
       "i",
       "1",
       multi({Types::DOUBLE(), Types::INT()}),
       {multi({Types::DOUBLE(), Types::INT()}), multi({Types::DOUBLE(), Types::INT()})},
       "",
       0},
      {"1 - i", "1", "i", smallLiteral(), {smallLiteral(), smallLiteral()}, "", 0},
      {"l * 1", "l", "1", Types::LONG(), {Types::LONG(), Types::LONG()}, "", 0},
      {"f * g", "f", "g", ERR, {}, "E5015 `*' cannot be applied to type `bool'", 0},
      {"s * t", "s", "t", ERR, {}, "E5015 `*' cannot be applied to type `string'", 0},
      {"s - t", "s", "t", ERR, {}, "E5015 `-' cannot be applied to type `string'", 0},
      {"x % s", "x", "s", ERR, {}, "E5015 `%' cannot be applied to type `string'", 0},
      {"f + 1", "f", "1", ERR, {}, "E5015 `+' cannot be applied to type `bool'", 0},
      {"wb / i", "wb", "i", ERR, {}, "E5015 `/' cannot be applied to type `System.Boolean'", 0},
      {"i + ia", "i", "ia", ERR, {}, "E5015 `+' cannot be applied to type `int[]'", 0},
      {"a + f", "a", "f", ERR, {}, "E5015 `+' cannot be applied to type `A'", 0},
      {"s + 1", "s", "1", ERR, {}, "E5000 Cannot convert `int' to `string'", 4},
      {"c + d",
       "c",
       "d",
       ERR,
       {Types::CHAR(), Types::DOUBLE()},
       "E5016 Cannot convert `double' to `char'. A cast is available",
       4},
      {"d + c",
       "d",
       "c",
       ERR,
       {Types::DOUBLE(), Types::CHAR()},
       "E5016 Cannot convert `char' to `double'. A cast is available",
       4},
  });
}

TEST(BinaryOperators, Comparisons) {
  const ZorvType BOOL = Types::BOOLEAN();
  runBinaryRows({
      {"i < l", "i", "l", BOOL, {}, "", 0},
      {"f < g", "f", "g", BOOL, {}, "", 0},
      {"f == g", "f", "g", BOOL, {}, "", 0},
      {"e == 1", "e", "1", BOOL, {}, "", 0},
      {"e < i", "e", "i", BOOL, {}, "", 0},
      {"i == s", "i", "s", BOOL, {}, "E5000 Cannot convert `string' to `int'", 5},
      {"e == ff", "e", "ff", BOOL, {}, "E5000 Cannot convert `F' to `E'", 5},
      {"ia == ia", "ia", "ia", BOOL, {}, "", 0},
      {"ia < ia", "ia", "ia", Types::ERROR(), {}, "E5015 `<' cannot be applied to type `int[]'", 0},
      {"s < t", "s", "t", BOOL, {}, "", 0},
      {"d >= d", "d", "d", BOOL, {}, "", 0},
      {"x < y", "x", "y", BOOL, {}, "", 0},
      {"i < 1", "i", "1", BOOL, {}, "", 0},
      {"1 >= i", "1", "i", BOOL, {}, "", 0},
      {"1 != s", "1", "s", BOOL, {}, "E5000 Cannot convert `string' to `int'", 5},
      // A literal that may take the other operand's type compares with it.
      {"d > 1", "d", "1", BOOL, {}, "", 0},
      {"1 <= sh", "1", "sh", BOOL, {}, "", 0},
      {"l != 1", "l", "1", BOOL, {}, "", 0},
      {"1 < f", "1", "f", BOOL, {}, "E5000 Cannot convert `bool' to `int'", 4},
      {"c >= 1", "c", "1", BOOL, {}, "", 0},
      {"i >= a", "i", "a", Types::ERROR(), {}, "E5015 `>=' cannot be applied to type `A'", 0},
  });
}

TEST(BinaryOperators, BitwiseOverOperandTypes) {
  const ZorvType INT = Types::INT();
  const ZorvType UINT = Types::UNSIGNED_INT();
  const ZorvType ERR = Types::ERROR();
  runBinaryRows({
      {"i & j", "i", "j", INT, {}, "", 0},
      {"b & b", "b", "b", INT, {}, "", 0},
      {"c & c", "c", "c", INT, {}, "", 0},
      {"u & u", "u", "u", ERR, {}, "E5016 Cannot convert `unsigned int' to `int'. A cast is available", 0},
      {"l & l", "l", "l", ERR, {}, "E5016 Cannot convert `long' to `int'. A cast is available", 0},
      {"x & y", "x", "y", INT, {}, "", 0},
      {"f & g", "f", "g", Types::BOOLEAN(), {}, "", 0},
      {"i << j", "i", "j", ERR, {}, "E5016 Cannot convert `int' to `unsigned int'. A cast is available", 5},
      {"b << b", "b", "b", INT, {}, "", 0},
      {"c << c", "c", "c", INT, {}, "", 0},
      {"u << u", "u", "u", ERR, {}, "E5016 Cannot convert `unsigned int' to `int'. A cast is available", 0},
      {"l << l", "l", "l", ERR, {}, "E5016 Cannot convert `long' to `int'. A cast is available", 0},
      {"x << y", "x", "y", INT, {}, "", 0},
      {"f << g", "f", "g", ERR, {}, "E5015 `<<' cannot be applied to type `bool'", 0},
      {"i >>> j", "i", "j", ERR, {}, "E5016 Cannot convert `int' to `unsigned int'. A cast is available", 0},
      {"b >>> b", "b", "b", UINT, {}, "", 0},
      {"c >>> c", "c", "c", UINT, {}, "", 0},
      {"u >>> u", "u", "u", UINT, {}, "", 0},
      {"l >>> l", "l", "l", ERR, {}, "E5016 Cannot convert `long' to `unsigned int'. A cast is available", 0},
      {"x >>> y", "x", "y", UINT, {}, "", 0},
      {"f >>> g", "f", "g", ERR, {}, "E5015 `>>>' cannot be applied to type `bool'", 0},
      {"i << 1", "i", "1", INT, {}, "", 0},
      {"f & 1", "f", "1", ERR, {}, "E5016 Cannot convert `int' to `bool'. A cast is available", 4},
      {"1 | f", "1", "f", ERR, {}, "E5016 Cannot convert `int' to `bool'. A cast is available", 0},
      {"e | e2", "e", "e2", INT, {}, "", 0},
      {"e | ff", "e", "ff", ERR, {}, "E5000 Cannot convert `E' to `F'", 0},
  });
}

TEST(BinaryOperators, CoalescingInstanceofAndErrorOperands) {
  const ZorvType ERR = Types::ERROR();
  runBinaryRows({
      {"i ?? j",
       "i",
       "j",
       ERR,
       {},
       "E5202 Left-hand side of null-coalescing operator '?\?' must be a nullable or an existent type",
       0},
      {"x ?? y",
       "x",
       "y",
       ERR,
       {},
       "E5202 Left-hand side of null-coalescing operator '?\?' must be a nullable or an existent type",
       0},
      {"ao ?? s", "ao", "s", ERR, {}, "E5045 No common conversion for `A' and `string' in operator '?\?'", 0},
      {"a instanceof i",
       "a",
       "i",
       ERR,
       {},
       "E5001 Right-hand side for 'instanceof' operator expects external, class, or interface",
       0},
  });
  // An ERROR operand ends every rule silently.
  OperatorRules rules("(i + s);\n(i << s);\n(ni ?? j);\n");
  // The common type of the base type and the right operand.
  auto coalescing = rules.rows<parser::BinaryExpression>()[2];
  EXPECT_EQ(rules.peer.binary(coalescing, rules.type("ni"), rules.type("j")),
            rules.casts.getCommonTypeOf(Types::INT(), Types::INT()));
  EXPECT_EQ(rules.peer.binary(coalescing, TypeCreator::createExistent(Types::INT()), rules.type("j")),
            rules.casts.getCommonTypeOf(Types::INT(), Types::INT()));
  // A right operand that may be null or absent leaves the result optional, as
  // one type, so that a further '??' accepts it.
  const ZorvType nullable = TypeCreator::createNullable(Types::INT());
  const ZorvType existent = TypeCreator::createExistent(Types::INT());
  const struct {
    ZorvType left, right, expected;
  } mayBeMissing[] = {
      {existent, existent, existent},
      {nullable, nullable, nullable},
      {nullable, existent, existent},
      {existent, nullable, nullable},
      {nullable, Types::NULL_T(), nullable},
      {nullable, Types::VOID(), existent},
      {rules.type("ao"), rules.type("ae"), rules.type("ae")},
      {rules.type("ae"), rules.type("ao"), rules.type("ao")},
  };
  for (const auto& row : mayBeMissing) {
    SCOPED_TRACE(row.left.toString() + " ?? " + row.right.toString());
    EXPECT_EQ(rules.peer.binary(coalescing, row.left, row.right).toDebugString(), row.expected.toDebugString());
  }
  for (parser::BinaryExpression* node : rules.rows<parser::BinaryExpression>()) {
    EXPECT_EQ(rules.peer.binary(node, Types::ERROR(), Types::STRING()), ERR);
    EXPECT_EQ(rules.peer.binary(node, Types::INT(), Types::ERROR()), ERR);
  }
  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{});
}

TEST(BinaryOperators, InstanceofReadsTheRightOperandsRecords) {
  OperatorRules rules("a instanceof A;\na instanceof ao;\na instanceof x;\n");
  auto nodes = rules.rows<parser::BinaryExpression>();
  ASSERT_EQ(nodes.size(), 3u);
  global_annotation::insertType(nodes[2]->right.get(), Types::EXTERNAL());
  EXPECT_EQ(rules.peer.binary(nodes[2], rules.type("a"), Types::EXTERNAL()), Types::BOOLEAN());
  const auto classA = rules.classSymbol("A");
  ASSERT_TRUE(classA);
  global_annotation::insertType(nodes[0]->right.get(), rules.type("a"));
  global_annotation::setSymbolNodeRefersTo(nodes[0]->right.get(), classA);
  EXPECT_EQ(rules.peer.binary(nodes[0], rules.type("a"), rules.type("a")), Types::BOOLEAN());
  // A variable of an optional type does not name a class.
  global_annotation::insertType(nodes[1]->right.get(), rules.type("ao"));
  global_annotation::setSymbolNodeRefersTo(nodes[1]->right.get(), classA);
  EXPECT_EQ(rules.peer.binary(nodes[1], rules.type("a"), rules.type("ao")), Types::ERROR());
  EXPECT_EQ(rules.diagnostics(),
            std::vector<std::string>{
                "E5001 Right-hand side for 'instanceof' operator expects external, class, or interface" + at(1, 0)});
}

struct AssignRow {
  const char* text;
  const char* target;
  const char* value;
  ZorvType expected;  // NONE: the target's own type
  const char* diagnostic;
  int column;
};

void runAssignRows(const std::vector<AssignRow>& rows) {
  std::string text;
  for (const AssignRow& row : rows) text += std::string(row.text) + ";\n";
  OperatorRules rules(text);
  auto nodes = rules.rows<parser::AssignmentExpression>();
  ASSERT_EQ(nodes.size(), rows.size());
  for (size_t n = 0; n < rows.size(); ++n) {
    const AssignRow& row = rows[n];
    SCOPED_TRACE(row.text);
    ZorvType result = rules.peer.assign(nodes[n], operandType(rules, row.target), {}, operandType(rules, row.value));
    const ZorvType expectedType =
        row.expected.getKind() == ZorvType::Kind::NONE ? operandType(rules, row.target) : row.expected;
    EXPECT_EQ(result.toDebugString(), expectedType.toDebugString());
    std::vector<std::string> expected;
    if (*row.diagnostic != '\0') expected.push_back(row.diagnostic + at(static_cast<int>(n), row.column));
    EXPECT_EQ(rules.diagnostics(), expected);
  }
}

TEST(Assignments, Operators) {
  const ZorvType ERR = Types::ERROR();
  runAssignRows({
      {"i = j", "i", "j", Types::INT(), "", 0},
      {"i &= 1", "i", "1", Types::INT(), "", 0},
      // An accepted literal settles the type before the bitwise rule, which refuses long.
      {"l &= 1", "l", "1", Types::LONG(), "", 0},
      {"b = 256", "b", "1", ERR, "E5013 Computed value `256' is out of range for type `byte'", 4},
      // A value of the target's own type is still checked against the target's range.
      {"b = 300", "b", "b", ERR, "E5013 Computed value `300' is out of range for type `byte'", 4},
      {"b = sb", "b", "b", Types::BYTE(), "", 0},
      {"i = 7", "i", "1", Types::INT(), "", 0},
      {"i -= 1", "i", "1", Types::INT(), "", 0},
      {"i = 3000000000", "i", "1", ERR, "E5013 Computed value `3000000000' is out of range for type `int'", 4},
      {"d = 1", "d", "1", Types::DOUBLE(), "", 0},
      {"l %= l", "l", "l", Types::LONG(), "", 0},
      {"d /= d", "d", "d", Types::DOUBLE(), "", 0},
      {"a = a", "a", "a", Types::NONE(), "", 0},
      {"x -= y", "x", "y", Types::EXTERNAL(), "", 0},
      {"f -= g", "f", "g", ERR, "E5015 `-=' cannot be applied to type `bool'", 0},
      {"s %= t", "s", "t", ERR, "E5015 `%=' cannot be applied to type `string'", 5},
      {"c += b", "c", "b", Types::CHAR(), "", 0},
      {"c += i", "c", "i", Types::CHAR(), "", 0},
      {"c += sh", "c", "sh", ERR, "E5016 Cannot convert `short' to `char'. A cast is available", 5},
      {"i += c", "i", "c", Types::INT(), "", 0},
      {"s += t", "s", "t", Types::STRING(), "", 0},
      {"s -= t", "s", "t", ERR, "E5015 `-=' cannot be applied to type `string'", 5},
      {"i <<= s", "i", "s", ERR, "E5015 `<<=' cannot be applied to type `string'", 6},
      {"s *= i", "s", "i", ERR, "E5015 `*=' cannot be applied to type `string'", 0},
      {"s += 1", "s", "1", ERR, "E5000 Cannot convert `int' to `string'", 5},
      {"f += g", "f", "g", ERR, "E5015 `+=' cannot be applied to type `bool'", 0},
      {"wb /= 1", "wb", "1", ERR, "E5015 `/=' cannot be applied to type `System.Boolean'", 0},
      {"i -= f", "i", "f", ERR, "E5015 `-=' cannot be applied to type `bool'", 0},
      {"x = ef", "x", "ef", Types::EXTERNAL(), "", 0},
      // A bitwise assignment has the target's type as written.
      {"wi &= 3", "wi", "1", Types::NONE(), "", 0},
      {"wi |= i", "wi", "i", Types::NONE(), "", 0},
      {"f |= g", "f", "g", Types::BOOLEAN(), "", 0},
      {"i &= f", "i", "f", ERR, "E5000 Cannot convert `bool' to `int'", 5},
      {"f <<= 1", "f", "1", ERR, "E5015 `<<' cannot be applied to type `bool'", 0},
      {"ni ?= i", "ni", "i", TypeCreator::createNullable(Types::INT()), "", 0},
      {"x ?= s", "x", "s", Types::EXTERNAL(), "", 0},
      {"i ?= j", "i", "j", ERR, "E5039 Only external, nullable, or existent type variables can use the '?=' operator",
       0},
      {"ni ?= s", "ni", "s", ERR, "E5000 Cannot convert `string' to `int?'", 6},
      {"i = s", "i", "s", ERR, "E5000 Cannot convert `string' to `int'", 4},
  });
}

TEST(Assignments, ElementTargetsBecomeExistent) {
  OperatorRules rules("ia[0] = 1;\nia[0] += 1;\ndict[s] = 1;\ndict[s] += 1;\ndictn[s] = 1;\ni = j;\n");
  auto nodes = rules.rows<parser::AssignmentExpression>();
  ASSERT_EQ(nodes.size(), 6u);
  // The objects' types as their own typing would record them.
  for (parser::AssignmentExpression* node : nodes) {
    auto* target = node->left.get();
    if (!parser::isa<parser::MemberExpression>(target)) continue;
    auto* object = static_cast<parser::MemberExpression*>(target)->object.get();
    const std::string name = static_cast<parser::Identifier*>(object)->name;
    global_annotation::insertType(object, rules.type(name));
  }
  const ZorvType INT = Types::INT();
  const ZorvType intPlus = TypeCreator::createExistent(INT);
  struct Row {
    ZorvType expected;
    ZorvType targetRecorded;
  } rows[] = {
      {intPlus, intPlus},  // a[0] = 1
      {intPlus, intPlus},  // a[0] += 1
      {INT, INT},          // d[k] = 1: a dictionary element needs no existing element
      {intPlus, intPlus},  // d[k] += 1
      {INT, INT},          // the same through a nullable dictionary
      {intPlus, intPlus},  // a marker for a plain target is taken as it comes
  };
  for (size_t n = 0; n < nodes.size(); ++n) {
    SCOPED_TRACE(n);
    global_annotation::insertType(nodes[n]->left.get(), INT);
    ZorvType result = rules.peer.assign(nodes[n], INT, OK::EXISTENT, smallLiteral());
    EXPECT_EQ(result, rows[n].expected);
    EXPECT_EQ(global_annotation::getZorvType(nodes[n]->left.get()), rows[n].targetRecorded);
  }
  // Without a marker and after a failure nothing changes.
  global_annotation::insertType(nodes[0]->left.get(), INT);
  EXPECT_EQ(rules.peer.assign(nodes[0], INT, {}, smallLiteral()), INT);
  global_annotation::insertType(nodes[5]->left.get(), INT);
  EXPECT_EQ(rules.peer.assign(nodes[5], INT, OK::EXISTENT, rules.type("s")), Types::ERROR());
  EXPECT_EQ(global_annotation::getZorvType(nodes[5]->left.get()), INT);
  EXPECT_EQ(rules.peer.assign(nodes[5], Types::ERROR(), OK::EXISTENT, INT), Types::ERROR());
  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{"E5000 Cannot convert `string' to `int'" + at(5, 4)});
}

TEST(UpdateLogicalConditional, Rules) {
  OperatorRules rules("i++;\n--a;\nf && s;\ni || s;\nf ? l : s;\nf ? i : l;\n");
  auto updates = rules.rows<parser::UpdateExpression>();
  ASSERT_EQ(updates.size(), 2u);
  struct UpdateRow {
    const char* type;
    bool accepted;
  } updateRows[] = {{"i", true}, {"ni", true}, {"wi", true},  {"x", true},   {"f", true},
                    {"s", true}, {"a", false}, {"ia", false}, {"ef", false}, {"cb", false}};
  for (const UpdateRow& row : updateRows) {
    SCOPED_TRACE(row.type);
    const ZorvType t = rules.type(row.type);
    EXPECT_EQ(rules.peer.update(updates[0], t), row.accepted ? t : Types::ERROR());
    std::vector<std::string> expected;
    if (!row.accepted) expected.push_back("E5015 `++' cannot be applied to type `" + t.toString() + "'" + at(0, 0));
    EXPECT_EQ(rules.diagnostics(), expected);
  }
  EXPECT_EQ(rules.peer.update(updates[1], rules.type("a")), Types::ERROR());
  EXPECT_EQ(rules.peer.update(updates[1], Types::ERROR()), Types::ERROR());
  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{"E5015 `--' cannot be applied to type `A'" + at(1, 0)});

  auto logicals = rules.rows<parser::LogicalExpression>();
  ASSERT_EQ(logicals.size(), 2u);
  EXPECT_EQ(rules.peer.logical(logicals[0], rules.type("f"), rules.type("s")), Types::STRING());
  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{});
  EXPECT_EQ(rules.peer.logical(logicals[1], rules.type("i"), rules.type("s")), Types::STRING());
  EXPECT_EQ(rules.diagnostics(),
            std::vector<std::string>{"W0013 Expected 'bool' expression. Implicit conversion inserted" + at(3, 0)});
  EXPECT_EQ(rules.peer.logical(logicals[1], Types::ERROR(), rules.type("s")), Types::ERROR());
  EXPECT_EQ(rules.peer.logical(logicals[1], rules.type("i"), Types::ERROR()), Types::ERROR());
  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{});

  auto conditionals = rules.rows<parser::ConditionalExpression>();
  ASSERT_EQ(conditionals.size(), 2u);
  EXPECT_EQ(rules.peer.conditional(conditionals[0], rules.type("l"), rules.type("s")), Types::ERROR());
  EXPECT_EQ(rules.diagnostics(),
            std::vector<std::string>{"E5045 No common conversion for `long' and `string' in operator '?:'" + at(4, 0)});
  EXPECT_EQ(rules.peer.conditional(conditionals[1], rules.type("i"), rules.type("l")),
            rules.casts.getCommonTypeOf(rules.type("i"), rules.type("l")));
  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{});
}

// Marker states after an index access: untouched, cleared, set to existent.
enum class Marker { KEPT, CLEARED, SET };

TEST(MemberExpressions, IndexAccess) {
  OperatorRules rules(
      "ia[i];\nia[0] = 1;\nian[i];\nx[s];\ndict[s];\ndict[c];\ndict[x];\ndict[ni];\nsa[i];\nia[s];\n"
      "foreach (ia[0] in ia) { }\nj + ia[0];\nforeach (j in cb1(ia[0])) { }\nforeach (j in ia) ia[0];\n");
  auto nodes = rules.rows<parser::MemberExpression>();
  ASSERT_EQ(nodes.size(), 14u);
  const ZorvType INT = Types::INT();
  struct Row {
    size_t node;
    const char* object;
    const char* index;  // a variable, or "1" for a small literal
    ZorvType expected;
    Marker marker;
    const char* diagnostic;
    int line;
    int column;
  } rows[] = {
      {0, "ia", "i", TypeCreator::createExistent(INT), Marker::CLEARED, "", 0, 0},
      {1, "ia", "1", INT, Marker::SET, "", 0, 0},
      {2, "ian", "i", TypeCreator::createOptional(INT, OK::NULLABLE_AND_EXISTENT), Marker::CLEARED, "", 0, 0},
      {3, "x", "s", Types::EXTERNAL(), Marker::KEPT, "", 0, 0},
      {4, "dict", "s", TypeCreator::createExistent(INT), Marker::CLEARED, "", 0, 0},
      {5, "dict", "c", Types::ERROR(), Marker::KEPT,
       "E5057 The index operation on System.Dictionary expects type 'string' but `char' was passed", 5, 0},
      {6, "dict", "x", TypeCreator::createExistent(INT), Marker::CLEARED, "", 0, 0},
      {7, "dict", "ni", Types::ERROR(), Marker::KEPT,
       "E5057 The index operation on System.Dictionary expects type 'string' but `int?' was passed", 7, 0},
      {8, "sa", "i", TypeCreator::createExistent(INT), Marker::CLEARED, "", 0, 0},
      {9, "ia", "s", Types::ERROR(), Marker::KEPT, "E5000 Cannot convert `string' to `int'", 9, 3},
      // The loop target is written; an element read inside the loop header's container is read.
      {10, "ia", "1", INT, Marker::SET, "", 0, 0},
      {11, "ia", "1", TypeCreator::createExistent(INT), Marker::CLEARED, "", 0, 0},
      {12, "ia", "1", TypeCreator::createExistent(INT), Marker::CLEARED, "", 0, 0},
      {13, "ia", "1", TypeCreator::createExistent(INT), Marker::CLEARED, "", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.node);
    for (bool before : {false, true}) {
      rules.peer.pendingAssign().reset();
      if (before) rules.peer.pendingAssign() = OK::NULLABLE;
      ZorvType result = rules.peer.element(nodes[row.node], rules.type(row.object), operandType(rules, row.index));
      EXPECT_EQ(result, row.expected);
      switch (row.marker) {
        case Marker::KEPT:
          EXPECT_EQ(rules.peer.pendingAssign().has_value(), before);
          break;
        case Marker::CLEARED:
          EXPECT_FALSE(rules.peer.pendingAssign().has_value());
          break;
        case Marker::SET:
          ASSERT_TRUE(rules.peer.pendingAssign().has_value());
          EXPECT_EQ(*rules.peer.pendingAssign(), OK::EXISTENT);
          break;
      }
      std::vector<std::string> expected;
      if (*row.diagnostic != '\0') expected.push_back(row.diagnostic + at(row.line, row.column));
      EXPECT_EQ(rules.diagnostics(), expected);
    }
  }
  // The index of a multi-choice type settles on its first alternative.
  EXPECT_EQ(global_annotation::getZorvType(nodes[1]->property.get()), INT);
  // An array index is read as an int: a quotient (double offered first) settles
  // on int, or on the alternative that converts to int; other bases keep the first.
  struct Settled {
    size_t node;
    const char* object;
    ZorvType index;
    ZorvType recorded;
  } settled[] = {
      {0, "ia", multi({Types::DOUBLE(), INT}), INT},
      {8, "sa", multi({Types::DOUBLE(), INT}), INT},
      {2, "ian", multi({Types::DOUBLE(), INT}), INT},
      {0, "ia", multi({Types::DOUBLE(), Types::SHORT()}), Types::SHORT()},
      {0, "ia", smallLiteral(), INT},
      {3, "x", multi({Types::DOUBLE(), INT}), Types::DOUBLE()},
  };
  for (const Settled& row : settled) {
    SCOPED_TRACE(row.index.toDebugString() + " on " + row.object);
    rules.peer.element(nodes[row.node], rules.type(row.object), row.index);
    EXPECT_EQ(global_annotation::getZorvType(nodes[row.node]->property.get()), row.recorded);
    EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{});
  }

  // Bases that cannot be indexed.
  for (const ZorvType& object :
       {rules.type("i"), rules.type("a"), ZorvType::createEmptyArray(1), ZorvType::createEmptyDict(1)}) {
    SCOPED_TRACE(object.toDebugString());
    EXPECT_EQ(rules.peer.index(nodes[0], object), Types::ERROR());
    EXPECT_EQ(rules.diagnostics(),
              std::vector<std::string>{"E5032 Only externals, arrays, and dictionaries can use the index operation" +
                                       at(0, 0)});
  }
}

TEST(MemberExpressions, NamedAccessAndSafeNavigation) {
  OperatorRules rules(
      "a.v;\nao.v;\nao?.v;\nae?.v;\na?.v;\nx?.v;\nx.v;\na.m;\na.m();\nao.w;\na.valueOf;\nl.foo;\na.toString;\n"
      "ao?.m();\n");
  auto nodes = rules.rows<parser::MemberExpression>();
  ASSERT_EQ(nodes.size(), 14u);
  const ZorvType INT = Types::INT();
  struct Row {
    const char* object;
    ZorvType expected;
    const char* diagnostic;
  } rows[] = {
      {"a", INT, ""},
      {"ao", Types::ERROR(),
       "E5200 The '.' operator cannot be used for nullable and existent types (`A?'). Please use the '?.' safe "
       "navigation operator instead"},
      {"ao", TypeCreator::createNullable(INT), ""},
      {"ae", TypeCreator::createExistent(INT), ""},
      {"a", Types::ERROR(),
       "E5201 Safe navigation operator '?.' can only be used for nullable or existent types. Try using the property "
       "access operator '.' instead"},
      {"x", Types::ERROR(),
       "E5201 Safe navigation operator '?.' can only be used for nullable or existent types. Try using the property "
       "access operator '.' instead"},
      {"x", Types::EXTERNAL(), ""},
      {"a", Types::ERROR(),
       "E0194 Cannot use or pass overloaded function `A.m' by reference. Pass a non-overloaded proxy instead"},
      {"a", Types::OVERLOAD(), ""},
      {"ao", Types::ERROR(), "E0002 `A' does not contain a definition for `w'"},
      {"a", Types::ERROR(), "E5044 JavaScript method `valueOf' is not available from Zorv `A'"},
      {"l", Types::ERROR(), "E0002 `long' does not contain a definition for `foo'"},
  };
  for (size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(n);
    ZorvType result = rules.peer.named(nodes[n], rules.type(rows[n].object));
    if (rows[n].expected != Types::OVERLOAD()) {
      EXPECT_EQ(result, rows[n].expected);
    }
    std::vector<std::string> expected;
    if (*rows[n].diagnostic != '\0') expected.push_back(rows[n].diagnostic + at(static_cast<int>(n), 0));
    EXPECT_EQ(rules.diagnostics(), expected);
  }
  // A named access records the symbol it refers to; a called overload set is left to the call.
  const auto classA = std::static_pointer_cast<symbol_table::Struct>(rules.classSymbol("A"));
  ASSERT_TRUE(classA);
  EXPECT_EQ(global_annotation::getSymbolOfDecl(nodes[0]), classA->lookupProperty("v"));
  EXPECT_EQ(global_annotation::getSymbolOfDecl(nodes[8]), classA->lookupProperty("m"));
  // '?.' on a callee leaves the optional kind for the call.
  rules.peer.pendingCall().reset();
  ZorvType callee = rules.peer.named(nodes[13], rules.type("ao"));
  EXPECT_NE(callee.getKind(), ZorvType::Kind::OPTIONAL);
  ASSERT_TRUE(rules.peer.pendingCall().has_value());
  EXPECT_EQ(*rules.peer.pendingCall(), OK::NULLABLE);
  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{});
}

TEST(MemberLookup, ObjectKinds) {
  OperatorRules rules(
      "o.nope;\nef.nope;\nef.length;\ni.isEven;\nm.nope;\nA.st;\n"
      "void gen<T : *, U : A>(T tv, U w) { tv.toString(); tv.toString; w.v; tv.nope; }\n");
  auto nodes = rules.rows<parser::MemberExpression>();
  ASSERT_EQ(nodes.size(), 10u);
  // Members of external-like objects need no declaration.
  for (const ZorvType& object : {Types::EXTERNAL(), Types::MIXED_ARRAY(), Types::MIXED_DICT(),
                                 ZorvType::createEmptyArray(1), ZorvType::createEmptyDict(1)}) {
    SCOPED_TRACE(object.toDebugString());
    MemberLookupResult found = rules.peer.lookup(nodes[0], object);
    EXPECT_EQ(found.symbol, nullptr);
    EXPECT_EQ(found.type, Types::EXTERNAL());
  }
  // An external function is searched in System.Function, and is external where that lacks the member.
  EXPECT_EQ(rules.peer.lookup(nodes[1], rules.type("ef")).type, Types::EXTERNAL());
  MemberLookupResult length = rules.peer.lookup(nodes[2], rules.type("ef"));
  EXPECT_NE(length.symbol, nullptr);
  EXPECT_EQ(length.type, Types::DOUBLE());
  // A primitive is searched in its wrapper class.
  MemberLookupResult isEven = rules.peer.lookup(nodes[3], rules.type("i"));
  ASSERT_NE(isEven.symbol, nullptr);
  EXPECT_EQ(isEven.symbol->fqn, "System.Integer32.isEven");
  // A multi-choice with an external-like alternative turns the object external.
  EXPECT_EQ(rules.peer.lookup(nodes[4], multi({Types::INT(), Types::EXTERNAL()})).type, Types::EXTERNAL());
  EXPECT_EQ(global_annotation::getZorvType(nodes[4]->object.get()), Types::EXTERNAL());
  // Through a class name.
  const auto classA = rules.classSymbol("A");
  global_annotation::setSymbolNodeRefersTo(nodes[5]->object.get(), classA);
  MemberLookupResult stat = rules.peer.lookup(nodes[5], rules.type("a"));
  ASSERT_NE(stat.symbol, nullptr);
  EXPECT_EQ(stat.symbol->fqn, "A.st");
  EXPECT_EQ(stat.type, Types::INT());
  // toString of an any-constrained parameter is there only to be called.
  EXPECT_EQ(rules.peer.lookup(nodes[6], rules.type("tv")).type, Types::STRING_NO_ARG_CB());
  EXPECT_EQ(rules.peer.lookup(nodes[7], rules.type("tv")).type, Types::ERROR());
  EXPECT_EQ(rules.peer.lookup(nodes[8], rules.type("w")).type, Types::INT());
  EXPECT_EQ(rules.peer.lookup(nodes[9], rules.type("tv")).type, Types::ERROR());
  const std::string line = " @ main " + std::to_string(FIRST_ROW_LINE + 6) + ":";
  EXPECT_EQ(rules.diagnostics(),
            (std::vector<std::string>{"E0002 `T' does not contain a definition for `toString'" + line + "51",
                                      "E0002 `T' does not contain a definition for `nope'" + line + "69"}));
}

TEST(MemberLookup, Properties) {
  OperatorRules rules(
      "p.both;\np.both = 1;\np.both++;\np.both += 1;\np.onlyGet = 1;\np.onlySet;\np.onlySet++;\n"
      "p.onlySet(1);\nforeach (p.onlyGet in ia) { }\nforeach (j in cb1(p.onlyGet)) { }\n");
  auto nodes = rules.rows<parser::MemberExpression>();
  ASSERT_EQ(nodes.size(), 10u);
  const ZorvType P = rules.type("p");
  using symbol_table::Symbol;
  auto kindOf = [](const MemberLookupResult& r) { return r.symbol ? r.symbol->kind : Symbol::Kind::NONE; };

  MemberLookupResult read = rules.peer.lookup(nodes[0], P);
  EXPECT_EQ(read.type, Types::INT());
  ASSERT_NE(read.symbol, nullptr);
  EXPECT_EQ(read.symbol->node->kindId, parser::FunctionDeclaration::ID);

  MemberLookupResult written = rules.peer.lookup(nodes[1], P);
  EXPECT_EQ(written.type, Types::INT());
  ASSERT_NE(written.symbol, nullptr);
  EXPECT_NE(written.symbol, read.symbol);

  // Read and written: a fresh pair of getter and setter each time.
  MemberLookupResult updated = rules.peer.lookup(nodes[2], P);
  MemberLookupResult compound = rules.peer.lookup(nodes[3], P);
  EXPECT_EQ(updated.type, Types::INT());
  ASSERT_EQ(kindOf(updated), Symbol::Kind::GETTER_AND_SETTER);
  ASSERT_EQ(kindOf(compound), Symbol::Kind::GETTER_AND_SETTER);
  EXPECT_NE(updated.symbol, compound.symbol);
  auto pair = std::static_pointer_cast<symbol_table::GetterAndSetter>(updated.symbol);
  EXPECT_EQ(pair->getter, read.symbol);
  EXPECT_EQ(pair->setter, written.symbol);

  EXPECT_EQ(rules.diagnostics(), std::vector<std::string>{});
  EXPECT_EQ(rules.peer.lookup(nodes[4], P).type, Types::ERROR());
  EXPECT_EQ(rules.peer.lookup(nodes[5], P).type, Types::ERROR());
  EXPECT_EQ(rules.peer.lookup(nodes[6], P).type, Types::ERROR());
  MemberLookupResult setterCall = rules.peer.lookup(nodes[7], P);
  EXPECT_EQ(setterCall.type, Types::VOID());
  EXPECT_NE(setterCall.symbol, nullptr);
  // The loop target is written; an argument within the loop's container is read.
  EXPECT_EQ(rules.peer.lookup(nodes[8], P).type, Types::ERROR());
  MemberLookupResult inContainer = rules.peer.lookup(nodes[9], P);
  EXPECT_EQ(inContainer.type, Types::INT());
  ASSERT_NE(inContainer.symbol, nullptr);
  EXPECT_EQ(inContainer.symbol->node->kindId, parser::FunctionDeclaration::ID);
  EXPECT_EQ(
      rules.diagnostics(),
      (std::vector<std::string>{
          "E0119 Illegal assignment to `P.onlyGet'. Only variables, fields, and setters support assignment" + at(4, 0),
          "E0203 No getter defined for `P.onlySet'" + at(5, 0), "E0203 No getter defined for `P.onlySet'" + at(6, 0),
          "E0119 Illegal assignment to `P.onlyGet'. Only variables, fields, and setters support assignment" +
              at(8, 9)}));
}

TEST(OperandSupport, ArithmeticAndOrdering) {
  OperatorRules rules("void gen<T : *>(T tv) { }\n");
  TcUtils tcUtils(rules.front.finder(), rules.wrappers, rules.modifiers, rules.typeUtils, rules.casts);
  struct Row {
    ZorvType type;
    bool arithmetic;
    bool ordering;
  } rows[] = {
      {Types::INT(), true, true},           {Types::STRING(), true, true},
      {Types::EXTERNAL(), true, true},      {Types::NULL_T(), true, true},
      {Types::BOOLEAN(), false, true},      {Types::VOID(), false, false},
      {rules.type("a"), false, false},      {rules.type("wi"), false, false},
      {rules.type("ia"), false, false},     {multi({rules.type("ia"), Types::EXTERNAL()}), false, false},
      {Types::MIXED_ARRAY(), false, false}, {ZorvType::createEmptyArray(2), false, false},
      {rules.type("tv"), false, false},     {rules.type("cb"), false, false},
      {rules.type("ef"), true, true},       {rules.type("e"), true, true},
      {rules.type("ni"), true, true},       {rules.type("ian"), true, true},
      {Types::MIXED_DICT(), true, true},    {ZorvType::createEmptyDict(1), true, true},
      {smallLiteral(), true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type.toDebugString());
    EXPECT_EQ(tcUtils.hasArithmeticOpSupport(row.type), row.arithmetic);
    EXPECT_EQ(tcUtils.hasNonEqComparisonOpSupport(row.type), row.ordering);
  }
}

TEST(Assignments, VisitLeavesNoMarkerBehind) {
  // A marker that a loop target left is not the assignment's, and none outlives it.
  OperatorRules rules("i = 1;\nia[0] = ia[1];\n");
  for (parser::AssignmentExpression* node : rules.rows<parser::AssignmentExpression>()) {
    rules.peer.pendingAssign() = OK::EXISTENT;
    rules.peer.visit(node);
    EXPECT_FALSE(rules.peer.pendingAssign().has_value());
  }
}

}  // namespace
}  // namespace zorv::compiler
