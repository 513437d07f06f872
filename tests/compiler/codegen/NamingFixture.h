#pragma once

// An IdGenerator over snippets compiled by the driver's front end, with the two
// name sets filled as the driver fills them, and lookups of the declarations
// that the tests name.

#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/codegen/IdGenerator.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::testing {

class Naming {
 public:
  // The snippets are type checked; the standard library is compiled with them.
  explicit Naming(const std::vector<FrontEnd::Snippet>& snippets);

  // The first declaration of kind T with that name in the snippet, in walk order;
  // std::out_of_range when there is none.
  template <class T>
  T* node(const std::string& snippet, const std::string& name);
  // The method or constructor declared directly in the named class or interface.
  parser::FunctionDeclaration* method(const std::string& snippet, const std::string& owner, const std::string& name,
                                      size_t index = 0);
  parser::ConstructorDeclaration* constructor(const std::string& snippet, const std::string& owner);

  // Records what semantic analysis records: the method overrides the base method.
  static void overrides(parser::FunctionDeclaration* method, parser::FunctionDeclaration* base);

  // A name of the short-name sequence: letters only, and no source identifier
  // or JavaScript reserved word.
  bool isShortName(const std::string& name) const;

  FrontEnd front;
  compiler::NodeModifiersManager modifiers;
  compiler::MultiImplInterfaceInfo multiImpl;
  std::unordered_set<std::string> reserved;           // the driver's reserved-name set
  std::unordered_set<std::string> fileScope;          // the driver's file-scope-name set
  const std::unordered_set<std::string> sourceNames;  // reserved before any name was handed out
  compiler::IdGenerator ids;

 private:
  std::vector<parser::Node*> declarations(const std::string& snippet, uint32_t kind, const std::string& name);
};

template <class T>
T* Naming::node(const std::string& snippet, const std::string& name) {
  std::vector<parser::Node*> found = declarations(snippet, T::ID, name);
  if (found.empty()) throw std::out_of_range("no declaration \"" + name + "\"");
  return static_cast<T*>(found.front());
}

}  // namespace zorv::testing
