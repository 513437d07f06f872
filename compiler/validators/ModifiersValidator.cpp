/*
 * Judges modifiers from three sides: where a keyword may stand, whether a use may reach a
 * declaration, and which keywords a method or conversion rule may combine. Placement starts from
 * the wrapper nodes around a declaration, while the later checks ask for the collected modifier
 * sets. Access checks compare the declaration's scope with the scope and module the analysis
 * currently stands in, so they must run while it is at the use. Problems go to the shared error
 * log; a false result follows a report, but not every report makes the result false.
 */
#include "compiler/validators/ModifiersValidator.h"

#include <string_view>
#include <unordered_map>

#include "common/EnumBitSet.h"
#include "common/StrictLookup.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/ISemanticAnalysis.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::isa;
using parser::Modifiers;
using parser::Node;
using parser::SourceLocation;
using parser::Statement;
using parser::StatementModifier;
using symbol_table::Symbol;
using tree_steps::firstNonModifierAncestor;
using tree_steps::nodeOf;

namespace {

using ModifierSet = common::EnumBitSet<Modifiers>;

// The code of a misplaced non-access modifier. PROTOTYPE is never written and
// has no entry: asking for it is an internal error.
ErrorCode misplacedModifierCode(Modifiers modifier) {
  // Access modifiers have no entry either, so callers must sort them out first, as
  // raiseErrorModifierCannotBeUsedOn does.
  static const std::unordered_map<Modifiers, ErrorCode> codes = {
      {Modifiers::FINAL, ErrorCode::FinalNotAllowed},          {Modifiers::STATIC, ErrorCode::StaticNotAllowed},
      {Modifiers::VIRTUAL, ErrorCode::VirtualNotOnMethod},     {Modifiers::OVERRIDE, ErrorCode::OverrideNotOnMethod},
      {Modifiers::OVERWRITE, ErrorCode::OverwriteNotOnMethod}, {Modifiers::ABSTRACT, ErrorCode::AbstractNotAllowed},
      {Modifiers::PROPERTY, ErrorCode::PropertyNotOnMethod},
  };
  return common::strictAt(codes, modifier);
}

// What an abstract class member must not write: static, final, override,
// overwrite (and the never written PROTOTYPE).
const std::vector<Modifiers>& abstractMemberList() {
  static const std::vector<Modifiers> list =
      NodeModifiers::listOfAllBut({Modifiers::PRIVATE, Modifiers::PROTECTED, Modifiers::PUBLIC, Modifiers::PROPERTY,
                                   Modifiers::ABSTRACT, Modifiers::VIRTUAL});
  return list;
}

template <class T>
T* wrappedModifier(T* wrapper) {
  // Null once the wrapped node is no modifier of the same kind, which ends the inward walks over a
  // chain.
  return dyn_cast<T>(wrapper->wrapped.get());
}

// The own location of the wrapper nearest the declaration that carries the modifier.
template <class T>
SourceLocation keywordLocation(T* declaration, Modifiers modifier) {
  StatementModifier* wrapper = parser::nodeutils::getModifierNode(declaration, modifier);
  // A modifier that no wrapper carries, such as an implied one, has no place to point at and gets
  // the fake location.
  return wrapper != nullptr ? wrapper->getLoc() : SourceLocation::FAKE_LOCATION;
}

bool isStructDeclaration(const Node* node) {
  return isa<parser::ClassDeclaration>(node) || isa<parser::InterfaceDeclaration>(node);
}

}  // namespace

ModifiersValidator::ModifiersValidator(const NodeModifiersManager& modifiers, const CastChecker& castChecker,
                                       ISemanticAnalysis& analysis, ErrorLog* errorLog)
    : modifiers(modifiers), castChecker(castChecker), analysis(analysis), errorLog(errorLog) {}

// ---- placement and duplicates ----

Statement* ModifiersValidator::getActualModified(StatementModifier* wrapper) {
  Statement* statement = wrapper->wrapped.get();
  while (auto* inner = dyn_cast<StatementModifier>(statement)) statement = inner->wrapped.get();
  return statement;
}

bool ModifiersValidator::isClassMethod(Statement* statement) {
  // Wrappers between the function and its class are skipped, so a method counts the same with or
  // without modifiers. Functions of modules and interfaces fail the second test.
  return isa<parser::FunctionDeclaration>(statement) &&
         isa<parser::ClassDeclaration>(firstNonModifierAncestor(statement));
}

bool ModifiersValidator::isConstructor(Statement* statement) { return isa<parser::ConstructorDeclaration>(statement); }

bool ModifiersValidator::isField(Statement* statement) {
  auto* variables = dyn_cast<parser::VariableStatement>(statement);
  return variables != nullptr && astutils::declarations::ifClassField(variables);
}

bool ModifiersValidator::isClassOrInterfaceMethod(Statement* statement) {
  auto* function = dyn_cast<parser::FunctionDeclaration>(statement);
  return function != nullptr && astutils::declarations::ifStructMethod(function);
}

bool ModifiersValidator::validateAccessModified(StatementModifier* wrapper, Statement* modified) {
  // Access is judged by the place of the declaration, not its kind: the owner must be a class, an
  // interface or a module, so a declaration local to a function body is refused.
  const Node* owner = firstNonModifierAncestor(wrapper);
  // A dotted module declaration introduces its innermost component, which stands
  // in a module. Its modifiers stay on the outermost component when the file
  // begins with an import, and are still judged where the declaration puts them.
  const auto* module = dyn_cast<parser::ModuleDeclaration>(modified);
  return isStructDeclaration(owner) || isa<parser::ModuleDeclaration>(owner) ||
         (module != nullptr && module->wrapsNestedModule);
}

bool ModifiersValidator::validateStaticModified(StatementModifier*, Statement* modified) {
  return isConstructor(modified) || isField(modified) || isClassMethod(modified) ||
         isa<parser::ConversionRule>(modified);
}

// A variable statement passes wherever it stands, local or field, unlike under static, where it
// must be a class field.
bool ModifiersValidator::validateFinalModified(StatementModifier*, Statement* modified) {
  return isa<parser::ClassDeclaration>(modified) || isa<parser::VariableStatement>(modified) || isClassMethod(modified);
}

bool ModifiersValidator::validatePropertyModified(StatementModifier*, Statement* modified) {
  return isClassOrInterfaceMethod(modified);
}

bool ModifiersValidator::validateAbstractModified(StatementModifier*, Statement* modified) {
  return isa<parser::ClassDeclaration>(modified) || isClassMethod(modified);
}

bool ModifiersValidator::validateVirtualModified(StatementModifier*, Statement* modified) {
  return isClassMethod(modified);
}

bool ModifiersValidator::validateOverrideModified(StatementModifier*, Statement* modified) {
  return isClassMethod(modified);
}

bool ModifiersValidator::validateOverwriteModified(StatementModifier*, Statement* modified) {
  return isClassMethod(modified);
}

// Handles one wrapper at a time: the chain is searched for duplicates just from its outermost
// wrapper, while placement is judged for the single keyword this wrapper holds. Two misplaced
// keywords on a declaration thus give two errors when both wrappers are visited.
void ModifiersValidator::validateStatementModifier(StatementModifier* wrapper) {
  validateDuplicatedModifiers(wrapper);
  Statement* modified = getActualModified(wrapper);
  bool allowed = false;
  switch (wrapper->modifier) {
    case Modifiers::PUBLIC:
    case Modifiers::PROTECTED:
    case Modifiers::PRIVATE:
      allowed = validateAccessModified(wrapper, modified);
      break;
    case Modifiers::STATIC:
      allowed = validateStaticModified(wrapper, modified);
      break;
    case Modifiers::FINAL:
      allowed = validateFinalModified(wrapper, modified);
      break;
    case Modifiers::PROPERTY:
      allowed = validatePropertyModified(wrapper, modified);
      break;
    case Modifiers::ABSTRACT:
      allowed = validateAbstractModified(wrapper, modified);
      break;
    case Modifiers::VIRTUAL:
      allowed = validateVirtualModified(wrapper, modified);
      break;
    case Modifiers::OVERRIDE:
      allowed = validateOverrideModified(wrapper, modified);
      break;
    case Modifiers::OVERWRITE:
      allowed = validateOverwriteModified(wrapper, modified);
      break;
    default:
      break;
  }
  if (!allowed) raiseErrorModifierCannotBeUsedOn(wrapper->getLoc(), wrapper->modifier);
}

void ModifiersValidator::validateParameterModifier(parser::ParameterModifier* wrapper) {
  validateDuplicatedModifiers(wrapper);
  if (wrapper->modifier != Modifiers::FINAL) raiseErrorModifierCannotBeUsedOn(wrapper->getLoc(), wrapper->modifier);
}

void ModifiersValidator::validateExpressionModifier(parser::ExpressionModifier* wrapper) {
  validateDuplicatedModifiers(wrapper);
  // No keyword is accepted on an expression, so each wrapper is reported.
  raiseErrorModifierCannotBeUsedOn(wrapper->getLoc(), wrapper->modifier);
}

void ModifiersValidator::raiseErrorModifierCannotBeUsedOn(const SourceLocation& location, Modifiers modifier) {
  // Access keywords share one code that takes the keyword as a parameter; they must be tested
  // first because misplacedModifierCode has no entry for them.
  if (parser::nodeutils::isAccessModifier(modifier)) {
    errorLog->error(ErrorCode::AccessModifierOutsideMember, {location}, {{"modifier", parser::to_string(modifier)}});
  } else {
    errorLog->error(misplacedModifierCode(modifier), {location});
  }
}

template <class T>
std::vector<T*> ModifiersValidator::getDifferentAccessModifierNodes(T* wrapper) {
  std::vector<T*> found;
  // Looks inward from the wrapper, not outward, so the caller must pass the outermost access
  // modifier to find them all.
  for (T* below = wrappedModifier(wrapper); below != nullptr; below = wrappedModifier(below)) {
    if (parser::nodeutils::isAccessModifier(below->modifier) && below->modifier != wrapper->modifier)
      found.push_back(below);
  }
  return found;
}

template <class T>
void ModifiersValidator::validateDuplicatedModifiers(T* wrapper) {
  // An inner wrapper leaves at once, because the walk from the outermost one covers the whole
  // chain; without this, the same pair could be reported again from further in.
  if (isa<T>(wrapper->parent)) return;
  const auto report = [this](ErrorCode code, T* first, const std::vector<T*>& others, const std::string& keyword) {
    ErrorLog::Locations locations{parser::nodeutils::getLocByValue(first)};
    for (T* other : others) locations.push_back(parser::nodeutils::getLocByValue(other));
    if (keyword.empty()) {
      errorLog->error(code, locations);
    } else {
      errorLog->error(code, locations, {{"modifier", keyword}});
    }
  };
  ModifierSet handled;
  for (T* current = wrapper; current != nullptr; current = wrappedModifier(current)) {
    const Modifiers modifier = current->modifier;
    if (handled.test(modifier)) continue;
    handled.set(modifier);
    const bool access = parser::nodeutils::isAccessModifier(modifier);
    // The first access keyword answers for all three. In `public static public private static`,
    // `public` yields one duplicate error for its second occurrence and one SeveralAccessModifiers
    // error for `private`; the first `static` yields one duplicate error; the remaining wrappers
    // are skipped. In `public private private` the repeated `private` appears just in the
    // SeveralAccessModifiers error.
    if (access) handled.set(Modifiers::PUBLIC).set(Modifiers::PROTECTED).set(Modifiers::PRIVATE);
    std::vector<T*> same;
    for (T* below = wrappedModifier(current); below != nullptr; below = wrappedModifier(below)) {
      if (below->modifier == modifier) same.push_back(below);
    }
    if (!same.empty())
      report(access ? ErrorCode::DuplicateAccessModifier : ErrorCode::DuplicateModifier, current, same,
             parser::to_string(modifier));
    if (access) {
      const std::vector<T*> different = getDifferentAccessModifierNodes(current);
      if (!different.empty()) report(ErrorCode::SeveralAccessModifiers, current, different, std::string());
    }
  }
}

// The template body lives in this source file, so each wrapper type used from elsewhere needs its
// instantiation here; a new kind would otherwise fail to link.
template void ModifiersValidator::validateDuplicatedModifiers(StatementModifier*);
template void ModifiersValidator::validateDuplicatedModifiers(parser::ParameterModifier*);
template void ModifiersValidator::validateDuplicatedModifiers(parser::ExpressionModifier*);

// ---- access levels ----

bool ModifiersValidator::validateMemberAccessLevel(Node* user, Node* declaration, const std::string& fqn,
                                                   const SourceLocation& location) {
  // A member reached through a call marked as allowing private access passes before access levels
  // are looked at.
  if (auto* member = dyn_cast<parser::MemberExpression>(user)) {
    auto* call = dyn_cast<parser::CallExpression>(member->object.get());
    if (call != nullptr && annotation::isMarkAsAllowPrivate(call)) return true;
  }
  // The usual cases, a use inside the declaring scope and a public member, are
  // decided without a copy of the name.
  const std::string_view fqnView(fqn);
  // For `a.b.C.m` the declaring scope is `a.b.C`; a name without a dot has the empty scope.
  const size_t dot = fqnView.rfind('.');
  const std::string_view scopeView = dot == std::string_view::npos ? std::string_view() : fqnView.substr(0, dot);
  // A use in the very same scope passes whatever the modifier. Scopes nested in it do not match
  // here and go on to the tests below.
  if (analysis.getCurrentScopeName() == scopeView) return true;
  const NodeModifiers::Set access = modifiers.fromNode(declaration).modifiers;
  if (access.test(Modifiers::PUBLIC)) return true;
  const std::string declaringScope(scopeView);
  const bool isProtected = access.test(Modifiers::PROTECTED);
  // A member of a module may be used, even when private, from any scope whose current module is
  // the declaring one, for example from inside a class of that module, where the scope names
  // differ.
  if (astutils::declarations::ifParentScopeIsModule(declaration)) {
    parser::ModuleDeclaration* module = analysis.getCurrentModule();
    if (module != nullptr) {
      const auto symbol = astutils::symbols::getMainModuleSymbolOfNode(module);
      if (symbol && symbol->fqn == declaringScope) return true;
    }
  }
  // The two ways to a protected member exclude each other. Inside a submodule of the declaring
  // scope a protected member passes and a private one is refused; elsewhere a protected struct
  // member still passes from a derived class. A private member gets no further chance in either
  // branch.
  if (astutils::expressions::isSuperModuleOf(declaringScope, analysis.getCurrentScopeName())) {
    if (isProtected) return true;
  } else if (isProtected && astutils::declarations::ifStructMember(declaration) &&
             validateAccessFromSubclass(user, declaration)) {
    return true;
  }
  // A fake location means the caller had none of its own, so the error points at the use.
  return reportAccess(declaration, fqn, declaringScope, location.isFake() ? user->getLoc() : location);
}

// A protected class member is reached from a class derived from the member's
// class. A member of an interface has no declaring class and is refused.
bool ModifiersValidator::validateAccessFromSubclass(Node* user, Node* declaration) const {
  // Only the nearest enclosing classes count: a class nested inside a derived class is judged by
  // its own bases.
  auto* userClass = tree_steps::nearestAncestor<parser::ClassDeclaration>(user);
  auto* declaringClass = tree_steps::nearestAncestor<parser::ClassDeclaration>(declaration);
  if (userClass == nullptr || declaringClass == nullptr) return false;
  const auto userSymbol = astutils::node_symbols::getSymbolOfNode(userClass);
  const auto declaringSymbol = astutils::node_symbols::getSymbolOfNode(declaringClass);
  return userSymbol && declaringSymbol && userSymbol->isChildOf(declaringSymbol.get());
}

// Returns false throughout so that validateMemberAccessLevel can hand the result straight on.
// Conversion rules and constructors are described by direction or signature with the declaring
// scope, other members by their full name.
bool ModifiersValidator::reportAccess(Node* declaration, const std::string& fqn, const std::string& declaringScope,
                                      const SourceLocation& location) {
  const ErrorLog::Locations locations{location, parser::nodeutils::getLocByValue(declaration)};
  if (auto* rule = dyn_cast<parser::ConversionRule>(declaration)) {
    errorLog->error(ErrorCode::InaccessibleConversion, locations,
                    {{"export_or_import", parser::to_string(rule->direction)}, {"fqn", declaringScope}});
  } else if (auto* constructor = dyn_cast<parser::ConstructorDeclaration>(declaration)) {
    errorLog->error(
        ErrorCode::InaccessibleConstructor, locations,
        {{"signature", parser::nodeutils::lookups::funcSignatureAsString(constructor)}, {"fqn", declaringScope}});
  } else {
    errorLog->error(ErrorCode::InaccessibleMember, locations, {{"fqn", fqn}});
  }
  return false;
}

// True also means that there was nothing to judge: a cast lacking a part, a source or target type
// that is NONE or ERROR, a cast that uses no conversion rule, or a rule without a declaration
// node.
bool ModifiersValidator::validateCastExprAccessModifier(parser::CastExpression* cast) {
  if (!cast->expression || !cast->type) return true;
  const ZorvType& source = global_annotation::getExistingZorvType(cast->expression.get());
  const ZorvType& target = global_annotation::getExistingZorvType(cast->type.get());
  for (const ZorvType* type : {&source, &target}) {
    if (type->getKind() == ZorvType::Kind::NONE || type->getKind() == ZorvType::Kind::ERROR) return true;
  }
  if (castChecker.getCastType(source, target) != CastChecker::CAST_VIA_RULE) return true;
  const std::shared_ptr<Symbol> rule = castChecker.getConversionRuleSym(source, target);
  Node* declaration = nodeOf(rule.get());
  if (declaration == nullptr) return true;
  return validateMemberAccessLevel(cast, declaration, rule->fqn, SourceLocation::FAKE_LOCATION);
}

namespace {

// The getter of the property pair recorded on the node; null for anything else,
// also for a property with a single accessor.
std::shared_ptr<Symbol> pairedGetter(const parser::Expression* node) {
  const std::shared_ptr<Symbol> annotated = global_annotation::getSymbolOfDecl(node);
  if (!annotated || annotated->kind != Symbol::Kind::GETTER_AND_SETTER) return nullptr;
  return annotated->asGetterAndSetter()->getter;
}

bool isStaticDeclaration(Node* node) {
  auto* declaration = parser::dyn_cast<parser::Declaration>(node);
  return declaration != nullptr && parser::nodeutils::hasStaticModifier(declaration);
}

}  // namespace

bool ModifiersValidator::validateAuxGetterSymbolAccessModifiers(parser::Identifier* identifier,
                                                                const std::shared_ptr<Symbol>& symbol,
                                                                const ZorvType&) {
  // The getter is judged just where the property stands on both sides, being read as well as
  // written, as in `p += 1`; other uses pass here unexamined.
  if (!modifiers.isProperty(symbol.get()) || !astutils::expressions::isLeftAndRightHandSide(identifier)) return true;
  const std::shared_ptr<Symbol> getter = pairedGetter(identifier);
  Node* declaration = nodeOf(getter.get());
  if (declaration == nullptr) return true;
  bool ok = validateMemberAccessLevel(identifier, declaration, getter->fqn, SourceLocation::FAKE_LOCATION);
  // A bare name has no receiver, so a getter that is not static needs an instance context. This
  // test runs even after an access error, so one use can give two reports.
  if (!isStaticDeclaration(declaration) && analysis.isInStaticContext()) {
    errorLog->error(ErrorCode::NonStaticWithoutInstance, {identifier->getLoc()}, {{"fqn", getter->fqn}});
    ok = false;
  }
  return ok;
}

bool ModifiersValidator::validateAuxGetterSymbolAccessModifiers(parser::MemberExpression* member,
                                                                const std::shared_ptr<Symbol>& symbol,
                                                                const ZorvType&) {
  if (!modifiers.isProperty(symbol.get()) || !astutils::expressions::isLeftAndRightHandSide(member)) return true;
  const std::shared_ptr<Symbol> getter = pairedGetter(member);
  Node* declaration = nodeOf(getter.get());
  // The receiver is needed to tell a struct name from an instance, so a member without one passes.
  if (declaration == nullptr || !member->object) return true;
  bool ok = validateMemberAccessLevel(member, declaration, getter->fqn, SourceLocation::FAKE_LOCATION);
  const bool isStatic = isStaticDeclaration(declaration);
  const bool namesStruct = astutils::expressions::getKindOfNodeDecl(member->object.get()) == 1;
  // Receiver and getter must match: a struct name needs a static getter, an instance one that is
  // not static. Reaching a static getter through `this` has its own code.
  if (namesStruct && !isStatic) {
    errorLog->error(ErrorCode::NonStaticWithoutInstance, {member->getLoc()}, {{"fqn", getter->fqn}});
    ok = false;
  } else if (!namesStruct && isStatic) {
    errorLog->error(isa<parser::ThisExpression>(member->object.get()) ? ErrorCode::StaticThroughThis
                                                                      : ErrorCode::StaticThroughInstance,
                    {member->getLoc()}, {{"fqn", getter->fqn}});
    ok = false;
  }
  return ok;
}

// ---- method and conversion-rule modifiers ----

Modifiers ModifiersValidator::getVirtualModifier(parser::FunctionDeclaration* function) const {
  // Explicit modifiers are searched in order of precedence: `final override` gives FINAL. VIRTUAL
  // is the answer when none of the three is written, even if `virtual` is not written either.
  const NodeModifiers::Set written = modifiers.fromNode(function).explicitModifiers;
  for (Modifiers candidate : {Modifiers::FINAL, Modifiers::OVERRIDE, Modifiers::ABSTRACT}) {
    if (written.test(candidate)) return candidate;
  }
  return Modifiers::VIRTUAL;
}

SourceLocation ModifiersValidator::getLocWithVirtualModifier(parser::FunctionDeclaration* function) const {
  const NodeModifiers::Set written = modifiers.fromNode(function).explicitModifiers;
  // The first three stand in the same order as in getVirtualModifier, so that keyword and location
  // in one report agree. With none written, the function's own location is used.
  for (Modifiers candidate : {Modifiers::FINAL, Modifiers::OVERRIDE, Modifiers::ABSTRACT, Modifiers::VIRTUAL}) {
    if (written.test(candidate)) return parser::nodeutils::getLocationWithModifier(function, candidate);
  }
  return function->getLoc();
}

template <class T>
void ModifiersValidator::validateIllegalModifiers(T* declaration, const NodeModifiers& declared,
                                                  const std::vector<Modifiers>& list, ErrorCode code) {
  // Implied modifiers are left out, since there is no keyword to point at. Each listed modifier
  // found gives its own error.
  const NodeModifiers::Set written = declared.getExplicitOnly().modifiers;
  for (Modifiers modifier : list) {
    if (written.test(modifier)) {
      errorLog->error(code, {keywordLocation(declaration, modifier)}, {{"modifier", parser::to_string(modifier)}});
    }
  }
}

template void ModifiersValidator::validateIllegalModifiers(parser::FunctionDeclaration*, const NodeModifiers&,
                                                           const std::vector<Modifiers>&, ErrorCode);

bool ModifiersValidator::validateMethodModifiers(parser::FunctionDeclaration* function,
                                                 const NodeModifiers& nodeModifiers) {
  // A method without a known struct symbol is treated as a class member.
  const auto* owner = global_annotation::getStructSymbol(function);
  const bool interfaceMember = owner != nullptr && *owner && (*owner)->kind == Symbol::Kind::INTERFACE;
  const bool classMember = !interfaceMember;
  const NodeModifiers::Set has = nodeModifiers.modifiers;
  // `has` includes implied modifiers, `writes` holds the explicit ones. Conflicts in effect are
  // tested on the first, conflicts in wording on the second, so that an implied modifier does not
  // count as a redundant keyword.
  const NodeModifiers::Set writes = nodeModifiers.getExplicitOnly().modifiers;
  // The location with the modifiers is found only for a report.
  const auto fullLocation = [function] { return parser::nodeutils::getLocationWithModifiers(function); };
  bool ok = true;

  // A static abstract method is excepted here; in a class it is caught at the end, as `static` is
  // on the list for abstract members. The second location prefers `override`, then `final`, as
  // written, and otherwise falls to `virtual`.
  if (has.test(Modifiers::STATIC) && has.test(Modifiers::VIRTUAL) && !has.test(Modifiers::ABSTRACT)) {
    const Modifiers second = writes.test(Modifiers::OVERRIDE) ? Modifiers::OVERRIDE
                             : writes.test(Modifiers::FINAL)  ? Modifiers::FINAL
                                                              : Modifiers::VIRTUAL;
    errorLog->error(ErrorCode::StaticWithVirtualModifier,
                    {keywordLocation(function, Modifiers::STATIC), keywordLocation(function, second)});
    ok = false;
  }
  if (has.test(Modifiers::VIRTUAL) && has.test(Modifiers::OVERWRITE)) {
    errorLog->error(ErrorCode::OverwriteWithVirtualModifier,
                    {parser::nodeutils::getLocationWithModifier(function, Modifiers::OVERWRITE),
                     getLocWithVirtualModifier(function)},
                    {{"virtualModifier", parser::to_string(getVirtualModifier(function))}});
    ok = false;
  }
  if (classMember) {
    // The rows are independent, so one method can break several: `virtual final override` meets
    // the last three. Private with virtual tests the effective set and spares an override, while
    // the other rows test what is written.
    const std::pair<bool, ErrorCode> combinations[] = {
        {has.test(Modifiers::PRIVATE) && has.test(Modifiers::VIRTUAL) && !has.test(Modifiers::OVERRIDE),
         ErrorCode::PrivateAbstractOrVirtual},
        {writes.test(Modifiers::VIRTUAL) && writes.test(Modifiers::OVERRIDE), ErrorCode::VirtualWithOverride},
        {writes.test(Modifiers::VIRTUAL) && writes.test(Modifiers::FINAL), ErrorCode::FinalWithVirtual},
        {writes.test(Modifiers::FINAL) && writes.test(Modifiers::OVERRIDE), ErrorCode::FinalWithOverride},
    };
    for (const auto& [applies, code] : combinations) {
      if (applies) {
        errorLog->error(code, {fullLocation()});
        ok = false;
      }
    }
  }
  const bool isAbstract = has.test(Modifiers::ABSTRACT);
  const bool hasBody = function->body != nullptr;
  // Equality catches both errors: abstract with a body (true, true) and concrete without one
  // (false, false). The valid pairs differ.
  if (isAbstract == hasBody) {
    const std::shared_ptr<Symbol> symbol =
        astutils::node_symbols::getSymbolOfNode(static_cast<parser::Symboled*>(function));
    const ErrorLog::Params params{
        {"method_or_property", has.test(Modifiers::PROPERTY) ? "property" : "method"},
        {"fqn", symbol ? symbol->fqn : std::string()},
    };
    if (isAbstract) {
      errorLog->error(ErrorCode::AbstractWithBody,
                      {parser::nodeutils::getLocationWithModifier(function, Modifiers::ABSTRACT)}, params);
    } else {
      errorLog->error(ErrorCode::ConcreteWithoutBody, {fullLocation()}, params);
    }
    ok = false;
  }
  // Reported without changing the result, as are the listed modifiers below, so true does not mean
  // that the log stayed empty.
  if (interfaceMember && (writes.test(Modifiers::PROTECTED) || writes.test(Modifiers::PRIVATE))) {
    errorLog->error(ErrorCode::InterfaceMemberNotPublic, {fullLocation()});
  }
  if (classMember && isAbstract)
    validateIllegalModifiers(function, nodeModifiers, abstractMemberList(), ErrorCode::ModifierOnAbstractMember);
  return ok;
}

bool ModifiersValidator::validateConversionRuleModifiers(parser::ConversionRule* rule) {
  // An implied static would not do: the keyword has to be written. The generic owner is looked at
  // only after this, so a rule gets at most one error.
  const NodeModifiers::Set written = modifiers.fromNode(rule).explicitModifiers;
  if (!written.test(Modifiers::STATIC)) {
    errorLog->error(ErrorCode::ConversionNotStatic, {rule->getLoc()});
    return false;
  }
  const auto* owner = global_annotation::getStructSymbol(rule);
  if (owner != nullptr && *owner && astutils::symbols::hasGenericParams(owner->get())) {
    errorLog->error(ErrorCode::FreeText, {rule->getLoc()},
                    {{"text", "static methods in generic classes are not supported yet"}});
    return false;
  }
  return true;
}

}  // namespace zorv::compiler
