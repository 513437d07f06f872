#pragma once

// The compiler's single place of program-wide lookup: the table of every module
// of the compilation, fully qualified names, and the standard-library classes
// the compiler relies on, each looked up once and cached.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/EnumBitSet.h"
#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class ModuleDeclaration;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Module;
class Struct;
class Class;
class Interface;
class StructAncestors;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class IDeclarationTyper;

// One module of the compilation: the declarations that make it up and its submodules.
class ModuleInfo {
 public:
  // One declaration of the module.
  class FilePart {
   public:
    // Node and path come from the symbol's declaration node.
    explicit FilePart(const std::shared_ptr<symbol_table::Module>& module);

    std::shared_ptr<symbol_table::Module> module;
    parser::ModuleDeclaration* node;  // not owned
    // The very path object of the node's location, so the parts of one file can
    // be recognised by identity.
    const std::string* sourcePath;
  };

  void addFilePart(const std::shared_ptr<symbol_table::Module>& module);
  void addSubmodule(std::string name);

  std::vector<FilePart> fileParts;      // in registration order; the first is the main part
  std::vector<std::string> submodules;  // full names, one per registered declaration
};

using ModuleTable = std::unordered_map<std::string, ModuleInfo>;

class GlobalSymbolFinder {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using StructPtr = std::shared_ptr<symbol_table::Struct>;
  using ClassPtr = std::shared_ptr<symbol_table::Class>;
  using InterfacePtr = std::shared_ptr<symbol_table::Interface>;
  using ModulePtr = std::shared_ptr<symbol_table::Module>;
  using ClassGetter = ClassPtr (GlobalSymbolFinder::*)() const;

  enum class FindMethodOpt : uint32_t {
    ACCEPT_NOT_OVERLOADED = 0,  // a single member is the answer, whatever its type
    INCLUDE_INHERITED = 1,      // look in the bases too, not only among the own members
  };
  using FindMethodOpts = common::EnumBitSet<FindMethodOpt>;
  // Adjusts a candidate's function type before its parameters are compared (for
  // instance to put in the generic arguments of the class at hand); may be empty.
  using TypeAdjuster = std::function<void(ZorvType&)>;

  // The typer gives the declared types of the functions compared by signature;
  // it must outlive the finder.
  GlobalSymbolFinder(ModuleTable&& modules, bool useStdLib, const IDeclarationTyper& typer);
  GlobalSymbolFinder(const GlobalSymbolFinder&) = delete;
  GlobalSymbolFinder& operator=(const GlobalSymbolFinder&) = delete;
  ~GlobalSymbolFinder();

  bool isStdLibUsed() const { return useStdLib; }

  // The ancestors of every class and interface, each listed once (see
  // symbol_table/StructAncestors.h: the hierarchy as linked).
  const symbol_table::StructAncestors& getStructAncestors() const { return *structAncestors; }

  // ---- Module table; a missing module is an internal error for the strict operations ----
  bool hasModule(const std::string& name) const;
  const ModuleInfo& getModuleInfo(const std::string& name) const;
  // The module's entry; null when there is none.
  const ModuleInfo* findModuleInfo(const std::string& name) const;
  const ModulePtr& getMainModuleSymbol(const std::string& name) const;
  ModulePtr getMainModuleSymbolOrNull(const std::string& name) const;
  parser::ModuleDeclaration* getMainModuleNode(const std::string& name) const;
  // The symbol of a dotted name below its root module; null when not resolved
  // (a bare module name included).
  SymbolPtr getSymbolByFqnOrNull(const std::string& fqn) const;
  // As above, strict on the root module.
  SymbolPtr getValidSymbolByFqn(const std::string& fqn) const;
  // Registers a module declaration made during transformation; an existing entry
  // is kept, the parent's submodules grow all the same.
  void addNewModuleInfo(parser::ModuleDeclaration* declaration);

  // ---- Standard-library symbols, null without the library ----
  ClassPtr getSystemObjectSymbol() const;
  ClassPtr getSystemArraySymbol() const;
  ClassPtr getSystemEnumerationSymbol() const;
  ClassPtr getSystemFunctionSymbol() const;
  ClassPtr getSystemBooleanSymbol() const;
  ClassPtr getSystemConsoleSymbol() const;
  ClassPtr getSystemCharacterSymbol() const;
  ClassPtr getSystemDoubleSymbol() const;
  ClassPtr getSystemDictionarySymbol() const;
  ClassPtr getSystemInteger8Symbol() const;
  ClassPtr getSystemInteger16Symbol() const;
  ClassPtr getSystemInteger32Symbol() const;
  ClassPtr getSystemUInteger8Symbol() const;
  ClassPtr getSystemUInteger16Symbol() const;
  ClassPtr getSystemUInteger32Symbol() const;
  ClassPtr getSystemStringSymbol() const;
  ClassPtr getExceptionSymbol() const;
  ClassPtr getKeyUnavailableExceptionSymbol() const;
  // Looks up Array, Dictionary, Enumeration and Function, which the walks run per
  // program test types against: kept once looked up, the threads only read them.
  void lookUpClassesForThreads() const;
  ClassPtr getRegExpSymbol() const;
  InterfacePtr getSystemIComparableSymbol() const;
  ClassPtr getSystemInnerSymbol() const;
  SymbolPtr getDownCastErrExceptionCreator() const;
  SymbolPtr getNullCastErrExceptionCreator() const;

  // Class types without generic arguments; NONE without the library.
  const ZorvType& getSystemObjectType() const;
  const ZorvType& getSystemExceptionType() const;
  const ZorvType& getSystemRegExpType() const;

  // The getter of a short name ("Object", "Array", ...); any other name throws
  // std::out_of_range.
  ClassPtr getSystemClassSymbolByName(const std::string& name) const;
  // System.Double's own member POSITIVE_INFINITY, or null.
  SymbolPtr getPositiveInfinitySymbol() const;

  // ---- Predicates on classes and interfaces; false without the library ----
  bool isSystemObject(const StructPtr& symbol) const;
  bool isSystemArray(const StructPtr& symbol) const;
  bool isSystemDictionary(const StructPtr& symbol) const;
  bool isSystemEnumeration(const StructPtr& symbol) const;
  bool isSystemEnumeration(symbol_table::Struct* symbol) const;
  bool isSystemFunction(const StructPtr& symbol) const;
  bool isSystemBoolean(const symbol_table::Struct* symbol) const;
  bool isSystemString(const symbol_table::Struct* symbol) const;
  bool isSystemException(const StructPtr& symbol) const;
  // System.Exception or a class derived from it.
  bool isException(const StructPtr& symbol) const;
  bool isSystemRegExp(const StructPtr& symbol) const;
  bool isSystemIComparable(symbol_table::Struct* symbol) const;

  // ---- Predicates on types ----
  // A STRUCT whose class or interface satisfies the symbol predicate.
  bool isSystemObject(const ZorvType& type) const;
  bool isSystemException(const ZorvType& type) const;
  bool isException(const ZorvType& type) const;
  bool isSystemRegExp(const ZorvType& type) const;
  // A STRUCT of the named class that carries its generic arguments: an
  // instantiation qualifies, the bare generic class does not.
  bool isSystemArray(const ZorvType& type) const;
  bool isSystemBoolean(const ZorvType& type) const;
  bool isSystemDictionary(const ZorvType& type) const;
  bool isSystemEnumeration(const ZorvType& type) const;
  bool isSystemFunction(const ZorvType& type) const;

  // ---- Members chosen by their exact signature; null when none fits ----
  // A single member is taken as it is; an overload set yields the function whose
  // parameter types equal the given ones, with the given variadic position.
  SymbolPtr getValidMethodWithParams(symbol_table::Struct* symbol, const std::string& name,
                                     const std::vector<ZorvType>& params) const;
  SymbolPtr getValidMethodWithParams(symbol_table::Struct* symbol, const std::string& name,
                                     const std::vector<ZorvType>& params, int32_t variadicIndex) const;
  // Also a single member must have the parameter types.
  SymbolPtr getMethodWithParamsOrNull(symbol_table::Struct* symbol, const std::string& name,
                                      const std::vector<ZorvType>& params, const TypeAdjuster& adjust) const;
  // The parameters and the variadic position of the function type; null for
  // a type that is no function type.
  SymbolPtr getMethodWithParamsOrNull(symbol_table::Struct* symbol, const std::string& name,
                                      const ZorvType& functionType, const TypeAdjuster& adjust) const;
  // Strict on the root module; null when the name denotes no class.
  SymbolPtr getValidClassConstrWithParams(const std::string& classFqn, const std::vector<ZorvType>& params) const;
  SymbolPtr getValidClassConstrWithParams(symbol_table::Class* symbol, const std::vector<ZorvType>& params,
                                          const TypeAdjuster& adjust) const;

  // The rule declared in the class itself that converts its values to external
  // values, resp. external values to the class.
  SymbolPtr getExportConversionRuleOrNull(symbol_table::Struct* symbol) const;
  SymbolPtr getImportConversionRuleOrNull(symbol_table::Struct* symbol) const;

  // Library members the compiler calls; null without the library.
  SymbolPtr getSystemArraySortSym() const;
  SymbolPtr getSystemArraySortForNumbersSym() const;
  SymbolPtr getSystemArraySortForOtherNativesSym() const;
  SymbolPtr getSystemArrayJoinSym() const;
  SymbolPtr getSystemArrayJoinSepSym() const;
  // The variadic overloads over System.Object, not those over external values.
  SymbolPtr getSystemConsoleLogSym() const;
  SymbolPtr getSystemConsoleErrorSym() const;
  SymbolPtr getSystemFunctionLengthSym() const;
  SymbolPtr getSystemFunctionLengthForExternalSym() const;
  SymbolPtr getKeyUnavailableExceptionCreator() const;
  SymbolPtr getCastExceptionStrConstructor() const;
  // "toString" without parameters of a class or interface type (optional or
  // not), inherited ones included.
  SymbolPtr getToStringSymOf(const ZorvType& type) const;

  // The library's polyfill of a method named "Class.member" (one of
  // WrapperManager::POLYFILLED_METHODS), or null; answers are kept, null too.
  SymbolPtr getPolyfill(const std::string& name) const;

  // The member lookup behind the operations above, over methods
  // (parser::FunctionDeclaration) or constructors (parser::ConstructorDeclaration).
  template <class Decl>
  SymbolPtr _getClassMethodWithParams(symbol_table::Struct* symbol, const std::string& name,
                                      const std::vector<ZorvType>& params, int32_t variadicIndex,
                                      FindMethodOpts options, const TypeAdjuster& adjust) const;

 private:
  // The cached symbol, looked up by its fqn while the cache is empty: the text
  // becomes a string only then, as the type predicates ask on every cast check.
  ClassPtr getStdLibClassSym(const char* fqn, ClassPtr* cache) const;
  InterfacePtr getStdLibInterfaceSym(const char* fqn, InterfacePtr* cache) const;
  SymbolPtr getStdLibSymbol(const char* fqn, SymbolPtr* cache) const;
  const ZorvType& getStdLibType(ClassGetter getter, ZorvType* cache) const;
  // Identity with the class its getter finds; cache is the member the getter fills.
  bool isClass(const symbol_table::Struct* symbol, ClassGetter getter, const ClassPtr& cache) const;
  // The instantiation test of the second group of type predicates.
  bool isInstanceOfClass(const ZorvType& type, ClassGetter getter, const ClassPtr& cache) const;

  ModuleTable modules;
  bool useStdLib;
  const IDeclarationTyper* typer;
  std::unique_ptr<symbol_table::StructAncestors> structAncestors;

  // Filled on first success, never emptied.
  mutable ClassPtr objectSym;
  mutable ClassPtr arraySym;
  mutable ClassPtr enumerationSym;
  mutable ClassPtr functionSym;
  mutable ClassPtr booleanSym;
  mutable ClassPtr consoleSym;
  mutable ClassPtr characterSym;
  mutable ClassPtr doubleSym;
  mutable ClassPtr dictionarySym;
  mutable ClassPtr integer8Sym;
  mutable ClassPtr integer16Sym;
  mutable ClassPtr integer32Sym;
  mutable ClassPtr uinteger8Sym;
  mutable ClassPtr uinteger16Sym;
  mutable ClassPtr uinteger32Sym;
  mutable ClassPtr stringSym;
  mutable ClassPtr exceptionSym;
  mutable ClassPtr keyUnavailableExceptionSym;
  mutable ClassPtr regExpSym;
  mutable InterfacePtr iComparableSym;
  mutable ClassPtr innerSym;
  mutable SymbolPtr downCastErrExceptionCreator;
  mutable SymbolPtr nullCastErrExceptionCreator;

  mutable ZorvType objectType;
  mutable ZorvType exceptionType;
  mutable ZorvType regExpType;

  // Per class, per member name: the polyfill found, null included.
  mutable std::unordered_map<symbol_table::Class*, std::unordered_map<std::string, SymbolPtr>> polyfills;
};

}  // namespace zorv::compiler
