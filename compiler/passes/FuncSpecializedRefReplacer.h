#pragma once

// Redirects references to generic standard-library members to members
// specialised for the static type at hand: the System.Object overloads of
// Console.log and Console.error become their string-only variants with every
// argument converted at the call site; toString of arrays, dictionaries,
// enumerations and callbacks and join of typed arrays go to the generated
// functions of ToStringSpecializationGen; the parameterless Array.sort becomes a
// numeric or native sort chosen by element type; a function value's length
// becomes a constant-returning method per callable type. Without the standard
// library nothing changes.

#include <cstddef>
#include <memory>
#include <vector>

namespace zorv::parser {
class CallExpression;
class Expression;
class MemberExpression;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class IInternalFuncGenerator;
class ToStringSpecializationGen;
class WrapperManager;

class FuncSpecializedRefReplacer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  class PImpl;

  // Tells the calls and member accesses that the replacer may rewrite: calls of
  // Console.log and Console.error, accesses of a toString method, of join, of the
  // parameterless sort and of a function's length. Without the standard library none.
  class Targets {
   public:
    explicit Targets(const GlobalSymbolFinder& finder);
    bool mayRewrite(parser::CallExpression* call) const;
    bool mayRewrite(parser::MemberExpression* member) const;

   private:
    friend class PImpl;
    bool used = false;
    std::shared_ptr<symbol_table::Symbol> consoleLog;
    std::shared_ptr<symbol_table::Symbol> consoleError;
    std::shared_ptr<symbol_table::Symbol> arraySort;
    std::shared_ptr<symbol_table::Symbol> arrayJoin;
    std::shared_ptr<symbol_table::Symbol> arrayJoinSep;
    std::shared_ptr<symbol_table::Symbol> functionLength;
  };

  // The places that Targets accepts, in the order of a walk of the trees: a call
  // before the places inside it (`end` is the index past them), an access after
  // the places inside it; an entry without a node stands for nothing. Gathered by
  // the preprocess walk; nothing between it and the replacer edits the trees.
  struct Site {
    parser::Expression* node;
    size_t end;
  };
  using Sites = std::vector<Site>;

  // All references are held, none owned.
  FuncSpecializedRefReplacer(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstModifyHelper& helper,
                             ToStringSpecializationGen& toStringGen, IInternalFuncGenerator& internalFuncs);
  FuncSpecializedRefReplacer(const FuncSpecializedRefReplacer&) = delete;
  FuncSpecializedRefReplacer& operator=(const FuncSpecializedRefReplacer&) = delete;
  ~FuncSpecializedRefReplacer();

  // Walks every node of the programs.
  void specializeMethodCalls(Programs& programs);
  // Visits the sites only: what a rewritten call holds is walked whole, so the
  // arguments it wraps are visited too.
  void specializeMethodCalls(const Sites& sites);

 private:
  std::unique_ptr<PImpl> impl;
};

}  // namespace zorv::compiler
