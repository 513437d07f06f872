#pragma once

// The code generator proper: a visitor whose visit of each node kind writes that
// node's JavaScript, plus the emitters of the program frame, classes, constructors,
// functions, variables and argument lists. The kinds that write nothing keep the
// inherited visits that do nothing.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/Guard.h"
#include "common/PointerMap.h"
#include "common/PointerSet.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/codegen/Converter.h"
#include "compiler/codegen/ExprOrder.h"
#include "compiler/codegen/ICodeGen.h"
#include "compiler/codegen/IdGenerator.h"
#include "compiler/codegen/NameRequests.h"
#include "compiler/codegen/OutputBuffer.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {
class Parameter;
class Expression;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Class;
class NodeBase;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ZorvType;
namespace global_annotation {
class ExpressionInfo;
}

// The visitor is the first base, so that the visit a node's accept calls reaches the
// generator without a thunk adjusting the object's address.
class CodeGenImpl final : public parser::VisitorNothingByDefault, public ICodeGen {
 public:
  // What getThisName() gives.
  static constexpr std::string_view THIS_NAME = "this";

  enum class CallArgOpt : uint32_t {
    NO_PARENTHESES = 0,  // the caller writes the parentheses around further arguments
  };
  using CallArgOpts = common::EnumBitSet<CallArgOpt>;

  struct Settings {
    // The text is appended here; null: to a string of the generator's own.
    std::string* output = nullptr;
    std::unordered_set<std::string>* reservedNames = nullptr;
    std::unordered_set<std::string>* fileScopeNames = nullptr;
    bool debugMode = false;
    bool compactDebugMode = false;
    parser::Program* mainProgram = nullptr;
    const SymbolGraph* dependencyGraph = nullptr;
    INodeListener* nodeListener = nullptr;
    std::shared_ptr<const DceResult> dceResult;
    const GlobalSymbolFinder* globalSymbolFinder = nullptr;
    const WrapperManager* wrapperManager = nullptr;
    const NodeModifiersManager* nodeModifiersManager = nullptr;
    const MultiImplInterfaceInfo* multiImplInterfaceInfo = nullptr;
    // Writing in chunks on threads (CodeGenChunks.cpp): the runner of the tasks and the
    // threads it has.
    common::TaskRunner taskRunner;
    size_t threads = 1;
    // Set for the generator of chunks: it decides no names, writing placeholders (see
    // NameRequests), and tells the declarations it writes or asks about in emittedLog.
    NameRequests* deferredNames = nullptr;
  };

  // What a generator of chunks did with the record of declarations written. Where the
  // generator writing all the output reads the record of all chunks before, it answers
  // for a declaration its own chunk did not record by a guess: written when the guess
  // names a chunk before as the first to record it. The declarations answered so are
  // logged, and those it recorded.
  struct EmittedLog {
    // The declarations that the chunks joined before recorded; null: none.
    const common::PointerSet<parser::Node>* joined = nullptr;
    // The chunk and the guess for the chunks not joined yet: each declaration with the
    // first chunk that recorded it in an earlier writing of the chunks; null: none.
    uint32_t chunk = 0;
    const common::PointerMap<parser::Node, uint32_t>* firstRecorded = nullptr;
    std::vector<parser::Node*> answeredAbsent;
    std::vector<parser::Node*> answeredPresent;
    std::vector<parser::Node*> marks;
    // Whether a choice depended on the text of names: a statement that wrote only names.
    bool dependsOnNames = false;

    // The guess for a declaration that the chunk did not record, logged.
    bool recordedBefore(parser::Node* declaration) {
      const uint32_t* first = firstRecorded != nullptr ? firstRecorded->find(declaration) : nullptr;
      const bool before = (joined != nullptr && joined->contains(declaration)) || (first != nullptr && *first < chunk);
      (before ? answeredPresent : answeredAbsent).push_back(declaration);
      return before;
    }
  };

  // Every pointer of the settings but the output, the main program and the listener must be set.
  explicit CodeGenImpl(const Settings& settings);
  ~CodeGenImpl() override;

  // ICodeGen
  void generate() override;
  uint32_t getCurrentLine() const override;
  int64_t getCurrentColumn() const override;
  // The bytes written: no counting while writing.
  int64_t getCurrentMark() const override { return static_cast<int64_t>(out.size()); }
  int64_t columnOfMark(int64_t mark) const override;
  void visitNode(parser::Node* node) override;
  NodeGuard callNodeListener(parser::Node* node) override {
    if (nodeListener == nullptr) return {};
    nodeListener->onNodeBefore(node);
    return {nodeListener, node};
  }
  // The bracket of an emitter made twice, for a generation with a listener and one
  // without (the listener is set for the whole generation): without one it is an
  // empty object, so that the emitter tests and keeps nothing per node.
  struct NoNodeGuard {
    // Not trivial, like the guard it stands for: a bracket held for its scope alone is
    // no unused variable.
    ~NoNodeGuard() {}  // NOLINT(modernize-use-equals-default)
    void end() {}
  };
  template <bool LISTENING>
  using NodeBracket = std::conditional_t<LISTENING, NodeGuard, NoNodeGuard>;
  template <bool LISTENING>
  NodeBracket<LISTENING> bracketNode(parser::Node* node) {
    if constexpr (LISTENING) {
      return callNodeListener(node);
    } else {
      return {};
    }
  }
  OutputBuffer& getOutput() override;
  const std::string& getObjectCreateFuncName() const override;
  std::string getThisName() const override;
  ExprOrderGuard setExprOrder(ExprOrder::Op order) override {
    return ExprOrderGuard(exprOrder, exprOrderWrapEqual, order, false);
  }
  ExprOrderGuard setExprOrderWrappingEqual(ExprOrder::Op order, bool wrapEqual) override {
    return ExprOrderGuard(exprOrder, exprOrderWrapEqual, order, wrapEqual);
  }
  ParenGuard wrapByGroupExprIfNeeded(ExprOrder::Op order) override {
    const auto context = static_cast<int32_t>(exprOrder);
    const auto own = static_cast<int32_t>(order);
    return wrapByGroupExprIf(context > own || (context == own && exprOrderWrapEqual));
  }

  using parser::Visitor::visitNode;
  using parser::VisitorNothingByDefault::visit;

  // Program frame, classes and constructors (CodeGen.cpp, CodeGenClasses.cpp).
  void visit(parser::Program* node) override;
  void visit(parser::ClassDeclaration* node) override;
  void visit(parser::ConstructorDeclaration* node) override;

  // Statements.
  void visit(parser::BlockStatement* node) override;
  void visit(parser::EmptyStatement* node) override;
  void visit(parser::ExpressionStatement* node) override;
  void visit(parser::ForHeaderStatement* node) override;
  void visit(parser::IfStatement* node) override;
  void visit(parser::LabeledStatement* node) override;
  void visit(parser::BreakStatement* node) override;
  void visit(parser::ContinueStatement* node) override;
  void visit(parser::WithStatement* node) override;
  void visit(parser::SwitchCase* node) override;
  void visit(parser::SwitchStatement* node) override;
  void visit(parser::ReturnStatement* node) override;
  void visit(parser::ThrowStatement* node) override;
  void visit(parser::TryStatement* node) override;
  void visit(parser::WhileStatement* node) override;
  void visit(parser::DoWhileStatement* node) override;
  void visit(parser::ForStatement* node) override;
  void visit(parser::ForInStatement* node) override;
  void visit(parser::DebuggerStatement* node) override;
  void visit(parser::VariableStatement* node) override;
  void visit(parser::VariableDeclaration* node) override;
  void visit(parser::FunctionDeclaration* node) override;
  void visit(parser::FunctionDeclarationLink* node) override;
  void visit(parser::StatementModifier* node) override;

  // Names and member access.
  void visit(parser::Identifier* node) override;
  void visit(parser::MemberExpression* node) override;
  void visit(parser::ThisExpression* node) override;
  void visit(parser::SuperExpression* node) override;
  void visit(parser::FormalParameter* node) override;
  void visit(parser::CastExpression* node) override;
  void visit(parser::GenericInstantiation* node) override;

  // Operators.
  void visit(parser::UnaryExpression* node) override;
  void visit(parser::BinaryExpression* node) override;
  void visit(parser::AssignmentExpression* node) override;
  void visit(parser::UpdateExpression* node) override;
  void visit(parser::LogicalExpression* node) override;
  void visit(parser::ConditionalExpression* node) override;
  void visit(parser::SequenceExpression* node) override;
  void visit(parser::GroupExpression* node) override;

  // Literals, arrays, objects and function expressions.
  void visit(parser::ArrayExpression* node) override;
  void visit(parser::Property* node) override;
  void visit(parser::ObjectExpression* node) override;
  void visit(parser::FunctionExpression* node) override;
  void visit(parser::NullLiteral* node) override;
  void visit(parser::UndefinedLiteral* node) override;
  void visit(parser::RegExpLiteral* node) override;
  void visit(parser::StringLiteral* node) override;
  void visit(parser::CharLiteral* node) override;
  void visit(parser::NumericLiteral* node) override;
  void visit(parser::BooleanLiteral* node) override;
  void visit(parser::RawExpression* node) override;
  // Whether an integer written now needs a "." after it (CodeGenLiterals.cpp).
  bool needsNumberDot() const;
  // Writes a number literal's value, "0.0" as "0"; true for that one. Inline: it runs
  // for every number, most often the constant of a conversion, and is a compare and a copy.
  bool writeNumberValue(const common::Name& value) {
    // Compared as a view: its length first, without a call for most literals.
    const bool zero = value.view() == std::string_view("0.0");
    if (zero) {
      out << '0';
    } else {
      out << value;
    }
    return zero;
  }

  // Calls and new.
  void visit(parser::CallExpression* node) override;
  void visit(parser::NewExpression* node) override;

  // Emitters of functions, variables, parameters and arguments (CodeGenFunctions.cpp).
  void generateFunction(parser::FunctionDeclaration* function);
  void generateFunctionName(parser::FunctionDeclaration* function, bool isMethod, bool isStatic, bool isGlobalObject);
  void generateParams(std::vector<std::unique_ptr<parser::Parameter>>& params, const ZorvType& functionType);
  void generateExtractingParamsForVariadicParmFunc(std::vector<std::unique_ptr<parser::Parameter>>& params,
                                                   const ZorvType& functionType);
  void generateVariable(symbol_table::Symbol* symbol);
  // A variable declaration, field telling whether it declares class fields (CodeGenStatements.cpp).
  template <bool LISTENING>
  void writeVariableDeclaration(parser::VariableDeclaration* node, bool field);
  void generateCallArguments(const ZorvType& calleeType, std::vector<std::unique_ptr<parser::Expression>>& arguments,
                             CallArgOpts options);

  // Emitters of classes and constructors (CodeGenClasses.cpp).
  void generateConstructor(parser::ConstructorDeclaration* constructor);
  void generateConstructorName(parser::ConstructorDeclaration* constructor);
  void generateStaticConstructor(parser::ConstructorDeclaration* constructor);
  void generateClassNameProperty(symbol_table::Symbol* classSymbol);
  void generatePrototypeMethod(parser::FunctionDeclaration* method, symbol_table::Class* classSymbol);
  void generatePrototypeFields(parser::ClassDeclaration* declaration);

  // The write position: the bytes of the output.
  int64_t getWritePosition() const { return static_cast<int64_t>(out.size()); }
  // In debug mode without compact mode: one space. Inline: it follows every statement.
  void writeDebugSpace() {
    if (debugMode && !compactDebugMode) [[unlikely]] {
      out << ' ';
    }
  }
  // True when the node was written before; otherwise records it and gives false.
  bool markEmitted(parser::Node* declaration);
  bool isEmitted(parser::Node* declaration) const;
  // Inline: it runs for every declarator and declaration written.
  bool isUsedNode(parser::Node* node) const { return dceResult.isUsed(node); }

  // How identifiers naming a variable declarator are written, found once per
  // declarator: what kind of variable it is, and the name the name generator gave once
  // it was asked for (asked at the same points as without the record, so the names are
  // decided in the same order). One word, the name's address with the kind in its low
  // bits: the records live through the generation, at its peak of memory. A static
  // field's qualified name is asked of the name generator, which keeps it.
  class VariableNaming {
   public:
    enum class Kind : uint8_t { UNKNOWN, LOCAL, STATIC_FIELD, INSTANCE_FIELD };
    Kind kind() const { return static_cast<Kind>(bits & KIND_BITS); }
    void setKind(Kind kind) { bits = (bits & ~KIND_BITS) | static_cast<uintptr_t>(kind); }
    // Null until set.
    const std::string* name() const { return reinterpret_cast<const std::string*>(bits & ~KIND_BITS); }
    void setName(const std::string& name) { bits = reinterpret_cast<uintptr_t>(&name) | (bits & KIND_BITS); }

   private:
    static constexpr uintptr_t KIND_BITS = 3;
    static_assert(alignof(std::string) > KIND_BITS, "a string's address leaves the kind's bits clear");
    uintptr_t bits = 0;
  };
  // The record of the declarator, its kind decided; valid until the next call. Inline:
  // it runs for every identifier naming a variable, and nearly always finds the record.
  VariableNaming& variableNamingOf(parser::VariableDeclarator* declarator) {
    VariableNaming* naming = variableNamings.find(declarator);
    if (naming == nullptr || naming->kind() == VariableNaming::Kind::UNKNOWN) [[unlikely]] {
      return newVariableNaming(declarator);
    }
    return *naming;
  }
  // The declarator's output name, asked of the name generator the first time.
  const std::string& variableName(parser::VariableDeclarator* declarator, VariableNaming& naming) {
    if (const std::string* name = naming.name()) return *name;
    const std::string& name = idGenerator.getAbiName(declarator);
    naming.setName(name);
    return name;
  }
  // Whether the statement declares class fields, as astutils::declarations::ifClassField
  // tells: it stands in a class, under its wrappers. Inline: asked of every variable
  // statement and every declarator named.
  static bool declaresClassFields(const parser::VariableStatement* statement) {
    return tree_steps::standsInClassBody(statement);
  }
  // Whether the declaration (a function or variable declarator, else false) lives in the
  // output's global namespace; found once per declaration.
  bool compiledAsGlobalObject(symbol_table::NodeBase* declaration);

 private:
  // Program frame (CodeGen.cpp).
  void generateDeclarations();
  void generateDeclaration(ICodeGen::SymbolGraph::NodeId id);
  void generateClassOfGraph(parser::ClassDeclaration* declaration, symbol_table::Class* classSymbol);
  void generateModuleCode(parser::ModuleDeclaration* module);
  void generateExternal(parser::ExternalDeclarator* declarator);
  void generateMainFileCode();
  void generatePolyfillCalls();
  // Writes the statements before the returned value of an auxiliary fully inlined call.
  void generateAuxInlinedBody(parser::Expression* init);
  ParenGuard wrapByGroupExprIf(bool condition) {
    if (!condition) return {};
    out << '(';
    return ParenGuard(out);
  }
  // The writing of the most frequent nodes, made with and without a listener (bracketNode);
  // their visits choose (CodeGenStatements.cpp, CodeGenOperators.cpp, CodeGenNames.cpp,
  // CodeGenCalls.cpp, CodeGenLiterals.cpp).
  template <bool LISTENING>
  void writeBlock(parser::BlockStatement* node);
  template <bool LISTENING>
  void writeExpressionStatement(parser::ExpressionStatement* node);
  template <bool LISTENING>
  void writeReturn(parser::ReturnStatement* node);
  template <bool LISTENING>
  void writeVariableStatement(parser::VariableStatement* node);
  template <bool LISTENING>
  void writeBinary(parser::BinaryExpression* node);
  template <bool LISTENING>
  void writeAssignment(parser::AssignmentExpression* node);
  template <bool LISTENING>
  void writeMember(parser::MemberExpression* node);
  template <bool LISTENING>
  void writeCall(parser::CallExpression* node, const global_annotation::ExpressionInfo* flags);
  template <bool LISTENING>
  void writeNew(parser::NewExpression* node);
  template <bool LISTENING>
  void writeString(parser::StringLiteral* node);
  template <bool LISTENING>
  void writeNumber(parser::NumericLiteral* node);
  // Writing in chunks (CodeGenChunks.cpp). A unit of the output that is written alone,
  // in the order of the units: a declaration of the dependency order, the opening of
  // the main file's function, one of its statements, or its end.
  struct OutputUnit {
    enum class Kind : uint8_t { DECLARATION, MAIN_OPENING, MAIN_STATEMENT, MAIN_CLOSING };
    Kind kind;
    uint32_t index;  // in the dependency order, or of the main program's statement
  };
  // Writes the declarations and the main file's code in chunks on the threads and joins
  // them; false, having written nothing, where that is not done.
  bool generateInChunks();
  void writeUnit(const OutputUnit& unit);
  // About how much a unit writes, in source lines (at least one): chunks are cut to
  // equal sums, so that no thread is left with a chunk of many large units.
  size_t unitWeight(const OutputUnit& unit) const;
  // The scope whose members a module's code writes; null where it has none.
  static const symbol_table::Scope* moduleMembers(const parser::ModuleDeclaration* module);
  // Whether the bytes written since `before` are names only, in a generator of chunks.
  bool wroteOnlyPlaceholdersSince(int64_t before) const;
  // A dictionary's backing object (CodeGenLiterals.cpp).
  void writeDictionaryBacking(parser::ObjectExpression* node);
  // An identifier that the visit does not write on its short path (CodeGenNames.cpp).
  [[gnu::noinline]] void writeIdentifier(parser::Identifier* node);
  // variableNamingOf() for a declarator without a record: makes it; given a declarator
  // with one, its record (CodeGenNames.cpp).
  VariableNaming& newVariableNaming(parser::VariableDeclarator* declarator);

 public:
  const bool debugMode;
  const bool compactDebugMode;

 private:
  // The text when the settings name no output.
  std::string ownOutput;

 public:
  // Every emitter writes here; the text lands in the settings' output.
  OutputBuffer out;
  INodeListener* const nodeListener;
  // The builder's record, shared rather than copied.
  const std::shared_ptr<const DceResult> sharedDceResult;
  const DceResult& dceResult;
  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& nodeModifiersManager;
  const SymbolGraph& dependencyGraph;
  parser::Program* const mainProgram;
  IdGenerator idGenerator;
  Converter converter;
  // The settings, for the generators of chunks.
  const Settings settings;
  // Set in a generator of chunks.
  EmittedLog* emittedLog = nullptr;
  // The units, and the dependency order they index, of a generation in chunks; a
  // generator of chunks reads its main generator's.
  std::vector<OutputUnit> units;
  std::deque<ICodeGen::SymbolGraph::NodeId> declarationOrder;
  const CodeGenImpl* unitsOwner = this;

  // Position bookkeeping, in UTF-16 units of the written text.
  int64_t lineStart = 0;
  uint32_t currentLine = 1;

  // Precedence context.
  ExprOrder::Op exprOrder = ExprOrder::Op::STMT;
  bool exprOrderWrapEqual = false;

  // Called before each member written inside a module object; empty outside one.
  std::function<void()> memberSeparatorHook;
  // Set while the members of a class are visited after its constructor.
  bool classMembersFlag = false;
  std::string objectCreateFuncName;
  // The function that makes dictionaries' backing objects; empty when the output has none.
  std::string dictionaryMakerName;
  common::PointerSet<parser::Node> emittedDeclarations;
  // Set while a wave of chunks is joined beside the writing of the next, whose
  // generators read emittedDeclarations: the declarations the join records go here
  // and join the others once the writing is done.
  common::PointerSet<parser::Node>* emittedInJoin = nullptr;
  // Keyed by declaration; only looked up, never iterated. Like the name generator's
  // caches, kept three quarters full: they live through the generation, at the peak.
  common::PointerMap<parser::Node, VariableNaming, 6> variableNamings;
  // 1 when the declaration is compiled as a global object, 2 when not.
  common::PointerMap<symbol_table::NodeBase, uint8_t, 6> globalObjectDeclarations;

  // Set while the property of a dotted member access is written.
  bool memberPropertyFlag = false;
  // Under the MEMBER context: whether it is the object of a dotted access that
  // is written (rather than a computed access's object or a callee).
  bool dottedObjectFlag = false;
};

}  // namespace zorv::compiler
