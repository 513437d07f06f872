#pragma once

// The files a compile writes, whole or not at all. A regular output (or one that does
// not exist yet) is written into a temporary file in its folder, which is renamed into
// place once every output is complete; an output that is no regular file (a pipe, a
// terminal, /dev/stdout) is written straight into, with no rename and not opened
// before then. A run that fails, throws or is ended by SIGINT, SIGTERM or SIGHUP
// leaves none of its outputs, and none of an earlier run at the same paths (a build
// tool must not take them as up to date): their temporary files are removed, and so
// are the regular files at the outputs' paths.

#include <iosfwd>
#include <string>
#include <vector>

namespace zorv::compiler {

class OutputFiles {
 public:
  // Error messages go to err.
  explicit OutputFiles(std::ostream& err);
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  // Unless commit or discard ran: discard().
  ~OutputFiles();

  // Adds an output at path (as the messages show it) and checks, without changing
  // any file, that it can be written: a regular output gets its temporary file now.
  // Returns its index, or -1 after printing the open-for-writing error. At most
  // MAX_OUTPUTS outputs.
  int add(const std::string& path);
  static constexpr size_t MAX_OUTPUTS = 2;

  // Where output i lands: its absolute canonical path.
  const std::string& target(int i) const;

  // Writes every content whole (contents[i] into output i), the temporary files
  // first, then moves them into place. False after printing the error, which names
  // the cause, and discarding everything.
  bool commit(const std::vector<const std::string*>& contents);

  // Removes the temporary files and the regular files at the outputs' paths. Once
  // only: later calls, and calls after a commit that succeeded, do nothing.
  void discard() noexcept;

 private:
  struct Output {
    std::string path;    // as shown in messages
    std::string target;  // absolute and canonical
    std::string temp;    // the temporary file beside target; empty for a direct output
    bool direct = false;
    int fd = -1;  // of the temporary file while it is open
  };

  bool prepare(Output& output);
  bool writeAll(Output& output, const std::string& content);
  bool failed(const Output& output, int error);

  std::ostream& err;
  std::vector<Output> outputs;  // reserved for MAX_OUTPUTS: the names stay where they are
  bool finished = false;        // committed or discarded
  bool handlersInstalled = false;
};

}  // namespace zorv::compiler
