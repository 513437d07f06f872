// The intrinsic identifiers of the standard library: where each may stand, and
// the marks it leaves for the later phases.

#include <algorithm>
#include <array>
#include <string_view>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/Linker.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using parser::CallExpression;
using parser::FunctionDeclaration;
using parser::Identifier;
using parser::Node;

// The nearest ancestor that is not an expression.
Node* statementOf(Node* node) {
  // Starts at the parent, so the node itself is never the answer. For "x = (FORCE_INLINE, e)" in a
  // declaration the climb passes the sequence and the group and stops at the declarator.
  Node* current = node->parent;
  while (parser::isa<parser::Expression>(current)) current = current->parent;
  return current;
}

// The owner of the block that holds the statement.
Node* enclosingDeclarationOf(Node* statement) {
  // Two steps up: from the statement to its block, then to the block's owner. In a nested block
  // the owner is the inner construct and not the function around it, so handlers that need a
  // function get null from asFunction.
  return statement != nullptr && statement->parent != nullptr ? statement->parent->parent : nullptr;
}

FunctionDeclaration* asFunction(Node* node) {
  return isa<FunctionDeclaration>(node) ? static_cast<FunctionDeclaration*>(node) : nullptr;
}

void markFake(Node* node) {
  if (node != nullptr) annotation::markAsFake(node);
}

// The call of which the identifier is the callee, with the given argument count.
CallExpression* callOf(Identifier* identifier, size_t argumentCount) {
  auto* call = parser::dyn_cast<CallExpression>(identifier->parent);
  // Comparing the callee by identity rejects an identifier that is merely an argument of the call,
  // as in "f(allow_private)".
  if (call == nullptr || call->callee.get() != identifier || call->arguments.size() != argumentCount) return nullptr;
  return call;
}

// The leading decimal digits of a numeric literal's text.
uint32_t leadingNumber(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot wrap however long the text is:
    // "4294967296" gives 4294967295. Text such as "12.5" stops at the point and gives 12, and text
    // without a leading digit gives 0.
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

// A null node is accepted: the error is then reported at the fake location, which happens when an
// intrinsic has no enclosing declaration.
void Linker::placementError(Node* at, const std::string& text) {
  errorLog.error(ErrorCode::FreeText, {at != nullptr ? at->getLoc() : parser::SourceLocation::FAKE_LOCATION},
                 {{"text", text}});
}

void Linker::listBody(Node* declaration) {
  if (declaration == nullptr) return;
  parser::BlockStatement* body = nullptr;
  if (isa<FunctionDeclaration>(declaration)) {
    body = static_cast<FunctionDeclaration*>(declaration)->body.get();
  } else if (parser::isa<parser::ConstructorDeclaration>(declaration)) {
    body = static_cast<parser::ConstructorDeclaration*>(declaration)->body.get();
  }
  // Functions without a body and other kinds of declaration add nothing. A body with two
  // intrinsics is listed twice, and the second sweep simply finds no marked statement left.
  if (body != nullptr) blocksWithFakeStatements.push_back(body);
}

void Linker::setUnsafeCastSym(Identifier* identifier) {
  // Looked up on first use and kept in the linker. While the lookup yields null nothing is kept,
  // so the next call tries again and the identifier gets no reference.
  if (!unsafeCastSymbol) unsafeCastSymbol = globalSymbolFinder.getSymbolByFqnOrNull("System.Inner.unsafe_cast");
  if (unsafeCastSymbol) global_annotation::setSymbolNodeRefersTo(identifier, unsafeCastSymbol);
}

// One handler per intrinsic, found by name in TABLE. Each records what the
// intrinsic marks and answers false when the intrinsic is refused where it stands.
struct Linker::Intrinsics {
  // Where the intrinsic stands: the nearest ancestor that is no expression, and
  // the owner of the block that holds it.
  struct Site {
    Identifier* identifier;
    Node* statement;
    Node* declaration;
  };
  using Handler = bool (*)(Linker& linker, const Site& site);
  struct Row {
    std::string_view name;
    Handler handle;
  };

  // Relies on StdLib knowing the name, since getFakeSymbol throws for any other. A new row in
  // TABLE whose handler calls this also needs its name there.
  static void recordFakeSymbol(Identifier* identifier) {
    global_annotation::setSymbolNodeRefersTo(identifier, Loader::StdLib::getFakeSymbol(identifier->name));
  }

  // Never refuses. The internal mark goes to function declarations alone, while the body of a
  // constructor is listed for clean-up as well.
  static bool internal(Linker& linker, const Site& site) {
    recordFakeSymbol(site.identifier);
    markFake(site.identifier);
    markFake(site.statement);
    if (auto* function = asFunction(site.declaration)) annotation::markAsInternal(function);
    linker.listBody(site.declaration);
    return true;
  }

  // Has two forms. As the wrapper of an initialiser it marks the variable; anywhere else it marks
  // the declaration that owns the block.
  static bool forceInline(Linker& linker, const Site& site) {
    recordFakeSymbol(site.identifier);
    markFake(site.identifier);
    if (parser::isa<parser::VariableDeclarator>(site.statement)) {
      auto* declarator = static_cast<parser::VariableDeclarator*>(site.statement);
      annotation::markAsForceInline(declarator);
      if (declarator->symbol) declarator->symbol->forcedVariable = true;
      // The declarator is kept by plain pointer for the later unwrapping of its initialiser, so it
      // has to stay alive until then. Its statement is not marked fake, because the variable
      // itself must survive the clean-up.
      linker.forceInlineDeclarators.push_back(declarator);
      return true;
    }
    markFake(site.statement);
    if (auto* decl = parser::dyn_cast<parser::Declaration>(site.declaration)) annotation::markAsForceInline(decl);
    linker.listBody(site.declaration);
    return true;
  }

  // A flag of the function whose body the intrinsic opens; with asStatement, the
  // intrinsic must stand as a statement of its own, and a misplaced one is reported
  // at itself rather than at the declaration.
  template <void (*Mark)(FunctionDeclaration*), bool asStatement>
  static bool functionFlag(Linker& linker, const Site& site) {
    // Recorded before the placement check, so a refused intrinsic still has its symbol and its
    // fake mark; only the statement, the flag and the body listing depend on the check.
    recordFakeSymbol(site.identifier);
    markFake(site.identifier);
    FunctionDeclaration* function = asFunction(site.declaration);
    const bool alone = parser::isa<parser::ExpressionStatement>(site.statement);
    // Without asStatement, being directly in a function's body block is enough, even inside a
    // larger expression. With it, the nearest non-expression ancestor must also be an expression
    // statement, so "return DONT_CAUSE_SPLIT;" is refused.
    const bool placed = function != nullptr && (!asStatement || alone);
    if (!placed) {
      linker.placementError(asStatement ? site.identifier : site.declaration,
                            "'" + site.identifier->name.str() + "' can be used only at the beginning of the function");
      return false;
    }
    markFake(site.statement);
    Mark(function);
    linker.listBody(function);
    return true;
  }

  // The checks run from the call to its argument to the enclosing function, and the first failure
  // is the only one reported. Nothing is recorded on the identifier until all have passed.
  static bool suppressWarning(Linker& linker, const Site& site) {
    Identifier* identifier = site.identifier;
    auto* call = parser::dyn_cast<CallExpression>(identifier->parent);
    if (call == nullptr) {
      linker.placementError(identifier, "'SUPPRESS_WARNING' can only be used as a call expression");
      return false;
    }
    if (call->arguments.size() != 1) {
      linker.placementError(identifier, "'SUPPRESS_WARNING' has to have exactly one argument");
      return false;
    }
    auto* literal = parser::dyn_cast<parser::NumericLiteral>(call->arguments.front().get());
    if (literal == nullptr) {
      linker.placementError(identifier, "'SUPPRESS_WARNING' has to be an integer number");
      return false;
    }
    // Climbs through nested blocks and expressions to the nearest function declaration, so unlike
    // the flags above this intrinsic need not stand directly in the function's body.
    Node* function = identifier->parent;
    while (function != nullptr && !isa<FunctionDeclaration>(function)) function = function->parent;
    if (function == nullptr) {
      linker.placementError(identifier, "'SUPPRESS_WARNING' can only be used inside functions");
      return false;
    }
    // The suppression is tied to the location of the whole function, not to that of the call.
    linker.errorLog.suppressWarning(leadingNumber(literal->value), function->getLoc());
    recordFakeSymbol(identifier);
    markFake(identifier);
    markFake(call);
    linker.listBody(function);
    return true;
  }

  // Works from the identifier's direct parent instead of the site's statement; the two are the
  // same node when the intrinsic stands alone as "NATIVE;". Any owning declaration becomes
  // force-inline, but only a function becomes native.
  static bool native(Linker& linker, const Site& site) {
    Node* parent = site.identifier->parent;
    Node* owner = enclosingDeclarationOf(parent);
    recordFakeSymbol(site.identifier);
    markFake(site.identifier);
    markFake(parent);
    if (auto* decl = parser::dyn_cast<parser::Declaration>(owner)) annotation::markAsForceInline(decl);
    if (auto* function = asFunction(owner)) annotation::markAsNative(function);
    linker.listBody(owner);
    return true;
  }

  static bool pureSetConstructor(Linker& linker, const Site& site) {
    Node* parent = site.identifier->parent;
    Node* owner = enclosingDeclarationOf(parent);
    recordFakeSymbol(site.identifier);
    // A null owner is refused here too. The symbol is already recorded at this point, but the fake
    // marks are set only once the owner is known to be a constructor.
    if (owner == nullptr || !parser::isa<parser::ConstructorDeclaration>(owner)) {
      linker.placementError(owner, "'PURE_SET_CONSTRUCTOR' can be used only at the beginning of the constructor");
      return false;
    }
    markFake(site.identifier);
    markFake(parent);
    annotation::markedAsPureSetConstr(static_cast<parser::ConstructorDeclaration*>(owner));
    linker.listBody(owner);
    return true;
  }

  // Expects the shape "unsafe_cast<T>(x)", climbing from the identifier to the instantiation to
  // the call. It refers to the library's real symbol rather than a fake one. Without type
  // arguments the identifier is still accepted, but no call is marked as a cast.
  static bool unsafeCast(Linker& linker, const Site& site) {
    Identifier* identifier = site.identifier;
    auto* instantiation = parser::dyn_cast<parser::GenericInstantiation>(identifier->parent);
    if (instantiation == nullptr) {
      linker.setUnsafeCastSym(identifier);
      markFake(identifier);
      return true;
    }
    if (instantiation->expression.get() != identifier || instantiation->arguments.size() != 1) return false;
    auto* call = parser::dyn_cast<CallExpression>(instantiation->parent);
    // The callee comparison tells "unsafe_cast<T>(x)" from "f(unsafe_cast<T>)", where the parent
    // is also a call. The refused form still gets its symbol, but no marks.
    if (call == nullptr || call->callee.get() != instantiation || call->arguments.size() != 1) {
      linker.setUnsafeCastSym(identifier);
      return false;
    }
    markFake(identifier);
    markFake(instantiation);
    markFake(call);
    annotation::markAsUnsafeCast(call);
    linker.setUnsafeCastSym(identifier);
    return true;
  }

  // Any use other than a call with one argument is refused without an error message and leaves the
  // identifier untouched.
  static bool allowPrivate(Linker& /*linker*/, const Site& site) {
    CallExpression* call = callOf(site.identifier, 1);
    if (call == nullptr) return false;
    recordFakeSymbol(site.identifier);
    markFake(site.identifier);
    markFake(call);
    annotation::markAsAllowPrivate(call);
    return true;
  }

  // Accepts only a call with two arguments whose first is a string literal. Other shapes are
  // refused silently, before anything is recorded.
  static bool dceFlag(Linker& /*linker*/, const Site& site) {
    CallExpression* call = callOf(site.identifier, 2);
    if (call == nullptr || call->arguments.front() == nullptr ||
        !parser::isa<parser::StringLiteral>(call->arguments.front())) {
      return false;
    }
    recordFakeSymbol(site.identifier);
    markFake(site.identifier);
    markFake(call);
    annotation::markAsDceFlagCall(call);
    return true;
  }

  // Sorted by name (byte order) for the binary search.
  static constexpr auto TABLE = std::to_array<Row>({
      {"CONDITIONAL_INLINE", &functionFlag<annotation::markAsCondInline, false>},
      {"DONT_CAUSE_SPLIT", &functionFlag<annotation::markAsCantCauseSplit, true>},
      {"FORCE_INLINE", &forceInline},
      {"INTERNAL", &internal},
      {"NATIVE", &native},
      {"NO_GENERIC_RTTI_PARAMS", &functionFlag<annotation::markAsNoGenericRttiParams, false>},
      {"PURE_SET_CONSTRUCTOR", &pureSetConstructor},
      {"SUPPRESS_WARNING", &suppressWarning},
      {"allow_private", &allowPrivate},
      {"dce_flag", &dceFlag},
      {"unsafe_cast", &unsafeCast},
  });
  // A row out of order stops the build instead of making the search miss names. Equal neighbours
  // would pass, and the search would then find the first of them.
  static_assert(std::is_sorted(TABLE.begin(), TABLE.end(), [](const Row& a, const Row& b) { return a.name < b.name; }));

  static const Row* find(std::string_view name) {
    const auto* row = std::lower_bound(TABLE.begin(), TABLE.end(), name,
                                       [](const Row& r, std::string_view key) { return r.name < key; });
    // The search gives the first row not below the name, which need not match: "FOO" lands on
    // "FORCE_INLINE" and yields null.
    return row != TABLE.end() && row->name == name ? row : nullptr;
  }
};

// False means either that the name is no intrinsic or that its handler refused it; the result does
// not tell which. The match goes by name alone.
bool Linker::setFakeSymbol(Identifier* identifier) {
  const Intrinsics::Row* row = Intrinsics::find(identifier->name);
  if (row == nullptr) return false;
  Node* statement = statementOf(identifier);
  return row->handle(*this, {identifier, statement, enclosingDeclarationOf(statement)});
}

}  // namespace zorv::compiler
