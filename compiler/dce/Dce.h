#pragma once

// Dead-code elimination: walks all programs from their roots (the main program,
// the initialised externals at the top of each file, the module-scoped static
// constructors, one constructor of every used class) and records what the output
// needs. The same object serves the information run before the transformations
// and the two marking runs.

#include <memory>
#include <vector>

#include "common/Maybe.h"
#include "common/TaskRunner.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/dce/SystemDictionaryInfo.h"

namespace zorv::parser {
class Expression;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Struct;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;
class NodeModifiersManager;
class ZorvType;

class Dce {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // What the information run hands to the transformations.
  class CodeInfo {
   public:
    explicit CodeInfo(const GlobalSymbolFinder& finder);
    CodeInfo(CodeInfo&& other) noexcept;
    CodeInfo& operator=(CodeInfo&& other) noexcept;
    ~CodeInfo();

    // Hands the record over; null once taken.
    std::unique_ptr<MultiImplInterfaceInfo> takeMultiImplInterfaceInfo() { return std::move(multiImplInterfaceInfo); }
    const MultiImplInterfaceInfo* getMultiImplInterfaceInfo() const { return multiImplInterfaceInfo.get(); }
    SystemDictionaryInfo& getSystemDictionaryInfo() { return systemDictionaryInfo; }
    const SystemDictionaryInfo& getSystemDictionaryInfo() const { return systemDictionaryInfo; }
    // Empties the dictionary record and starts a new interface record.
    void clear();

   private:
    friend class Dce;
    const GlobalSymbolFinder* finder;
    SystemDictionaryInfo systemDictionaryInfo;
    std::unique_ptr<MultiImplInterfaceInfo> multiImplInterfaceInfo;
  };

  // What a walk of all trees just before the information run found: when no
  // conversion there can join a dictionary type with another type and no declared
  // class or interface inherits an interface twice, the run has nothing to find.
  struct CodeInfoHints {
    // Some conversion in the trees is one the run records (recordsDictionaryConversion).
    bool dictionaryConversion = false;
    // The classes and interfaces declared in the trees.
    std::vector<symbol_table::Struct*> structs;
    // The functions, constructors, variables and classes declared in the trees.
    size_t declarations = 0;
  };

  class PImpl;

  // All four are held by reference and must outlive the object.
  Dce(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiersManager,
      const std::vector<symbol_table::Symbol*>& moduleStaticConstructors, ErrorLog* errorLog);
  Dce(const Dce&) = delete;
  Dce& operator=(const Dce&) = delete;
  ~Dce();

  // A marking run; replaces the content of *out. Without a main program nothing
  // happens and *out is left as it was.
  void markAllUsedFunctions(Maybe<parser::Program*> mainProgram, const Programs& programs, DceResult* out);
  // The information run: dictionary conversions and interfaces inherited twice.
  // With hints that leave it nothing to find, it hands out empty records without
  // walking the trees.
  CodeInfo collectCodeInfo(Maybe<parser::Program*> mainProgram, const Programs& programs,
                           const CodeInfoHints* hints = nullptr);
  // Whether the information run records the conversion of the value to the target
  // type: from a dictionary to System.Object or to another dictionary type, unless
  // the value is an argument of a call.
  static bool recordsDictionaryConversion(const GlobalSymbolFinder& finder, const parser::Expression* value,
                                          const ZorvType& target);
  // The lowering made tests from instanceof expressions and marked them with the types
  // they were made from (annotation::markAsOriginallyInstanceof): the marking runs
  // read those marks, which they do not look for otherwise.
  void noteOriginalInstanceofMarks();
  // The lowering made this many placeholder names, mostly for the variables it
  // declared: the first marking run sizes its tables by them. Changes no result.
  void noteLoweringNames(size_t count);
  // The runner of the tasks that gather the lists of the bodies ahead, in a marking
  // run that has none, when threads is more than one. Changes no result.
  void setTaskRunner(common::TaskRunner runner, size_t threads);

 private:
  std::unique_ptr<PImpl> impl;
};

}  // namespace zorv::compiler
