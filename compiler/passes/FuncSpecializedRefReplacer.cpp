/*
 * Redirects member references in place to specialised symbols, either by walking whole programs or
 * by going through a list of sites gathered earlier. Targets copies the symbols of interest from
 * the finder and answers a first check by symbol; PImpl repeats those tests, picks the replacement
 * by static type and edits the trees. Both entry points reach the same two handlers:
 * optimizeConsoleLogCall, which runs before a call's children are visited, and replaceIfRequired,
 * which runs once the places inside an access are done. Where no specialised symbol is found, the
 * reference stays as it was.
 */
#include "compiler/passes/FuncSpecializedRefReplacer.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/IInternalFuncGenerator.h"
#include "compiler/generators/ToStringSpecializationGen.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace records = global_annotation;
using parser::CallExpression;
using parser::Expression;
using parser::MemberExpression;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

namespace {

// Goes by the declared name alone, so a toString of any class passes. A symbol declared by
// something other than a function declaration gives false.
bool isToStringMethod(symbol_table::Symbol* symbol) {
  const auto* declaration = parser::dyn_cast<parser::FunctionDeclaration>(tree_steps::nodeOf(symbol));
  return declaration != nullptr && declaration->id && declaration->id->name == "toString";
}

}  // namespace

FuncSpecializedRefReplacer::Targets::Targets(const GlobalSymbolFinder& finder) {
  // Returning here leaves `used` false and the symbols null; both mayRewrite overloads test `used`
  // before they look at a symbol.
  if (!finder.isStdLibUsed()) return;
  used = true;
  consoleLog = finder.getSystemConsoleLogSym();
  consoleError = finder.getSystemConsoleErrorSym();
  arraySort = finder.getSystemArraySortSym();
  arrayJoin = finder.getSystemArrayJoinSym();
  arrayJoinSep = finder.getSystemArrayJoinSepSym();
  functionLength = finder.getSystemFunctionLengthSym();
}

bool FuncSpecializedRefReplacer::Targets::mayRewrite(CallExpression* call) const {
  if (!used || !call->callee) return false;
  const SymbolPtr& callee = records::getSymbolOfDecl(call->callee.get());
  // The null test matters: a callee without a symbol would otherwise equal a console symbol that
  // is null itself.
  return callee && (callee == consoleLog || callee == consoleError);
}

// Accepts more than ends up rewritten: whether a specialisation exists depends on the object's
// type, which only replaceIfRequired looks into.
bool FuncSpecializedRefReplacer::Targets::mayRewrite(MemberExpression* member) const {
  if (!used || member->computed) return false;
  const SymbolPtr& symbol = records::getSymbolOfDecl(member);
  if (!symbol) return false;
  // The pointer comparisons come first, so the declaration is looked up only for a symbol that
  // matches none of them.
  if (symbol != arrayJoin && symbol != arrayJoinSep && symbol != arraySort && symbol != functionLength &&
      !isToStringMethod(symbol.get())) {
    return false;
  }
  return astutils::declarations::ifStructMethod(symbol);
}

// Keeps no state from one node to the next: the fields are set in the constructor and a walk
// changes only the trees and their records. This lets run(sites) start at any node.
class FuncSpecializedRefReplacer::PImpl final
    : public parser::SkipTypeAnnotations<parser::VisitorVisitChildrenByDefault> {
 public:
  PImpl(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstModifyHelper& helper,
        ToStringSpecializationGen& toStringGen, IInternalFuncGenerator& internalFuncs)
      : finder(finder),
        wrappers(wrappers),
        creator(helper.getNodeCreator()),
        toStringGen(toStringGen),
        internalFuncs(internalFuncs),
        targets(finder),
        arraySort(targets.arraySort),
        consoleLog(targets.consoleLog),
        consoleError(targets.consoleError),
        arrayJoin(targets.arrayJoin),
        arrayJoinSep(targets.arrayJoinSep),
        functionLength(targets.functionLength) {
    // The string-only targets stay null and sortTable stays empty here; both run overloads return
    // on the same test before using them.
    if (!finder.isStdLibUsed()) return;
    auto* console = finder.getSystemConsoleSymbol().get();
    // A null result is kept and tested in optimizeConsoleLogCall, which then leaves the callee
    // alone.
    logOfStrings = finder.getValidMethodWithParams(console, "_log_of_strings", {Types::STRING()});
    errorOfStrings = finder.getValidMethodWithParams(console, "_error_of_strings", {Types::STRING()});
    const SymbolPtr numbers = finder.getSystemArraySortForNumbersSym();
    const SymbolPtr natives = finder.getSystemArraySortForOtherNativesSym();
    // Element types in neither list, such as class types, find no entry later and keep the generic
    // sort.
    for (const ZorvType* type : {&Types::BYTE(), &Types::SIGNED_BYTE(), &Types::SHORT(), &Types::UNSIGNED_SHORT(),
                                 &Types::INT(), &Types::UNSIGNED_INT(), &Types::DOUBLE(), &Types::CHAR()}) {
      sortTable.emplace(*type, numbers);
    }
    for (const ZorvType* type : {&Types::BOOLEAN(), &Types::EXTERNAL(), &Types::STRING()}) {
      sortTable.emplace(*type, natives);
    }
  }

  void run(Programs& programs) {
    if (!finder.isStdLibUsed()) return;
    for (auto& program : programs) visitNode(program.get());
  }

  // Each site is handled as the walk would at its place; a rewritten call is
  // walked whole, and the sites inside it are passed over.
  void run(const Sites& sites) {
    if (!finder.isStdLibUsed()) return;
    for (size_t i = 0; i < sites.size();) {
      const Site& site = sites[i];
      if (site.node == nullptr) {
        ++i;
      } else if (auto* call = parser::dyn_cast<CallExpression>(site.node)) {
        visit(call);
        // Visiting the call has already covered its subtree, so stepping by one would handle the
        // inner sites twice. A call at index 2 with end 5 covers entries 3 and 4, and the loop
        // goes on at 5. `end` must be greater than the call's own index, or the loop would not
        // advance.
        i = site.end;
      } else {
        // The cast relies on a site being either a call or a member access. Children are not
        // visited here, since accesses inside this one have earlier entries of their own.
        replaceIfRequired(static_cast<MemberExpression*>(site.node));
        ++i;
      }
    }
  }

  using SkipTypeAnnotations::visit;

  void visit(CallExpression* node) override {
    const SymbolPtr& callee = records::getSymbolOfDecl(node->callee.get());
    if (callee && (callee == consoleLog || callee == consoleError)) {
      // The rewrite replaces the callee's record: the choice is taken before it.
      const bool isLog = callee == consoleLog;
      optimizeConsoleLogCall(node, isLog);
    }
    // Comes after the rewrite so that the toString members just put around the arguments reach
    // replaceIfRequired and can be specialised in turn.
    visitChildren(node);
  }

  // A member is edited in place, so the walk tracks no slots.
  void visit(MemberExpression* node) override {
    visitChildren(node);
    replaceIfRequired(node);
  }

 private:
  // object.member becomes object.<new name referring to the symbol>.
  void replaceFuncRefTo(MemberExpression* member, const SymbolPtr& symbol) {
    // The callers pass a local, a field or a table entry as `symbol`, not the reference read from
    // this member's record, which is reset below.
    auto property =
        creator.createIdentifier(false, member->scope.lock(), TypeCreator::createFromSymbol(symbol), symbol);
    property->parent = member;
    member->property = std::move(property);
    // replaceIfRequired reads the symbol from the member, not from its property, so both have to
    // change together.
    records::resetSymbolNodeRefersTo(member, symbol);
  }

  // With a toString symbol for both types, log(a, b) becomes a call of the string-only variant
  // with a.toString() and b.toString().
  void optimizeConsoleLogCall(CallExpression* call, bool isLog) {
    for (auto& argument : call->arguments) {
      const ZorvType& type = records::getZorvType(argument.get());
      const ZorvType classType = wrappers.hasWrapper(type) ? wrappers.getWrapperOf(type) : type;
      const SymbolPtr toString = finder.getToStringSymOf(classType);
      if (!toString) continue;
      // The move empties the argument slot, which is refilled at the end of the same pass.
      auto member = creator.createMemberExpression(std::move(argument), toString, Types::NONE());
      auto converted = creator.createCallExpression(std::move(member), {}, Types::NONE());
      converted->parent = call;
      argument = std::move(converted);
    }
    const SymbolPtr target = isLog ? logOfStrings : errorOfStrings;
    if (!target || !isa<MemberExpression>(call->callee)) return;
    replaceFuncRefTo(static_cast<MemberExpression*>(call->callee.get()), target);
    // Code that checks arguments against the callee's recorded type, as ImplicitCastInserter does,
    // then sees the string-only signature.
    records::insertType(call->callee.get(), TypeCreator::createFunctionTypeParamsByValue(
                                                Types::VOID(), {Types::STRING()}, {"messages"}, 0));
  }

  void replaceIfRequired(MemberExpression* member) {
    // A computed access, as in a[i], has an expression in the property's place and no member name
    // to exchange.
    if (member->computed) return;
    // Read in place; a replacement below is the last use of the record.
    const SymbolPtr& symbol = records::getSymbolOfDecl(member);
    if (!symbol || !astutils::declarations::ifStructMethod(symbol)) return;
    if (isToStringMethod(symbol.get())) {
      if (SymbolPtr specialised = toStringGen.getToStringSpecializationFor(member))
        replaceFuncRefTo(member, specialised);
      return;
    }
    if (symbol == arrayJoin || symbol == arrayJoinSep) {
      if (SymbolPtr specialised = toStringGen.getArrayJoinSpecializationFor(member))
        replaceFuncRefTo(member, specialised);
    } else if (symbol == arraySort) {
      replaceArrayMethod(member);
    } else if (symbol == functionLength) {
      replaceFunctionLengthProperty(member);
    }
  }

  void replaceArrayMethod(MemberExpression* member) {
    const ZorvType& objectType = records::getZorvType(member->object.get());
    ZorvType element;
    // Array kinds carry their element type themselves; for other types it is the first generic
    // argument, which therefore must exist.
    switch (objectType.getKind()) {
      case ZorvType::Kind::ARRAY:
      case ZorvType::Kind::MIXED_ARRAY:
      case ZorvType::Kind::EMPTY_ARRAY:
        element = objectType.getArrayElementType();
        break;
      default:
        element = objectType.getGenericArgs()->at(0).type;
        break;
    }
    if (element.isNonEmptyTypedArray() && element.getMultiArrayElementType() == Types::CHAR()) {
      element = TypeCreator::createArrayType(Types::CHAR(), 1, parser::VarianceKind::NONE);
    }
    // A type outside the table and a null symbol in it both leave the generic sort in place.
    if (auto found = sortTable.find(element); found != sortTable.end() && found->second) {
      replaceFuncRefTo(member, found->second);
    }
  }

  void replaceFunctionLengthProperty(MemberExpression* member) {
    const ZorvType& objectType = records::getZorvType(member->object.get());
    // A type that is not callable itself must carry the callable as its first generic argument.
    const ZorvType callable =
        objectType.getKind() == ZorvType::Kind::CALLABLE ? objectType : objectType.getGenericArgs()->at(0).type;
    if (SymbolPtr length = internalFuncs.getSystemFunctionLengthForType(callable)) replaceFuncRefTo(member, length);
  }

  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
  AstNodeCreator& creator;
  ToStringSpecializationGen& toStringGen;
  IInternalFuncGenerator& internalFuncs;
  // Must stay declared before the symbols below: members are initialised in declaration order, and
  // the constructor copies those symbols out of this one.
  const Targets targets;
  SymbolPtr arraySort;
  SymbolPtr consoleLog;
  SymbolPtr consoleError;
  SymbolPtr arrayJoin;
  SymbolPtr arrayJoinSep;
  SymbolPtr functionLength;
  SymbolPtr logOfStrings;
  SymbolPtr errorOfStrings;
  // Keyed by element type, filled once in the constructor and only read afterwards.
  std::unordered_map<ZorvType, SymbolPtr> sortTable;
};

// The symbol lookups happen during construction, so the finder must be able to answer them by
// then.
FuncSpecializedRefReplacer::FuncSpecializedRefReplacer(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                                       AstModifyHelper& helper, ToStringSpecializationGen& toStringGen,
                                                       IInternalFuncGenerator& internalFuncs)
    : impl(std::make_unique<PImpl>(finder, wrappers, helper, toStringGen, internalFuncs)) {}

// Defined here because deleting through the unique_ptr needs the complete PImpl, which the header
// only declares.
FuncSpecializedRefReplacer::~FuncSpecializedRefReplacer() = default;

void FuncSpecializedRefReplacer::specializeMethodCalls(Programs& programs) { impl->run(programs); }

// Nodes are edited through the raw pointers in the list, so their trees must still be alive.
void FuncSpecializedRefReplacer::specializeMethodCalls(const Sites& sites) { impl->run(sites); }

}  // namespace zorv::compiler
