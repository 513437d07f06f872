// Members of classes and interfaces chosen by their exact signature: methods,
// constructors, conversion rules, the library members the compiler calls, and
// the library's polyfills.

#include <cctype>
#include <string>
#include <type_traits>
#include <utility>

#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/IDeclarationTyper.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/GenericArgType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using symbol_table::Symbol;
using Kind = ZorvType::Kind;
using Opt = GlobalSymbolFinder::FindMethodOpt;

namespace {

const std::string TO_STRING = "toString";
// Constructors are looked up as a member of this name, so methods and constructors share one
// lookup and differ only in the declaration type it accepts.
const std::string CONSTRUCTOR = "<this>";

// The parameter types of a function type for count arguments (-1: as declared);
// null for a type that has none, such as a class type that stands for no function.
ZorvType::TypeListPtr paramTypesOf(const ZorvType& type, int count) {
  // Follows the first generic argument through nested class types until something other than a
  // STRUCT is reached. A class type without arguments anywhere on that path ends in null, so
  // getParamTypes below is not asked about it.
  for (const ZorvType* reached = &type; reached->getKind() == Kind::STRUCT;) {
    const auto& args = reached->getGenericArgs();
    if (!args || args->empty()) return nullptr;
    reached = &args->front().type;
  }
  // Asks the outer type, not the one reached: the loop only establishes that a non-class type lies
  // at the end of the chain.
  return type.getParamTypes(count);
}

// A null list equals nothing, not even an empty request: "no parameter list" and "a list of zero
// parameters" stay distinct. Otherwise the lists must agree in length, order and each type, with
// no conversion considered.
bool equalTypes(const ZorvType::TypeListPtr& declared, const std::vector<ZorvType>& requested) {
  return declared != nullptr && *declared == requested;
}

// Both fit tests call this before they read parameters or the variadic position, so a candidate
// whose type is missing or erroneous is passed over instead of compared.
bool isUsable(const ZorvType& type) { return type.getKind() != Kind::NONE && type.getKind() != Kind::ERROR; }

// The type recorded before a pass added parameters, else the recorded type;
// nothing is computed.
ZorvType recordedFunctionType(Node* node) {
  // A node that is no Declaration cannot carry an original function type, so it goes straight to
  // the recorded type.
  auto* declaration = parser::dyn_cast<Declaration>(node);
  if (declaration != nullptr && annotation::hasOrigFuncType(declaration)) {
    return annotation::getOrigFuncType(declaration);
  }
  return global_annotation::getExistingZorvType(node);
}

// A member that is no overload set: the parameter count first, the variadic
// position after the adjustment, and the parameters expanded to the count.
bool fitsAsSingleMember(const Symbol& candidate, const std::vector<ZorvType>& params, int32_t variadicIndex,
                        const GlobalSymbolFinder::TypeAdjuster& adjust) {
  // A candidate without a syntax node has no type to compare and never fits.
  auto* node = parser::dyn_cast<Node>(candidate.node);
  if (node == nullptr) return false;
  ZorvType type = recordedFunctionType(node);
  // The count is compared on the type before adjustment, so a candidate with the wrong number of
  // parameters is dropped without running the adjuster.
  if (!isUsable(type) || type.getFormalParamsNumber() != params.size()) return false;
  // An empty std::function throws when called, hence the test. The adjuster may rewrite the type,
  // so the variadic position and the parameter types are read only afterwards.
  if (adjust) adjust(type);
  if (type.getVariadicParamIndx() != variadicIndex) return false;
  // Passes the requested count, whereas an overload is compared with its parameters as declared.
  // The count was already matched above, so the two lists can differ only in their types.
  return equalTypes(paramTypesOf(type, static_cast<int>(params.size())), params);
}

// One function of an overload set: its type computed when missing, the variadic
// position before the adjustment, and the parameters as declared.
template <class Decl>
bool fitsAsOverload(const Symbol& function, const std::vector<ZorvType>& params, int32_t variadicIndex,
                    const GlobalSymbolFinder::TypeAdjuster& adjust, const IDeclarationTyper& typer) {
  // Filters the set by declaration kind: a function whose node is not a Decl is skipped, and the
  // caller goes on to the next one.
  auto* declaration = parser::dyn_cast<Decl>(function.node);
  if (declaration == nullptr) return false;
  // The original type wins, so parameters added by a pass do not hide the function from a search
  // by its source signature. Without one the typer is asked, unlike for a single member, where
  // only a recorded type counts.
  ZorvType type =
      annotation::hasOrigFuncType(declaration) ? annotation::getOrigFuncType(declaration) : typer.typeOf(declaration);
  // With a requested position of -1 this drops the variadic overloads, so a variadic function is
  // found only by a caller that names its position.
  if (!isUsable(type) || type.getVariadicParamIndx() != variadicIndex) return false;
  if (adjust) adjust(type);
  return equalTypes(paramTypesOf(type, -1), params);
}

// A rule of the class that converts in the direction it is asked for.
bool conversionRuleFits(const Symbol& rule, const symbol_table::Struct* owner, ConversionRule::Direction direction,
                        const IDeclarationTyper& typer) {
  // The direction is checked before the type, so the typer is not asked about a rule that converts
  // the other way.
  auto* declaration = parser::dyn_cast<ConversionRule>(rule.node);
  if (declaration == nullptr || declaration->direction != direction) return false;
  const ZorvType type = typer.typeOf(declaration);
  if (type.getKind() == Kind::ERROR) return false;
  const auto params = paramTypesOf(type, -1);
  // Guards front() below, which is undefined on an empty list. Only the first parameter is
  // examined.
  if (!params || params->empty()) return false;
  const ZorvType& param = params->front();
  const ZorvType& result = type.getReturnType();
  // An export rule takes the class and returns an external value; an import rule takes an external
  // value and returns the class. For EXPORT, external is therefore the result and own the
  // parameter, and for IMPORT the roles swap.
  const ZorvType& external = direction == ConversionRule::Direction::EXPORT ? result : param;
  const ZorvType& own = direction == ConversionRule::Direction::EXPORT ? param : result;
  // The owner is compared by identity of the symbol, so a rule over a base or derived class does
  // not fit. The kind is tested first, so the struct symbol is read only from a STRUCT type.
  return external.isExternal() && own.getKind() == Kind::STRUCT && own.getStructSymbol().get() == owner;
}

}  // namespace

// Finds the named member, then decides by its shape: a single member is taken as it is or tested
// by fitsAsSingleMember, while an overload set is searched with fitsAsOverload. The public
// operations differ only in the declaration type, the options and the adjuster they pass. Null
// means that nothing fits; no error is raised here.
template <class Decl>
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::_getClassMethodWithParams(
    symbol_table::Struct* symbol, const std::string& name, const std::vector<ZorvType>& params, int32_t variadicIndex,
    FindMethodOpts options, const TypeAdjuster& adjust) const {
  // Callers may pass the symbol of a type or a lookup unchecked: null simply finds nothing.
  if (symbol == nullptr) return nullptr;
  if constexpr (std::is_same_v<Decl, FunctionDeclaration>) {
    // Every interface value is an object: its toString() is System.Object's.
    if (symbol->kind == Symbol::Kind::INTERFACE && name == TO_STRING && params.empty()) {
      // Object is a class, so the recursive call does not enter this branch again. The adjuster is
      // dropped, as there are no parameters for it to change. Without the library the result is
      // null, even if the interface declares a toString of its own.
      const ClassPtr object = getSystemObjectSymbol();
      return object ? _getClassMethodWithParams<Decl>(object.get(), name, params, variadicIndex, options, {}) : nullptr;
    }
  }
  // Without INCLUDE_INHERITED a member that exists only in a base is not found, and the search
  // ends with null.
  const SymbolPtr candidate =
      options.test(Opt::INCLUDE_INHERITED) ? symbol->lookupProperty(name) : symbol->lookupPropertyLocally(name);
  if (!candidate) return nullptr;
  if (candidate->kind != Symbol::Kind::OVERLOAD) {
    // Here params, variadicIndex and adjust are all ignored: a sole "join" without parameters
    // would be returned even for a request with one string. Callers that need a checked signature
    // must leave this option out.
    if (options.test(Opt::ACCEPT_NOT_OVERLOADED)) return candidate;
    return fitsAsSingleMember(*candidate, params, variadicIndex, adjust) ? candidate : nullptr;
  }
  // The first function that fits wins, in the order of the set. ACCEPT_NOT_OVERLOADED has no
  // effect here: even a set with one function is compared by signature.
  for (const auto& function : candidate->getAllOverloadedFuncs()) {
    if (fitsAsOverload<Decl>(*function, params, variadicIndex, adjust, *typer)) return function;
  }
  return nullptr;
}

// The header only declares the template and its body is in this source file, so other translation
// units link against these two instantiations. A further declaration type needs its own line here.
template GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::_getClassMethodWithParams<FunctionDeclaration>(
    symbol_table::Struct*, const std::string&, const std::vector<ZorvType>&, int32_t, FindMethodOpts,
    const TypeAdjuster&) const;
template GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::_getClassMethodWithParams<ConstructorDeclaration>(
    symbol_table::Struct*, const std::string&, const std::vector<ZorvType>&, int32_t, FindMethodOpts,
    const TypeAdjuster&) const;

// ---- Entry points ----

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getValidMethodWithParams(symbol_table::Struct* symbol,
                                                                           const std::string& name,
                                                                           const std::vector<ZorvType>& params) const {
  // -1 stands for "no variadic parameter", so among overloads only non-variadic ones can match.
  return getValidMethodWithParams(symbol, name, params, -1);
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getValidMethodWithParams(symbol_table::Struct* symbol,
                                                                           const std::string& name,
                                                                           const std::vector<ZorvType>& params,
                                                                           int32_t variadicIndex) const {
  // Searches the own members only. The signature matters just when the name is overloaded, so a
  // result does not prove that the parameter types agree.
  return _getClassMethodWithParams<FunctionDeclaration>(symbol, name, params, variadicIndex,
                                                        FindMethodOpts{Opt::ACCEPT_NOT_OVERLOADED}, {});
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getMethodWithParamsOrNull(symbol_table::Struct* symbol,
                                                                            const std::string& name,
                                                                            const std::vector<ZorvType>& params,
                                                                            const TypeAdjuster& adjust) const {
  // The empty option set makes the lookup strict: own members only, and a single member is
  // compared too.
  return _getClassMethodWithParams<FunctionDeclaration>(symbol, name, params, -1, {}, adjust);
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getMethodWithParamsOrNull(symbol_table::Struct* symbol,
                                                                            const std::string& name,
                                                                            const ZorvType& functionType,
                                                                            const TypeAdjuster& adjust) const {
  // Anything but a function type has no parameters to look for.
  if (functionType.getKind() != Kind::CALLABLE) return nullptr;
  // The list is dereferenced, which relies on the kind test above. The variadic position comes
  // from the same function type, so a variadic type finds only a function variadic at the same
  // place.
  return _getClassMethodWithParams<FunctionDeclaration>(symbol, name, *functionType.getParamTypes(-1),
                                                        functionType.getVariadicParamIndx(), {}, adjust);
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getValidClassConstrWithParams(
    const std::string& classFqn, const std::vector<ZorvType>& params) const {
  // A missing root module is an internal error here, while a name that is not resolved below an
  // existing module comes back as null.
  const SymbolPtr found = getValidSymbolByFqn(classFqn);
  // The kind test has to precede asClass(); an interface or a method of that name also gives null.
  if (!found || found->kind != Symbol::Kind::CLASS) return nullptr;
  return getValidClassConstrWithParams(found->asClass(), params, {});
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getValidClassConstrWithParams(symbol_table::Class* symbol,
                                                                                const std::vector<ZorvType>& params,
                                                                                const TypeAdjuster& adjust) const {
  // Constructors of base classes are not considered. A class with a single constructor yields that
  // one whatever params says, and only an overloaded constructor is chosen by its types.
  return _getClassMethodWithParams<ConstructorDeclaration>(symbol, CONSTRUCTOR, params, -1,
                                                           FindMethodOpts{Opt::ACCEPT_NOT_OVERLOADED}, adjust);
}

// ---- Conversion rules ----

namespace {

// Only the rules declared in this class declaration count, never a merged set.
GlobalSymbolFinder::SymbolPtr conversionRuleOrNull(symbol_table::Struct* symbol, ConversionRule::Direction direction,
                                                   const IDeclarationTyper& typer) {
  if (symbol == nullptr) return nullptr;
  const std::string name = direction == ConversionRule::Direction::EXPORT ? "<export>" : "<import>";
  const GlobalSymbolFinder::SymbolPtr candidate = symbol->lookupPropertyLocally(name);
  if (!candidate) return nullptr;
  if (candidate->kind != Symbol::Kind::OVERLOAD) {
    // A rule on its own is checked as strictly as one of a set; there is no shortcut for single
    // members as there is for methods.
    return conversionRuleFits(*candidate, symbol, direction, typer) ? candidate : nullptr;
  }
  // Takes the local functions of the set, where the method lookup takes all of them, so that a
  // rule merged in from elsewhere is not attributed to this class.
  for (const auto& rule : candidate->getLocalOverloadedFuncs()) {
    if (conversionRuleFits(*rule, symbol, direction, typer)) return rule;
  }
  return nullptr;
}

}  // namespace

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getExportConversionRuleOrNull(symbol_table::Struct* symbol) const {
  return conversionRuleOrNull(symbol, ConversionRule::Direction::EXPORT, *typer);
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getImportConversionRuleOrNull(symbol_table::Struct* symbol) const {
  return conversionRuleOrNull(symbol, ConversionRule::Direction::IMPORT, *typer);
}

// ---- Library members ----

namespace {

// A method of a library class, a single member taken as it is.
GlobalSymbolFinder::SymbolPtr libraryMethod(const GlobalSymbolFinder& finder, const GlobalSymbolFinder::ClassPtr& owner,
                                            const std::string& name, const std::vector<ZorvType>& params,
                                            int32_t variadicIndex = -1) {
  // The class getters return null without the library, and this one test passes that on for all
  // the operations below.
  if (!owner) return nullptr;
  return finder._getClassMethodWithParams<FunctionDeclaration>(
      owner.get(), name, params, variadicIndex, GlobalSymbolFinder::FindMethodOpts{Opt::ACCEPT_NOT_OVERLOADED}, {});
}

}  // namespace

// clang-format off
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemArraySortSym() const { return libraryMethod(*this, getSystemArraySymbol(), "sort", {}); }
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemArraySortForNumbersSym() const { return libraryMethod(*this, getSystemArraySymbol(), "_sortNumbers", {}); }
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemArraySortForOtherNativesSym() const { return libraryMethod(*this, getSystemArraySymbol(), "_sortFullNative", {}); }
// Shares its name with the next operation. When "join" is overloaded, the empty list picks the
// function without parameters and {STRING} the one that takes a separator.
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemArrayJoinSym() const { return libraryMethod(*this, getSystemArraySymbol(), "join", {}); }
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemArrayJoinSepSym() const { return libraryMethod(*this, getSystemArraySymbol(), "join", {Types::STRING()}); }
// The final 0 asks for a function whose first parameter is the variadic one, with the list
// {System.Object}. An overload over another type fails the type comparison, and a non-variadic one
// has position -1. Without the library the object type is NONE, but the null owner returns before
// it is used.
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemConsoleLogSym() const { return libraryMethod(*this, getSystemConsoleSymbol(), "log", {getSystemObjectType()}, 0); }
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemConsoleErrorSym() const { return libraryMethod(*this, getSystemConsoleSymbol(), "error", {getSystemObjectType()}, 0); }
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemFunctionLengthSym() const { return libraryMethod(*this, getSystemFunctionSymbol(), "length", {}); }
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSystemFunctionLengthForExternalSym() const { return libraryMethod(*this, getSystemFunctionSymbol(), "_lengthExternal", {}); }
// Looks for a method, not a constructor: callers get the function that creates the exception.
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getKeyUnavailableExceptionCreator() const { return libraryMethod(*this, getKeyUnavailableExceptionSymbol(), "createForKey", {Types::STRING()}); }
// clang-format on

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getCastExceptionStrConstructor() const {
  // Without the library there is no System module to be strict about.
  if (!useStdLib) return nullptr;
  // The module lookup behind this is strict, so with the library in use a missing System module is
  // an internal error rather than null.
  return getValidClassConstrWithParams("System.Exceptions.CastException", {Types::STRING()});
}

// Inherited members count, so a class that declares no toString yields the one of a base. An
// interface is redirected to System.Object by the lookup. When toString is not overloaded, the
// member is returned without a look at its parameters.
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getToStringSymOf(const ZorvType& type) const {
  return _getClassMethodWithParams<FunctionDeclaration>(
      type.getStructSymbol().get(), TO_STRING, {}, -1,
      FindMethodOpts{Opt::ACCEPT_NOT_OVERLOADED, Opt::INCLUDE_INHERITED}, {});
}

// ---- Polyfills ----

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getPolyfill(const std::string& name) const {
  // Comes before the class lookup, which throws std::out_of_range for a class name it does not
  // know. Each class named in the table must therefore be one that getSystemClassSymbolByName
  // accepts.
  if (!WrapperManager::POLYFILLED_METHODS.contains(name)) return nullptr;
  // For "Array.indexOf" the root name is "Array" and the member name "indexOf".
  const ClassPtr owner = getSystemClassSymbolByName(astutils::expressions::getRootName(name));
  if (!owner) return nullptr;

  // The reference stays valid if the outer map grows, since std::unordered_map does not move its
  // elements on rehashing.
  auto& known = polyfills[owner.get()];
  const std::string member = astutils::expressions::getMemberName(name);
  // Tests for the presence of the entry, not for a non-null value: a stored null means the search
  // was made and found nothing, and it is not repeated.
  if (auto it = known.find(member); it != known.end()) return it->second;

  // "indexOf" has the polyfill "_polyfillIndexOf".
  std::string polyfillName = member;
  if (!polyfillName.empty()) {
    // The cast to unsigned char is required because std::toupper is undefined for negative values
    // other than EOF, which a plain char may hold.
    polyfillName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(polyfillName[0])));
  }
  SymbolPtr found = libraryMethod(*this, owner, "_polyfill" + polyfillName, {});
  // Stored under the plain member name, the key used by the search above, not under the polyfill's
  // name. A null result is stored as well.
  known.emplace(member, found);
  return found;
}

}  // namespace zorv::compiler
