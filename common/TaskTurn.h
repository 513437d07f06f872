#pragma once

// The turn of a task among tasks that must look as if they ran one after the other.
// A task may start before every earlier task has ended ("ahead of its turn"): it
// then changes only what is its own, and before it touches anything an earlier
// task may also touch, it calls awaitTurn(), which blocks until every earlier
// task has ended. From then on the task runs in its turn, as a serial run would.

namespace zorv::common {

class TaskTurn {
 public:
  TaskTurn() = default;
  TaskTurn(const TaskTurn&) = delete;
  TaskTurn& operator=(const TaskTurn&) = delete;

  // Whether the task on this thread runs ahead of its turn.
  static bool aheadOfTurn() { return installed != nullptr; }

  // Returns at once in turn; ahead of it, blocks until the task's turn.
  static void awaitTurn() {
    if (installed != nullptr) [[unlikely]] {
      TaskTurn* turn = installed;
      installed = nullptr;
      turn->reach();
    }
  }

  // While it lives, the task on this thread runs ahead of the given turn, until
  // awaitTurn reaches it.
  class Ahead {
   public:
    explicit Ahead(TaskTurn& turn) : previous(installed) { installed = &turn; }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;
    ~Ahead() { installed = previous; }

   private:
    TaskTurn* previous;
  };

 protected:
  ~TaskTurn() = default;
  // Blocks until every earlier task has ended and makes the task the one in turn.
  virtual void reach() = 0;

 private:
  static inline constinit thread_local TaskTurn* installed = nullptr;
};

}  // namespace zorv::common
