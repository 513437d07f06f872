#pragma once

// The interfaces that some class inherits more than once, and the bridge methods
// made for them (fork methods). The output-name generator asks whether a method
// belongs to such an interface.

#include <unordered_set>

namespace zorv::parser {
class InterfaceDeclaration;
class FunctionDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler {

class GlobalSymbolFinder;

class MultiImplInterfaceInfo {
 public:
  using InterfaceSet = std::unordered_set<parser::InterfaceDeclaration*>;

  // The finder is not kept.
  explicit MultiImplInterfaceInfo(const GlobalSymbolFinder& finder);

  void markAsMultiImplInterface(parser::InterfaceDeclaration* declaration) { multiImplInterfaces.insert(declaration); }
  void markAsForkMethod(parser::FunctionDeclaration* method) { forkMethods.insert(method); }
  // Iteration order carries no meaning.
  const InterfaceSet& getAllMultiImplInterfaces() const { return multiImplInterfaces; }
  // Declared in a marked interface, or overriding (along the recorded override
  // chain, not through fork methods) a method that is; never a fork method.
  bool isMultiImplInterfaceMethod(const parser::FunctionDeclaration* method) const;
  void clear() { multiImplInterfaces.clear(); }

 private:
  InterfaceSet multiImplInterfaces;
  std::unordered_set<const parser::FunctionDeclaration*> forkMethods;
};

}  // namespace zorv::compiler
