#pragma once

#include <cstddef>
#include <memory>

namespace zorv::parser {

// The files that the node locations of one compilation refer to, and the locations too
// wide to fit in a node: the tables own the entries made while they were current on a
// thread (Use) and give them up when they end, for later entries to take their place.
// A compilation makes its own and installs them on every thread that works for it; a
// thread that has none installed adds to the process's tables, which live as long as
// the process and serve parses outside a compilation and whatever outlives one. Entries
// are read the same way on every thread, whichever tables are current there, as long
// as the tables that own them live.
class SourceTables {
 public:
  SourceTables();
  SourceTables(const SourceTables&) = delete;
  SourceTables& operator=(const SourceTables&) = delete;
  ~SourceTables();

  // The tables of this thread: the ones a Use installed, else the process's.
  static SourceTables& current() { return installed != nullptr ? *installed : process(); }
  static SourceTables& process();

  // Makes the tables the current ones of this thread for the guard's lifetime.
  class Use {
   public:
    explicit Use(SourceTables& tables) : previous(installed) { installed = &tables; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() { installed = previous; }

   private:
    SourceTables* previous;
  };

  // The tables a Use installed on this thread, or null; for handing them to other threads.
  static SourceTables* installedOnThisThread() { return installed; }

  // The files and the wide locations the tables own.
  std::size_t fileCount() const;
  std::size_t wideLocationCount() const;

 private:
  friend struct SourceTablesAccess;
  struct Entries;

  static constinit thread_local SourceTables* installed;

  std::unique_ptr<Entries> entries;
};

}  // namespace zorv::parser
