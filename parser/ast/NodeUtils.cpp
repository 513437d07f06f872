/*
 * Answers questions about a syntax tree whose parent links are already set. Types and signatures
 * become text through a visitor that appends to one string, and dotted names are collected by
 * climbing from the leftmost identifier. Modifiers are wrapper nodes above the statement they
 * modify, so the modifier queries and the locations that include modifiers climb the same parent
 * chain, after stepping from a variable node to its statement. Other functions order programs by
 * length and cut them into statement ranges, and the operator tests rest on the numeric order of
 * the enums.
 */
#include "parser/ast/NodeUtils.h"

#include <algorithm>
#include <numeric>

#include "common/StringUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {

namespace {

// Appends the text of the type nodes it visits.
class _TypePrinter : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  // The string belongs to the caller and has to outlive the printer, which only appends to it.
  explicit _TypePrinter(std::string* out) : out(out) {}

  void visit(IdentifierType* node) override { *out += node->name; }

  // The object may be a membered type itself, so the recursion writes a.b.c from left to right.
  void visit(MemberedType* node) override {
    print(node->object.get());
    *out += '.';
    print(node->member.get());
  }

  void visit(NullableType* node) override {
    print(node->type.get());
    *out += '?';
  }

  void visit(ExistentType* node) override {
    print(node->type.get());
    *out += '+';
  }

  void visit(ArrayType* node) override {
    print(node->elementType.get());
    *out += common::multiply("[]", node->dimensions);
  }

  // Writes the return type, then the parameters in parentheses: a callback that returns void and
  // takes an int named a and a variadic string gives "void(int a, ...string)".
  void visit(CallbackType* node) override {
    print(node->returnType.get());
    *out += '(';
    for (size_t i = 0; i < node->cbParams.size(); ++i) {
      if (i > 0) *out += ", ";
      if (isVariadic(node, i)) *out += "...";
      print(node->cbParams[i].get());
      // The list of names may be shorter than the list of parameters and may hold nulls for
      // unnamed ones, so both are checked.
      if (i < node->cbParamNames.size() && node->cbParamNames[i]) {
        *out += ' ';
        *out += node->cbParamNames[i]->name;
      }
    }
    *out += ')';
  }

  // Separates the arguments by a bare comma, unlike the parameters of a callback: Map<string,int>.
  void visit(GenericInstantiationType* node) override {
    print(node->genericType.get());
    *out += '<';
    for (size_t i = 0; i < node->arguments.size(); ++i) {
      if (i > 0) *out += ',';
      print(node->arguments[i].get());
    }
    *out += '>';
  }

 private:
  // Lets a type with a missing part still be printed: a null child adds no text, while the
  // punctuation around it stays.
  void print(Node* node) {
    if (node != nullptr) node->accept(this);
  }

  // A parameter is variadic if either field says so: the single variadicIndex, where a negative
  // value matches no parameter, or the optional list variadicIndices.
  static bool isVariadic(const CallbackType* node, size_t i) {
    if (node->variadicIndex >= 0 && static_cast<size_t>(node->variadicIndex) == i) return true;
    if (!node->variadicIndices) return false;
    const auto& indices = *node->variadicIndices;
    return std::find(indices.begin(), indices.end(), i) != indices.end();
  }

  std::string* out;
};

// Finds the identifier type at the base of a (membered, generic) type name.
class _BaseIdGetter : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  // The search goes down the object side and through the generic type, not its arguments, so
  // a.b<c>.d ends at a.
  void visit(IdentifierType* node) override { found = node; }
  void visit(MemberedType* node) override { visitNode(node->object.get()); }
  void visit(GenericInstantiationType* node) override { visitNode(node->genericType.get()); }
  // Array and callback types have no base name: these empty overrides end the search with found
  // still null.
  void visit(ArrayType*) override {}
  void visit(CallbackType*) override {}

  IdentifierType* found = nullptr;
};

// The wrappers of the modifier chain above a modified statement, nearest
// (last written) first.
template <typename F>
void forEachModifier(const Node* modified, F&& f) {
  // Accepting null lets callers pass on the result of statementOf unchecked; no wrapper is then
  // visited.
  if (modified == nullptr) return;
  for (Node* p = modified->parent; isa<StatementModifier>(p); p = p->parent) {
    // A true result from the callback ends the climb, a false one moves on to the next wrapper
    // outward.
    if (f(static_cast<StatementModifier*>(p))) return;
  }
}

// If a modifier occurs twice, the wrapper closest to the statement wins.
StatementModifier* nearestModifier(const Node* modified, Modifiers m) {
  StatementModifier* found = nullptr;
  forEachModifier(modified, [&](StatementModifier* w) {
    if (w->modifier != m) return false;
    found = w;
    return true;
  });
  return found;
}

// The callback never stops the climb, so the last wrapper stored is the outermost one, which is
// the first written.
StatementModifier* outermostModifier(const Node* modified) {
  StatementModifier* found = nullptr;
  forEachModifier(modified, [&](StatementModifier* w) {
    found = w;
    return false;
  });
  return found;
}

// The VariableStatement that holds a declaration, or null.
const Node* statementOf(const VariableDeclaration* node) {
  // Modifiers wrap the statement, not the declaration inside it. A declaration with any other
  // parent gives null and so counts as having no modifiers.
  if (node == nullptr || node->parent == nullptr || !isa<VariableStatement>(node->parent)) return nullptr;
  return node->parent;
}

// Goes up two levels, from declarator to declaration to statement, so the declarators of one
// declaration share the same modifiers.
const Node* statementOf(const VariableDeclarator* node) {
  if (node == nullptr || node->parent == nullptr) return nullptr;
  const Node* declaration = node->parent;
  if (declaration->parent == nullptr || !isa<VariableStatement>(declaration->parent)) return nullptr;
  return declaration->parent;
}

// Starts at the parent, so a class passed in doesn't find itself, and in nested classes the
// innermost one is returned.
const ClassDeclaration* enclosingClass(const Node* node) {
  for (const Node* p = node->parent; p != nullptr; p = p->parent) {
    if (isa<ClassDeclaration>(p)) return static_cast<const ClassDeclaration*>(p);
  }
  return nullptr;
}

// Functions that return a reference need a string that outlives the call; a temporary empty string
// would dangle.
const std::string EMPTY_TEXT;

// The node's location with its start moved to the wrapper's start.
SourceLocation withStartOf(const Node* node, const StatementModifier* wrapper) {
  // The end stays that of the node. Without a wrapper the location is returned unchanged.
  SourceLocation loc = node->getLoc();
  if (wrapper != nullptr) loc.start = wrapper->getLoc().start;
  return loc;
}

}  // namespace

// Peels off the modifier wrappers, however many there are. The cast is unchecked but holds, since
// the kind table has only ParameterModifier and FormalParameter in the Parameter family.
FormalParameter* nodeutils::getFormalParameter(Parameter* p) {
  while (isa<ParameterModifier>(p)) p = static_cast<ParameterModifier*>(p)->wrapped.get();
  return static_cast<FormalParameter*>(p);
}

const FormalParameter* nodeutils::getFormalParameter(const Parameter* p) {
  // The cast is harmless because the other overload only reads the nodes, and the result is const
  // again.
  return getFormalParameter(const_cast<Parameter*>(p));
}

std::string nodeutils::annotationTypeToString(Type* t) {
  std::string text;
  if (t != nullptr) {
    _TypePrinter printer(&text);
    t->accept(&printer);
  }
  return text;
}

std::string nodeutils::parameterTypeToString(const std::unique_ptr<Parameter>& p) {
  const FormalParameter* formal = getFormalParameter(p.get());
  if (formal == nullptr) return {};
  std::string text = formal->isVariadic ? "..." : "";
  return text + annotationTypeToString(formal->type.get());
}

std::string nodeutils::functionToString(const std::string& name, Type* returnType, const ParamList& params) {
  std::string text;
  if (returnType != nullptr) text = annotationTypeToString(returnType);
  if (!name.empty()) {
    if (!text.empty()) text += ' ';
    text += name;
  }
  text += '(';
  for (size_t i = 0; i < params.size(); ++i) {
    if (i > 0) text += ", ";
    text += parameterTypeToString(params[i]);
    const FormalParameter* formal = getFormalParameter(params[i].get());
    if (formal != nullptr && formal->id) {
      text += ' ';
      text += formal->id->name;
    }
  }
  text += ')';
  return text;
}

std::string nodeutils::functionTypeToString(const std::shared_ptr<Type>& returnType, const ParamList& params) {
  return functionToString(EMPTY_TEXT, returnType.get(), params);
}

bool nodeutils::isMemberedId(const std::string& s) { return s.find('.') != std::string::npos; }

// The id has to be the leftmost name of the chain, because the property of each member access
// above it is appended. The first computed access ends the text: for a.b[c].d, starting at a, the
// result is "a.b".
std::string nodeutils::getFullMemberedNonComputedId(const Identifier* id) {
  std::string text = id->name;
  for (const Node* p = id->parent; isa<MemberExpression>(p); p = p->parent) {
    const auto* member = static_cast<const MemberExpression*>(p);
    if (member->computed || !member->property || !isa<Identifier>(member->property)) break;
    text += '.';
    text += static_cast<const Identifier*>(member->property.get())->name;
  }
  return text;
}

std::string nodeutils::getFullMemberedNonComputedId(const IdentifierType* t) {
  std::string text = t->name;
  for (const Node* p = t->parent; p != nullptr; p = p->parent) {
    // Generic instantiations are passed over without ending the climb, so A<T>.B, starting at A,
    // gives "A.B".
    if (isa<GenericInstantiationType>(p)) continue;
    if (!isa<MemberedType>(p)) break;
    const auto* membered = static_cast<const MemberedType*>(p);
    text += '.';
    if (membered->member) text += membered->member->name;
  }
  return text;
}

// Named is a mixin, so the node behind it has to be fetched first. In the kind table only
// Identifier and IdentifierType have this mixin, which is why the second cast needs no test.
std::string nodeutils::getFullMemberedNonComputedId(const Named* n) {
  const Node* node = const_cast<Named*>(n)->node();
  if (isa<Identifier>(node)) return getFullMemberedNonComputedId(static_cast<const Identifier*>(node));
  return getFullMemberedNonComputedId(static_cast<const IdentifierType*>(node));
}

// Follows the object side through computed accesses too: a[0].b gives a. If the chain starts with
// something else, such as a call, the result is null.
Identifier* nodeutils::getFirstObjectId(Expression* e) {
  while (isa<MemberExpression>(e)) e = static_cast<MemberExpression*>(e)->object.get();
  return isa<Identifier>(e) ? static_cast<Identifier*>(e) : nullptr;
}

IdentifierType* nodeutils::getBaseIdOfMemberedType(Type* t) {
  _BaseIdGetter getter;
  getter.visitNode(t);
  return getter.found;
}

// The reference points into the tree, so it is valid only as long as the identifier lives. A
// function without an id gives the shared empty string.
const std::string& nodeutils::getFunctionName(FunctionDeclaration* f) { return f->id ? f->id->name : EMPTY_TEXT; }

// A constructor node has no id of its own, so its name is that of the nearest enclosing class, or
// empty if there is no class or the class has no id.
const std::string& nodeutils::getConstructorClassName(ConstructorDeclaration* c) {
  const ClassDeclaration* owner = enclosingClass(c);
  return owner != nullptr && owner->id ? owner->id->name : EMPTY_TEXT;
}

const std::string& nodeutils::getFunctionName(ConstructorDeclaration* c) { return getConstructorClassName(c); }

bool nodeutils::hasModifier(Declaration* node, Modifiers m) { return nearestModifier(node, m) != nullptr; }
bool nodeutils::hasModifier(VariableStatement* node, Modifiers m) { return nearestModifier(node, m) != nullptr; }
bool nodeutils::hasModifier(VariableDeclaration* node, Modifiers m) {
  return nearestModifier(statementOf(node), m) != nullptr;
}
bool nodeutils::hasModifier(VariableDeclarator* node, Modifiers m) {
  return nearestModifier(statementOf(node), m) != nullptr;
}
// An external declarator sits directly below the statement that modifiers wrap, so one step up is
// enough here.
bool nodeutils::hasModifier(ExternalDeclarator* node, Modifiers m) {
  return node != nullptr && nearestModifier(node->parent, m) != nullptr;
}

bool nodeutils::hasStaticModifier(Declaration* node) { return hasModifier(node, Modifiers::STATIC); }
bool nodeutils::hasStaticModifier(VariableStatement* node) { return hasModifier(node, Modifiers::STATIC); }
bool nodeutils::hasStaticModifier(VariableDeclaration* node) { return hasModifier(node, Modifiers::STATIC); }
bool nodeutils::hasStaticModifier(VariableDeclarator* node) { return hasModifier(node, Modifiers::STATIC); }
bool nodeutils::hasStaticModifier(ExternalDeclarator* node) { return hasModifier(node, Modifiers::STATIC); }

template <typename T>
StatementModifier* nodeutils::getModifierNode(T* node, Modifiers m) {
  // Variable nodes are looked up through their statement, while the other types are wrapped by
  // modifiers themselves. The choice is made at compile time because statementOf has overloads
  // only for the two variable types.
  if constexpr (std::is_same_v<T, VariableDeclaration> || std::is_same_v<T, VariableDeclarator>) {
    return nearestModifier(statementOf(node), m);
  } else {
    return nearestModifier(node, m);
  }
}

// The template body is in a source file, so other sources can link only against the types
// instantiated here. A new node type needs its own line.
template StatementModifier* nodeutils::getModifierNode(ClassDeclaration*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(InterfaceDeclaration*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(EnumDeclaration*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(VariableDeclarator*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(VariableStatement*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(VariableDeclaration*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(FunctionDeclaration*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(ConstructorDeclaration*, Modifiers);
template StatementModifier* nodeutils::getModifierNode(ConversionRule*, Modifiers);

// Depends on the order of the enum: the values before STATIC are the access modifiers, so a new
// one has to be placed there and any other modifier after them.
bool nodeutils::isAccessModifier(Modifiers m) {
  return static_cast<uint32_t>(m) < static_cast<uint32_t>(Modifiers::STATIC);
}

// Wrappers of other kinds are skipped: for "public static class A" the climb passes static and
// returns the wrapper of public.
StatementModifier* nodeutils::getLastAccessModifierNode(const Declaration* d) {
  StatementModifier* found = nullptr;
  forEachModifier(d, [&](StatementModifier* w) {
    if (!isAccessModifier(w->modifier)) return false;
    found = w;
    return true;
  });
  return found;
}

SourceLocation nodeutils::getLocByValue(Node* n) { return n->getLoc(); }

// Covers all the modifiers: "public static class A {}" starts at public.
SourceLocation nodeutils::getLocationWithModifiers(const Declaration* d) {
  if (!d->loc) return SourceLocation::FAKE_LOCATION;
  return withStartOf(d, outermostModifier(d));
}

// The start moves to the outermost modifier that is in the set. With only STATIC in it, "public
// static class A {}" starts at static; with no match the node's own location is returned.
SourceLocation nodeutils::getLocWithAllAvailableModifiers(const Declaration* d, common::EnumBitSet<Modifiers> set) {
  StatementModifier* outermost = nullptr;
  forEachModifier(d, [&](StatementModifier* w) {
    if (set.test(w->modifier)) outermost = w;
    return false;
  });
  return withStartOf(d, outermost);
}

SourceLocation nodeutils::getLocationWithModifier(const Declaration* d, Modifiers m) {
  if (!d->loc) return SourceLocation::FAKE_LOCATION;
  return withStartOf(d, nearestModifier(d, m));
}

// The modifier comes from the statement around the declarator, but the end remains the
// declarator's own.
SourceLocation nodeutils::getLocationWithModifier(const VariableDeclarator* d, Modifiers m) {
  if (!d->loc) return SourceLocation::FAKE_LOCATION;
  return withStartOf(d, nearestModifier(statementOf(d), m));
}

SourceLocation nodeutils::getLocationWithAccessModifier(const Declaration* d) {
  return withStartOf(d, getLastAccessModifierNode(d));
}

// Reorders the pointers, not the locations they point to. Entries with the same start may end up
// in any order, as std::sort isn't stable.
void nodeutils::sortLocations(std::vector<SourceLocation*>& locs) {
  std::sort(locs.begin(), locs.end(),
            [](const SourceLocation* a, const SourceLocation* b) { return a->start < b->start; });
}

void nodeutils::sortLocations(std::vector<SourceLocation>& locs) {
  std::sort(locs.begin(), locs.end(),
            [](const SourceLocation& a, const SourceLocation& b) { return a.start < b.start; });
}

// A missing node, a node without a location and a file without a known path count as library code
// too, so only nodes with a real source file pass as user code.
bool nodeutils::isStdLibNode(const Node* n) {
  if (n == nullptr || !n->loc) return true;
  const SourceFileId file = n->loc.file();
  return SourceFiles::isStdLib(file) || SourceFiles::path(file) == nullptr;
}

// Counts up to the first library program, so the user programs have to stand at the front: user,
// user, library, user gives 2.
size_t nodeutils::countUserPrograms(const std::vector<std::unique_ptr<Program>>& programs) {
  size_t count = 0;
  while (count < programs.size() && !isStdLibNode(programs[count].get())) ++count;
  return count;
}

void nodeutils::forEachScope(const std::vector<std::unique_ptr<Program>>& programs, size_t count,
                             const std::function<void(const symbol_table::Scope&)>& visit) {
  std::vector<const symbol_table::Scope*> scopes;
  for (size_t i = 0; i < count && i < programs.size(); ++i) {
    const symbol_table::SymbolTable* table = programs[i]->symbolTable.get();
    if (table != nullptr && table->fileScope) scopes.push_back(table->fileScope.get());
  }
  // An explicit stack takes the place of recursion, so deep nesting doesn't use up the call stack.
  // Each scope is visited before its children, and the last one pushed comes first.
  while (!scopes.empty()) {
    const symbol_table::Scope* scope = scopes.back();
    scopes.pop_back();
    visit(*scope);
    for (const auto& child : scope->children) scopes.push_back(child.get());
  }
}

// Returns indices and leaves the programs where they are. The count must not exceed the number of
// programs, since the comparison indexes them unchecked.
std::vector<size_t> nodeutils::longestProgramsFirst(const std::vector<std::unique_ptr<Program>>& programs,
                                                    size_t count) {
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  // Programs of equal length keep their order, which makes the result repeatable: lengths of 10,
  // 40 and 10 give 1, 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return linesOf(*programs[a]) > linesOf(*programs[b]); });
  return order;
}

// Cuts each body into consecutive ranges that don't cross from one program to the next. With 10
// lines per range, statements of 4, 7 and 3 lines give [0, 2) and [2, 3). A statement isn't split,
// so a long one can make its range much larger than asked; an empty body gives no range.
std::vector<nodeutils::StatementRange> nodeutils::statementRanges(const std::vector<std::unique_ptr<Program>>& programs,
                                                                  size_t count, size_t linesPerRange) {
  std::vector<StatementRange> ranges;
  for (size_t i = 0; i < count && i < programs.size(); ++i) {
    Program* program = programs[i].get();
    size_t begin = 0;
    size_t lines = 0;
    for (size_t at = 0; at < program->body.size(); ++at) {
      const SourceLocation location = program->body[at]->getLoc();
      const bool spans = !location.isFake() && location.end.line > location.start.line;
      lines += spans ? location.end.line - location.start.line + 1 : 1;
      if (lines >= linesPerRange || at + 1 == program->body.size()) {
        // The end is exclusive and the next range begins there, so no statement is left out or
        // taken twice.
        ranges.push_back({program, begin, at + 1});
        begin = at + 1;
        lines = 0;
      }
    }
  }
  return ranges;
}

// This is the distance between the lines, so a one-line program gives 0, as does one without a
// location. The test for a reversed location keeps the unsigned subtraction from wrapping around.
uint32_t nodeutils::linesOf(const Program& program) {
  const SourceLocation location = program.getLoc();
  return location.isFake() || location.end.line < location.start.line ? 0 : location.end.line - location.start.line;
}

// Measures from the start of the first statement to the end of the last, so blank lines between
// statements count here, though they don't when statementRanges cuts the ranges.
uint32_t nodeutils::linesOf(const StatementRange& range) {
  if (range.begin >= range.end || !range.program->body[range.begin] || !range.program->body[range.end - 1]) return 0;
  const SourceLocation first = range.program->body[range.begin]->getLoc();
  const SourceLocation last = range.program->body[range.end - 1]->getLoc();
  return first.isFake() || last.isFake() || last.end.line < first.start.line ? 0 : last.end.line - first.start.line;
}

std::vector<size_t> nodeutils::longestRangesFirst(const std::vector<StatementRange>& ranges) {
  std::vector<uint32_t> lines(ranges.size());
  // The lengths are worked out once per range, so the comparison in the sort only reads two
  // numbers.
  for (size_t i = 0; i < ranges.size(); ++i) lines[i] = linesOf(ranges[i]);
  std::vector<size_t> order(ranges.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a] > lines[b]; });
  return order;
}

namespace {
uint32_t value(BinaryExpression::Op op) { return static_cast<uint32_t>(op); }
uint32_t value(AssignmentExpression::Op op) { return static_cast<uint32_t>(op); }
}  // namespace

// The operator tests compare enum values, so reordering the operators would change their answers.
// Arithmetic takes 0 to 4 in BinaryExpression but 1 to 5 in AssignmentExpression, whose values are
// shifted up by one; value 0 there belongs to no group.
bool nodeutils::isArithmeticOperator(BinaryExpression::Op op) { return value(op) < 5; }
bool nodeutils::isArithmeticOperator(AssignmentExpression::Op op) { return value(op) >= 1 && value(op) <= 5; }
bool nodeutils::isBitWiseOperator(BinaryExpression::Op op) { return value(op) >= 5 && value(op) <= 10; }
bool nodeutils::isBitWiseOperator(AssignmentExpression::Op op) { return value(op) >= 6 && value(op) <= 11; }
bool nodeutils::isCmpOperator(BinaryExpression::Op op) { return value(op) >= 11 && value(op) <= 18; }
// The equality operators are the first four of the eight that isCmpOperator accepts.
bool nodeutils::isEqualOperator(BinaryExpression::Op op) { return value(op) >= 11 && value(op) <= 14; }

// Undoes the shift between the two enums: assignment value 3 becomes binary value 2.
// COALESCE_ASSIGN has its own test because it doesn't follow the shift. Other operators give 0,
// which is also the answer for value 1, so a caller has to know that the operator is a compound
// one.
BinaryExpression::Op nodeutils::getBinaryOperatorFromAssignment(AssignmentExpression::Op op) {
  if (op == AssignmentExpression::Op::COALESCE_ASSIGN) return BinaryExpression::Op::COALESCE;
  if (value(op) >= 1 && value(op) <= 11) return static_cast<BinaryExpression::Op>(value(op) - 1);
  return static_cast<BinaryExpression::Op>(0);
}

// The set is built on the first call and shared by later ones. The macro turns each entry of the
// included list into one element with its comma.
const std::unordered_set<std::string>& nodeutils::getJavaScriptReservedWord() {
  static const std::unordered_set<std::string> words = {
#define ZORV_RESERVED_WORD(word) word,
#include "parser/ast/JsReservedWords.inc"
#undef ZORV_RESERVED_WORD
  };
  return words;
}

}  // namespace zorv::parser
