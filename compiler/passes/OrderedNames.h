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

}  // namespace zorv::compiler
