#pragma once

// Tasks over the programs that take placeholder names (FakeIdGen) and still name
// as a walk of one program after the other names.

#include <cstddef>
#include <functional>

#include "common/TaskRunner.h"

namespace zorv::compiler {

class FakeIdGen;

// Runs visit(index, deferred) once for every program index below count, as tasks of
// runTasks taken in program order. A program started when every program before it
// has its names takes its own from the generator, one program at a time; any other
// is visited with `deferred` set, inside a FakeIdGen::Deferral, and its names are
// settled as soon as every program before it has its names. So the names are those
// of a serial walk, and a serial runner defers none. The program at `direct` (none
// when it is count or more) takes its names from the generator whenever it is
// visited: when it is not in turn at its task, it is visited on the calling thread
// after the tasks, in its turn. Without a runner the programs are visited in order on
// this thread, none deferred.
void visitWithOrderedNames(size_t count, const common::TaskRunner& runTasks, FakeIdGen& names,
                           const std::function<void(size_t index, bool deferred)>& visit, size_t direct);

// Runs visit(index) once for every program index below count, as tasks of runTasks
// taken in program order, with the results of a walk of one program after the
// other. A program started when every program before it has ended is visited in
// its turn. Any other is visited ahead of its turn (common::TaskTurn), with
// deferred names: before it touches what an earlier program may touch, it awaits
// its turn. A program comes into its turn at that wait, or else once every program
// before it has ended. Then catchUp(index, settleNames) applies, in its turn, what
// its visit kept back until then (a program visited in its turn keeps nothing
// back): before it applies what was kept when the program had taken n names
// (FakeIdGen::takenWhileDeferring), it calls settleNames(n), and what it applies
// takes its names from the generator; the program's other names are settled
// after. The tasks must start in index order, as those of the compiler's runners
// do: a task waits only for earlier ones. A serial runner visits every program in
// its turn.
using SettleNames = std::function<void(size_t position)>;
void visitInProgramOrder(size_t count, const common::TaskRunner& runTasks, FakeIdGen& names,
                         const std::function<void(size_t index)>& visit,
                         const std::function<void(size_t index, const SettleNames& settleNames)>& catchUp);

}  // namespace zorv::compiler
