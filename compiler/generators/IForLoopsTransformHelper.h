#pragma once

// Rewrites foreach and for-in loops over Zorv arrays, dictionaries and external
// values into plain JavaScript loops: index loops over arrays, for-in loops with
// an own-property filter over dictionaries, and a run-time choice between both
// for a foreach over an external value.

#include <memory>
#include <vector>

namespace zorv::parser {
class ForEachStatement;
class ForInStatement;
class Statement;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class IConversionGenerator;
class WrapperManager;

class IForLoopsTransformHelper {
 public:
  using StatementSlots = std::vector<std::unique_ptr<parser::Statement>*>;

  // The symbol finder and the wrapper manager are not kept.
  static std::unique_ptr<IForLoopsTransformHelper> create(const GlobalSymbolFinder& finder,
                                                          const WrapperManager& wrappers, AstModifyHelper& helper,
                                                          IConversionGenerator& conversions);
  virtual ~IForLoopsTransformHelper() = default;

  // The loop's left side is a variable declaration and its right side can be
  // copied freely. The last slot holds the loop, the ones before it the enclosing
  // statements; the replacement goes into the loop's slot or into that of the
  // outermost label around it.
  virtual void transformForEach(parser::ForEachStatement* loop, StatementSlots* slots) = 0;
  // The slot holds the loop; the right side is evaluated again at each use.
  virtual void transformForIn(parser::ForInStatement* loop, std::unique_ptr<parser::Statement>* slot) = 0;
};

}  // namespace zorv::compiler
