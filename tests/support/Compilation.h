#pragma once

// Programs with the first steps of linking done: source snippets parsed with their
// symbol tables, the standard library appended, the modules collected by the link
// stage's module step (module table, merged scopes, overload sets across parts), and
// the bases of classes and interfaces entered. Names are not resolved across files and
// no default constructor is added. Shared by the test folders of the type model and
// the compiler services.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/services/GlobalSymbolFinder.h"
#include "parser/ast/Nodes.h"

namespace zorv::testing {

class Compilation {
 public:
  // Each text is one file ("file1.zorv", "file2.zorv", ... in order); the library's
  // programs follow them when withStdLib is set.
  explicit Compilation(const std::vector<std::string>& sources, bool withStdLib = true);
  Compilation(const Compilation&) = delete;
  Compilation& operator=(const Compilation&) = delete;
  ~Compilation();

  parser::Program* file(size_t index = 0) const { return programs.at(index).get(); }
  compiler::GlobalSymbolFinder& finder() const { return *symbolFinder; }

  // The nodes of class T (by kind ID) of one program in walk order, only those
  // with the given name when one is given (declarations by their name).
  template <class T>
  std::vector<T*> nodes(const std::string& name = "", size_t index = 0) const;
  // The first of them; throws std::out_of_range when there is none.
  template <class T>
  T* node(const std::string& name = "", size_t index = 0) const;

  std::vector<std::unique_ptr<parser::Program>> programs;  // the user's files first
  size_t userFileCount;
  std::unique_ptr<compiler::GlobalSymbolFinder> symbolFinder;
};

// Enters the bases of every class and interface of the program; a name that the
// file's scopes do not resolve is looked up as a fully qualified name.
void enterBases(parser::Program* program, const compiler::GlobalSymbolFinder& finder);

// Every node of the subtree, the root first, in walk order (link targets left
// out); none without a root.
std::vector<parser::Node*> allNodes(parser::Node* root);
// The name of an identifier, identifier type or named declaration; else empty.
std::string nameOf(const parser::Node* node);

// The nodes of class T (by kind ID) of a program in walk order, only those with
// the given name when one is given (declarations by their name).
template <class T>
std::vector<T*> nodesOf(parser::Program* program, const std::string& name = "") {
  std::vector<T*> result;
  for (parser::Node* n : allNodes(program)) {
    if (isa<T>(n) && (name.empty() || nameOf(n) == name)) result.push_back(static_cast<T*>(n));
  }
  return result;
}
// The first of them; throws std::out_of_range when there is none.
template <class T>
T* firstNodeOf(parser::Program* program, const std::string& name = "") {
  std::vector<T*> found = nodesOf<T>(program, name);
  if (found.empty()) throw std::out_of_range("no node named \"" + name + "\"");
  return found.front();
}

template <class T>
std::vector<T*> Compilation::nodes(const std::string& name, size_t index) const {
  return nodesOf<T>(file(index), name);
}

template <class T>
T* Compilation::node(const std::string& name, size_t index) const {
  return firstNodeOf<T>(file(index), name);
}

}  // namespace zorv::testing
