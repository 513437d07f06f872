/*
 * Compiles a snippet in a fresh harness, lowers it and dumps one node picked from the result. Both
 * public functions share one helper and differ only in the picker, which runs after the lowering
 * and so sees the changed tree.
 */
#include "LoweringDump.h"

#include <stdexcept>

#include "parser/ast/Nodes.h"

namespace zorv::testing {

namespace {

std::string lowered(const std::string& source, const std::function<void(LoweringHarness&)>& prepare,
                    const std::function<parser::Node*(LoweringHarness&)>& pick) {
  LoweringHarness harness(source);
  // The hook is optional, and an empty std::function tests as false; calling it would throw.
  if (prepare) prepare(harness);
  harness.runThrough("main lowering");
  parser::Node* node = pick(harness);
  // A picker returns null when the name is not found, which becomes an exception here so that dump
  // never receives null.
  if (node == nullptr) throw std::out_of_range("nothing to dump");
  return LoweringHarness::dump(node);
}

}  // namespace

std::string loweredTest(const std::string& source, const std::function<void(LoweringHarness&)>& prepare) {
  return lowered(source, prepare, [](LoweringHarness& harness) -> parser::Node* {
    auto* function = firstNodeOf<parser::FunctionDeclaration>(harness.program(), "test");
    return function != nullptr ? function->body.get() : nullptr;
  });
}

std::string loweredClass(const std::string& source, const std::string& className,
                         const std::function<void(LoweringHarness&)>& prepare) {
  return lowered(source, prepare, [&](LoweringHarness& harness) {
    return firstNodeOf<parser::ClassDeclaration>(harness.program(), className);
  });
}

}  // namespace zorv::testing
