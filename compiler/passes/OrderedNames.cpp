#include "compiler/passes/OrderedNames.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "common/TaskTurn.h"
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

namespace {

// The state of one visitInProgramOrder run, shared by its tasks under `lock`.
class ProgramTurns {
 public:
  using CatchUp = std::function<void(size_t, const SettleNames&)>;
  ProgramTurns(size_t count, FakeIdGen& names, const CatchUp& catchUp)
      : names(names), catchUp(catchUp), lists(count), ended(count, 0) {}

  void run(size_t index, const std::function<void(size_t)>& visit) {
    bool inTurn = false;
    {
      const std::lock_guard<std::mutex> hold(lock);
      inTurn = index == named;
      if (inTurn) taking = true;
    }
    if (inTurn) {
      const Ending ending(*this, index, nullptr);
      visit(index);
      return;
    }
    Ahead turn(*this, index);
    const Ending ending(*this, index, &turn);
    FakeIdGen::Deferral deferral(names, lists[index]);
    turn.deferral = &deferral;
    const common::TaskTurn::Ahead ahead(turn);
    visit(index);
  }

 private:
  // The turn of a program visited ahead of it.
  class Ahead final : public common::TaskTurn {
   public:
    Ahead(ProgramTurns& turns, size_t index) : turns(turns), index(index) {}
    FakeIdGen::Deferral* deferral = nullptr;
    bool reached = false;

   private:
    void reach() override {
      {
        std::unique_lock<std::mutex> hold(turns.lock);
        turns.changed.wait(hold, [&] { return turns.named == index; });
        turns.taking = true;
      }
      reached = true;
      // What the program kept back takes its names from the generator, between the
      // names taken before it; the later ones do too.
      deferral->endDeferring();
      turns.comeIntoTurn(index);
    }

    ProgramTurns& turns;
    const size_t index;
  };

  // At the end of a task, thrown out of or not: a task in its turn passes the turn
  // on; one still ahead of it is settled in its turn, by whichever task gets there.
  class Ending {
   public:
    Ending(ProgramTurns& turns, size_t index, const Ahead* ahead) : turns(turns), index(index), ahead(ahead) {}
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    ~Ending() {
      const std::lock_guard<std::mutex> hold(turns.lock);
      if (ahead == nullptr || ahead->reached) {
        turns.taking = false;
        ++turns.named;
      } else {
        turns.ended[index] = 1;
      }
      if (!turns.taking) turns.settleInTurn();
      turns.changed.notify_all();
    }

   private:
    ProgramTurns& turns;
    const size_t index;
    const Ahead* ahead;
  };

  // With the lock held and no program in its turn: settles the ended programs in order.
  void settleInTurn() {
    for (; named < lists.size() && ended[named] != 0; ++named) comeIntoTurn(named);
  }

  // Applies what the program kept back and settles its names, in its turn.
  void comeIntoTurn(size_t index) {
    FakeIdGen::Deferred& list = lists[index];
    catchUp(index, [&](size_t position) { names.settleFirst(list, position); });
    names.settle(std::move(list));
  }

  FakeIdGen& names;
  const CatchUp& catchUp;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<FakeIdGen::Deferred> lists;
  std::vector<char> ended;  // visited ahead of the turn to the end
  size_t named = 0;         // the programs before this one are settled
  bool taking = false;      // the program at `named` runs in its turn now
};

}  // namespace

void visitInProgramOrder(size_t count, const common::TaskRunner& runTasks, FakeIdGen& names,
                         const std::function<void(size_t index)>& visit,
                         const std::function<void(size_t index, const SettleNames& settleNames)>& catchUp) {
  ProgramTurns turns(count, names, catchUp);
  runTasks(count, [&](size_t index) { turns.run(index, visit); });
}

}  // namespace zorv::compiler
