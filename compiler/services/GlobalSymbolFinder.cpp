/*
 * Finds modules and symbols by qualified name and recognizes the standard library's own classes. A
 * qualified name is resolved in two steps: its root picks a module from the table, and that
 * module's symbol looks up the whole name. On top of this, the standard-library getters look a
 * symbol up on first use and keep it in a member, and the predicates compare a given symbol or
 * type with that member by identity. Without the standard library the getters give empty answers
 * and the predicates false. The table must hold the library's modules before a getter is called.
 */
#include "compiler/services/GlobalSymbolFinder.h"

#include <stdexcept>

#include "common/StrictLookup.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/types/TypeFactory.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/StructAncestors.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using symbol_table::Symbol;

// ---- ModuleInfo ----

ModuleInfo::FilePart::FilePart(const std::shared_ptr<symbol_table::Module>& module)
    : module(module), node(nullptr), sourcePath(parser::SourceLocation::FAKE_LOCATION.path) {
  // A null module, or one whose node is no parser node, keeps the defaults: no declaration and the
  // fake location's path.
  auto* declaring = module ? parser::dyn_cast<parser::Node>(module->node) : nullptr;
  if (declaring == nullptr) return;
  // The path is taken from whatever node declares the module, while node stays null unless that is
  // a ModuleDeclaration. A part can therefore have a real path and no declaration.
  node = parser::dyn_cast<parser::ModuleDeclaration>(declaring);
  sourcePath = declaring->getLoc().path;
}

void ModuleInfo::addFilePart(const std::shared_ptr<symbol_table::Module>& module) { fileParts.emplace_back(module); }

void ModuleInfo::addSubmodule(std::string name) { submodules.push_back(std::move(name)); }

// ---- Module table ----

GlobalSymbolFinder::GlobalSymbolFinder(ModuleTable&& modules, bool useStdLib, const IDeclarationTyper& typer)
    : modules(std::move(modules)),
      useStdLib(useStdLib),
      typer(&typer),
      structAncestors(std::make_unique<symbol_table::StructAncestors>()) {}

// Defined here because destroying the unique_ptr to StructAncestors needs the complete type, which
// this file includes.
GlobalSymbolFinder::~GlobalSymbolFinder() = default;

bool GlobalSymbolFinder::hasModule(const std::string& name) const { return modules.contains(name); }

// For names that must be in the table; where a name may be missing, findModuleInfo answers with
// null instead.
const ModuleInfo& GlobalSymbolFinder::getModuleInfo(const std::string& name) const {
  return common::strictAt(modules, name);
}

const GlobalSymbolFinder::ModulePtr& GlobalSymbolFinder::getMainModuleSymbol(const std::string& name) const {
  // The first file part is the main one. front() needs a non-empty list, so an entry must not be
  // left in the table without a part; addNewModuleInfo adds both in one statement.
  return getModuleInfo(name).fileParts.front().module;
}

const ModuleInfo* GlobalSymbolFinder::findModuleInfo(const std::string& name) const {
  auto it = modules.find(name);
  return it == modules.end() ? nullptr : &it->second;
}

GlobalSymbolFinder::ModulePtr GlobalSymbolFinder::getMainModuleSymbolOrNull(const std::string& name) const {
  // A null result means that the name is unknown or that the first part was made from a null
  // module.
  const ModuleInfo* info = findModuleInfo(name);
  return info == nullptr ? nullptr : info->fileParts.front().module;
}

parser::ModuleDeclaration* GlobalSymbolFinder::getMainModuleNode(const std::string& name) const {
  return getModuleInfo(name).fileParts.front().node;
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getSymbolByFqnOrNull(const std::string& fqn) const {
  // An unknown root ends the search with null. The whole name, root included, is handed to the
  // module: for System.Object the module found under the root is asked for System.Object, not for
  // Object.
  const ModulePtr root = getMainModuleSymbolOrNull(astutils::expressions::getRootName(fqn));
  return root ? root->lookupMemberedProperty(fqn) : nullptr;
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getValidSymbolByFqn(const std::string& fqn) const {
  // Here the root must be a known module, unlike in getSymbolByFqnOrNull. The result may still be
  // null when the module has no such member, so callers have to test it.
  const ModulePtr& root = getMainModuleSymbol(astutils::expressions::getRootName(fqn));
  return root ? root->lookupMemberedProperty(fqn) : nullptr;
}

void GlobalSymbolFinder::addNewModuleInfo(parser::ModuleDeclaration* declaration) {
  // The local shared pointer keeps the module alive while name refers into it.
  const ModulePtr module = declaration->symbol->asModuleShared();
  const std::string& name = module->fqn;
  if (parser::nodeutils::isMemberedId(name)) {
    // The enclosing module has to be in the table already, so outer modules are added before inner
    // ones. For A.B the entry of A receives the full name A.B, not just B.
    common::strictAt(modules, astutils::expressions::getScopeName(name)).addSubmodule(name);
  }
  // A name already in the table keeps its entry and its file parts.
  if (!modules.contains(name)) modules[name].addFilePart(module);
}

// ---- Lazy standard-library symbols ----

GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getStdLibClassSym(const char* fqn, ClassPtr* cache) const {
  // The cache is filled when the name leads to a class, and later calls return it without a
  // lookup. A failed lookup leaves it empty and is repeated on the next call. Although the method
  // is const, the first successful call writes to a member, so two threads must not make it at the
  // same time.
  if (useStdLib && !*cache) {
    const SymbolPtr found = getValidSymbolByFqn(fqn);
    if (found && found->kind == Symbol::Kind::CLASS) *cache = found->asClassShared();
  }
  return *cache;
}

GlobalSymbolFinder::InterfacePtr GlobalSymbolFinder::getStdLibInterfaceSym(const char* fqn, InterfacePtr* cache) const {
  if (useStdLib && !*cache) {
    const SymbolPtr found = getValidSymbolByFqn(fqn);
    // A class found under the name is refused, just as the class getter refuses an interface; the
    // cast that follows depends on this test.
    if (found && found->kind == Symbol::Kind::INTERFACE) *cache = found->asInterfaceShared();
  }
  return *cache;
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getStdLibSymbol(const char* fqn, SymbolPtr* cache) const {
  // Takes a symbol of whatever kind is found, as no cast follows.
  if (useStdLib && !*cache) *cache = getValidSymbolByFqn(fqn);
  return *cache;
}

const ZorvType& GlobalSymbolFinder::getStdLibType(ClassGetter getter, ZorvType* cache) const {
  // NONE marks a cache not filled yet. The getter fills its own symbol cache on the way, so the
  // type and the symbol predicates speak of the same class.
  if (useStdLib && cache->getKind() == ZorvType::Kind::NONE) {
    // A class that is not found leaves the cache NONE, to be looked for again.
    if (const ClassPtr symbol = (this->*getter)()) *cache = TypeFactory::createStruct(symbol);
  }
  return *cache;
}

// Fills four caches ahead of time, so that threads started later just read them. The getters write
// without a lock; a class that several threads may ask for first belongs in this list too.
void GlobalSymbolFinder::lookUpClassesForThreads() const {
  (void)getSystemArraySymbol();
  (void)getSystemDictionarySymbol();
  (void)getSystemEnumerationSymbol();
  (void)getSystemFunctionSymbol();
}

// clang-format off
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemObjectSymbol() const { return getStdLibClassSym("System.Object", &objectSym); }
// Each getter ties one qualified name to one cache member. The predicates further down pass a
// getter and a member separately, and the two must be the pair given here.
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemArraySymbol() const { return getStdLibClassSym("System.Array", &arraySym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemEnumerationSymbol() const { return getStdLibClassSym("System.Enumeration", &enumerationSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemFunctionSymbol() const { return getStdLibClassSym("System.Function", &functionSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemBooleanSymbol() const { return getStdLibClassSym("System.Boolean", &booleanSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemConsoleSymbol() const { return getStdLibClassSym("System.Console", &consoleSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemCharacterSymbol() const { return getStdLibClassSym("System.Character", &characterSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemDoubleSymbol() const { return getStdLibClassSym("System.Double", &doubleSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemDictionarySymbol() const { return getStdLibClassSym("System.Dictionary", &dictionarySym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemInteger8Symbol() const { return getStdLibClassSym("System.Integer8", &integer8Sym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemInteger16Symbol() const { return getStdLibClassSym("System.Integer16", &integer16Sym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemInteger32Symbol() const { return getStdLibClassSym("System.Integer32", &integer32Sym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemUInteger8Symbol() const { return getStdLibClassSym("System.UInteger8", &uinteger8Sym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemUInteger16Symbol() const { return getStdLibClassSym("System.UInteger16", &uinteger16Sym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemUInteger32Symbol() const { return getStdLibClassSym("System.UInteger32", &uinteger32Sym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemStringSymbol() const { return getStdLibClassSym("System.String", &stringSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getExceptionSymbol() const { return getStdLibClassSym("System.Exception", &exceptionSym); }
// The class lies one level deeper than the others, but its name has the same root, so the search
// starts in the same module.
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getKeyUnavailableExceptionSymbol() const { return getStdLibClassSym("System.Exceptions.KeyUnavailableException", &keyUnavailableExceptionSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getRegExpSymbol() const { return getStdLibClassSym("System.RegExp", &regExpSym); }
// IComparable is an interface and has its own pointer type. It therefore cannot be a ClassGetter
// and has no place in the map of getSystemClassSymbolByName.
GlobalSymbolFinder::InterfacePtr GlobalSymbolFinder::getSystemIComparableSymbol() const { return getStdLibInterfaceSym("System.IComparable", &iComparableSym); }
GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemInnerSymbol() const { return getStdLibClassSym("System.Inner", &innerSym); }
// This and the next are looked up without a check of their kind, so a caller that needs a
// particular one has to test it.
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getDownCastErrExceptionCreator() const { return getStdLibSymbol("System.Internal.createDownCastErrException", &downCastErrExceptionCreator); }
GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getNullCastErrExceptionCreator() const { return getStdLibSymbol("System.Internal.createNullCastErrException", &nullCastErrExceptionCreator); }

// The type getters return a reference to the cache member. It is NONE without the standard library
// or while the class is not found, which callers must expect.
const ZorvType& GlobalSymbolFinder::getSystemObjectType() const { return getStdLibType(&GlobalSymbolFinder::getSystemObjectSymbol, &objectType); }
const ZorvType& GlobalSymbolFinder::getSystemExceptionType() const { return getStdLibType(&GlobalSymbolFinder::getExceptionSymbol, &exceptionType); }
const ZorvType& GlobalSymbolFinder::getSystemRegExpType() const { return getStdLibType(&GlobalSymbolFinder::getRegExpSymbol, &regExpType); }
// clang-format on

GlobalSymbolFinder::ClassPtr GlobalSymbolFinder::getSystemClassSymbolByName(const std::string& name) const {
  // Keys leave out the System prefix: Integer32 selects getSystemInteger32Symbol, which looks up
  // System.Integer32. KeyUnavailableException and Inner have getters but no key here. A new class
  // needs a getter and, to be found by name, an entry.
  static const std::unordered_map<std::string, ClassGetter> getters = {
      {"Object", &GlobalSymbolFinder::getSystemObjectSymbol},
      {"Array", &GlobalSymbolFinder::getSystemArraySymbol},
      {"Enumeration", &GlobalSymbolFinder::getSystemEnumerationSymbol},
      {"Function", &GlobalSymbolFinder::getSystemFunctionSymbol},
      {"Boolean", &GlobalSymbolFinder::getSystemBooleanSymbol},
      {"Console", &GlobalSymbolFinder::getSystemConsoleSymbol},
      {"Character", &GlobalSymbolFinder::getSystemCharacterSymbol},
      {"Double", &GlobalSymbolFinder::getSystemDoubleSymbol},
      {"Dictionary", &GlobalSymbolFinder::getSystemDictionarySymbol},
      {"Integer8", &GlobalSymbolFinder::getSystemInteger8Symbol},
      {"Integer16", &GlobalSymbolFinder::getSystemInteger16Symbol},
      {"Integer32", &GlobalSymbolFinder::getSystemInteger32Symbol},
      {"UInteger8", &GlobalSymbolFinder::getSystemUInteger8Symbol},
      {"UInteger16", &GlobalSymbolFinder::getSystemUInteger16Symbol},
      {"UInteger32", &GlobalSymbolFinder::getSystemUInteger32Symbol},
      {"String", &GlobalSymbolFinder::getSystemStringSymbol},
      {"Exception", &GlobalSymbolFinder::getExceptionSymbol},
      {"RegExp", &GlobalSymbolFinder::getRegExpSymbol},
  };
  // The name must be one of the keys. The class returned can still be null, when the library is
  // not used or lacks it.
  return (this->*common::strictAt(getters, name))();
}

GlobalSymbolFinder::SymbolPtr GlobalSymbolFinder::getPositiveInfinitySymbol() const {
  const ClassPtr doubleClass = getSystemDoubleSymbol();
  // Asks the Double class for a property of its own; null if the class or the property is missing.
  return doubleClass ? doubleClass->lookupPropertyLocally("POSITIVE_INFINITY") : nullptr;
}

// ---- Predicates ----

bool GlobalSymbolFinder::isClass(const symbol_table::Struct* symbol, ClassGetter getter, const ClassPtr& cache) const {
  // The cache parameter is a reference to the very member that the getter fills. Passed by value,
  // or paired with another getter, it would still be empty at the comparison below and the answer
  // would be false.
  if (!useStdLib || symbol == nullptr) return false;
  // The getter fills the cache; once filled it is read in place, without a
  // shared-pointer copy, as type predicates ask on every cast check.
  if (!cache) (void)(this->*getter)();
  // Compares addresses, not names: a user's class that is also called Object is not System.Object.
  // The cast brings both sides to the same base type. An empty cache gives false.
  return cache && static_cast<const symbol_table::Struct*>(cache.get()) == symbol;
}

bool GlobalSymbolFinder::isSystemObject(const StructPtr& symbol) const {
  return isClass(symbol.get(), &GlobalSymbolFinder::getSystemObjectSymbol, objectSym);
}
bool GlobalSymbolFinder::isSystemArray(const StructPtr& symbol) const {
  return isClass(symbol.get(), &GlobalSymbolFinder::getSystemArraySymbol, arraySym);
}
bool GlobalSymbolFinder::isSystemDictionary(const StructPtr& symbol) const {
  return isClass(symbol.get(), &GlobalSymbolFinder::getSystemDictionarySymbol, dictionarySym);
}
bool GlobalSymbolFinder::isSystemEnumeration(const StructPtr& symbol) const {
  return isClass(symbol.get(), &GlobalSymbolFinder::getSystemEnumerationSymbol, enumerationSym);
}
bool GlobalSymbolFinder::isSystemEnumeration(symbol_table::Struct* symbol) const {
  return isClass(symbol, &GlobalSymbolFinder::getSystemEnumerationSymbol, enumerationSym);
}
bool GlobalSymbolFinder::isSystemFunction(const StructPtr& symbol) const {
  return isClass(symbol.get(), &GlobalSymbolFinder::getSystemFunctionSymbol, functionSym);
}
bool GlobalSymbolFinder::isSystemBoolean(const symbol_table::Struct* symbol) const {
  return isClass(symbol, &GlobalSymbolFinder::getSystemBooleanSymbol, booleanSym);
}
bool GlobalSymbolFinder::isSystemString(const symbol_table::Struct* symbol) const {
  return isClass(symbol, &GlobalSymbolFinder::getSystemStringSymbol, stringSym);
}
bool GlobalSymbolFinder::isSystemException(const StructPtr& symbol) const {
  return isClass(symbol.get(), &GlobalSymbolFinder::getExceptionSymbol, exceptionSym);
}
bool GlobalSymbolFinder::isException(const StructPtr& symbol) const {
  // An exact match is settled first, without a walk through base classes. A class derived from
  // System.Exception fails here and is accepted by isChildOf below, so this predicate is wider
  // than isSystemException.
  if (isSystemException(symbol)) return true;
  if (!useStdLib || !symbol) return false;
  const ClassPtr exception = getExceptionSymbol();
  return exception && symbol->isChildOf(exception.get());
}
bool GlobalSymbolFinder::isSystemRegExp(const StructPtr& symbol) const {
  return isClass(symbol.get(), &GlobalSymbolFinder::getRegExpSymbol, regExpSym);
}
bool GlobalSymbolFinder::isSystemIComparable(symbol_table::Struct* symbol) const {
  if (!useStdLib || symbol == nullptr) return false;
  // Does not use isClass, which takes class getters and class caches; the comparison by address is
  // the same.
  const InterfacePtr known = getSystemIComparableSymbol();
  return known && static_cast<symbol_table::Struct*>(known.get()) == symbol;
}

bool GlobalSymbolFinder::isSystemObject(const ZorvType& type) const {
  // The kind is tested first because just a STRUCT type is asked for its symbol. A nullable
  // System.Object has kind OPTIONAL and so gives false; callers that want to accept it must unwrap
  // it beforehand.
  return type.getKind() == ZorvType::Kind::STRUCT && isSystemObject(type.getStructSymbol());
}
bool GlobalSymbolFinder::isSystemException(const ZorvType& type) const {
  return type.getKind() == ZorvType::Kind::STRUCT && isSystemException(type.getStructSymbol());
}
bool GlobalSymbolFinder::isException(const ZorvType& type) const {
  return type.getKind() == ZorvType::Kind::STRUCT && isException(type.getStructSymbol());
}
bool GlobalSymbolFinder::isSystemRegExp(const ZorvType& type) const {
  return type.getKind() == ZorvType::Kind::STRUCT && isSystemRegExp(type.getStructSymbol());
}

bool GlobalSymbolFinder::isInstanceOfClass(const ZorvType& type, ClassGetter getter, const ClassPtr& cache) const {
  if (!useStdLib || type.getKind() != ZorvType::Kind::STRUCT) return false;
  // Beyond the class itself, the type must not be generic. For such a type the overload taking the
  // symbol can say true while the one taking the type says false, so the two are not
  // interchangeable. The cheap identity test runs first.
  return isClass(type.getStructSymbol().get(), getter, cache) && !type.isGeneric();
}

bool GlobalSymbolFinder::isSystemArray(const ZorvType& type) const {
  return isInstanceOfClass(type, &GlobalSymbolFinder::getSystemArraySymbol, arraySym);
}
bool GlobalSymbolFinder::isSystemBoolean(const ZorvType& type) const {
  return isInstanceOfClass(type, &GlobalSymbolFinder::getSystemBooleanSymbol, booleanSym);
}
bool GlobalSymbolFinder::isSystemDictionary(const ZorvType& type) const {
  return isInstanceOfClass(type, &GlobalSymbolFinder::getSystemDictionarySymbol, dictionarySym);
}
bool GlobalSymbolFinder::isSystemEnumeration(const ZorvType& type) const {
  return isInstanceOfClass(type, &GlobalSymbolFinder::getSystemEnumerationSymbol, enumerationSym);
}
// The type overloads for Array, Boolean, Dictionary, Enumeration and Function go through
// isInstanceOfClass; those for Object, Exception and RegExp do not, and accept generic types as
// well.
bool GlobalSymbolFinder::isSystemFunction(const ZorvType& type) const {
  return isInstanceOfClass(type, &GlobalSymbolFinder::getSystemFunctionSymbol, functionSym);
}

}  // namespace zorv::compiler
