#include "compiler/passes/OrderedNames.h"

#include <mutex>
#include <utility>
#include <vector>

#include "compiler/astedit/FakeIdGen.h"

namespace zorv::compiler {

void visitWithOrderedNames(size_t count, const common::TaskRunner& runTasks, FakeIdGen& names,
                           const std::function<void(size_t index, bool deferred)>& visit, size_t direct) {
  if (!runTasks) {
    for (size_t index = 0; index < count; ++index) visit(index, false);
    return;
  }
  std::mutex lock;
  std::vector<FakeIdGen::Deferred> lists(count);
  std::vector<char> ended(count, 0);  // visited with deferred names
  size_t named = 0;                   // the programs before this one have their names
  bool taking = false;                // the program at `named` takes names from the generator now
  bool postponed = false;             // the program at `direct` waits for the calling thread
  // With the lock held and no program taking names: settles the lists in turn.
  const auto settleInTurn = [&] {
    for (; named < count && ended[named] != 0; ++named) names.settle(std::move(lists[named]));
  };
  runTasks(count, [&](size_t index) {
    bool inTurn = false;
    {
      const std::lock_guard<std::mutex> hold(lock);
      // The program in turn is the only one that may take names: none takes them now.
      inTurn = index == named;
      if (inTurn) {
        taking = true;
      } else if (index == direct) {
        postponed = true;
        return;
      }
    }
    if (inTurn) {
      visit(index, false);
      const std::lock_guard<std::mutex> hold(lock);
      taking = false;
      ++named;
      settleInTurn();
      return;
    }
    {
      const FakeIdGen::Deferral deferral(names, lists[index]);
      visit(index, true);
    }
    const std::lock_guard<std::mutex> hold(lock);
    ended[index] = 1;
    if (!taking) settleInTurn();
  });
  for (; named < count; ++named) {
    if (postponed && named == direct) {
      visit(named, false);
    } else {
      names.settle(std::move(lists[named]));
    }
  }
}

}  // namespace zorv::compiler
