#include "compiler/loader/StdLib.h"

#include <string>
#include <unordered_set>

#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::Loader {

namespace {

// The names that carry compiler directives in library code.
const std::unordered_set<std::string> FAKE_NAMES = {
    "INTERNAL",
    "FORCE_INLINE",
    "DONT_CAUSE_SPLIT",
    "CONDITIONAL_INLINE",
    "NO_GENERIC_RTTI_PARAMS",
    "SUPPRESS_WARNING",
    "NATIVE",
    "PURE_SET_CONSTRUCTOR",
    "unsafe_cast",
    "allow_private",
    "dce_flag",
};

}  // namespace

bool StdLib::isFakeStdLibNode(const parser::Named* named) {
  const parser::Node* node = const_cast<parser::Named*>(named)->node();
  if (!parser::Utils::isStdLibNode(node)) return false;
  if (!FAKE_NAMES.contains(named->name)) return false;
  // The full dotted name starts with the bare name, so equal lengths mean equal texts.
  return parser::Utils::getFullMemberedNonComputedId(named).size() == named->name.size();
}

}  // namespace zorv::compiler::Loader
