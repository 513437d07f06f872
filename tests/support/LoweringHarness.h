#pragma once

// Runs snippets through the real driver (front end, analysis, standard library)
// and stops the tree transformations after a named driver step, so that a test
// can compare what the passes up to that step made of the user's code. Texts are
// printed by printTree with placeholder names renumbered t1, t2, ...

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/FrontEnd.h"

namespace zorv::compiler {
class ICompiler;
}

namespace zorv::parser {
class Node;
class Program;
}  // namespace zorv::parser

namespace zorv::testing {

class LoweringHarness {
 public:
  // The driver's steps in their order: those of the passes before dead-code
  // elimination, then those of transformAfterDce.
  static const std::vector<std::string>& steps();

  // One user file "main". Throws std::runtime_error listing the diagnostics when
  // the snippets do not compile cleanly (warnings allowed).
  explicit LoweringHarness(const std::string& mainText);
  // Snippets as FrontEnd takes them; library snippets are parsed as library code.
  explicit LoweringHarness(const std::vector<FrontEnd::Snippet>& snippets);
  LoweringHarness(const LoweringHarness&) = delete;
  LoweringHarness& operator=(const LoweringHarness&) = delete;
  ~LoweringHarness();

  // Runs every step up to and including the named one (std::invalid_argument for
  // an unknown name). A step after "release" also runs dead-code elimination and
  // transformAfterDce up to that step. Call once.
  void runThrough(std::string_view step);
  // Runs every transformation step, dead-code elimination included.
  void runAll() { runThrough(steps().back()); }

  // The program of a snippet, one top-level statement per line.
  std::string dump(const std::string& name = "main");
  // Any subtree, with the same renumbering (each call starts at t1).
  static std::string dump(const parser::Node* node);

  parser::Program* program(const std::string& name = "main");
  compiler::ICompiler& compiler() { return *instance; }

 private:
  std::unique_ptr<compiler::ICompiler> instance;
  std::vector<std::string> names;
};

// Compiles the snippet and returns the dump of "main" after the step.
std::string lowerThrough(std::string_view step, const std::string& mainText);

}  // namespace zorv::testing
