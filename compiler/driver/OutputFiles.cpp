#include "compiler/driver/OutputFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "common/Filesystem.h"

namespace zorv::compiler {
namespace {

using common::Filesystem;

// The signals that end the process while it may hold temporary files.
constexpr std::array<int, 4> CLEANUP_SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The names that the signal handler removes: set before the files they name exist, and
// only by the thread that owns the outputs. The handler reads them on any thread.
constexpr size_t REMOVAL_SLOTS = 2 * OutputFiles::MAX_OUTPUTS;
std::array<std::atomic<const char*>, REMOVAL_SLOTS> removeOnSignal{};
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the names");

std::array<struct sigaction, CLEANUP_SIGNALS.size()> previousActions{};

void registerRemoval(const std::string& name) {
  for (auto& slot : removeOnSignal) {
    const char* expected = nullptr;
    if (slot.compare_exchange_strong(expected, name.c_str())) return;
  }
}

void unregisterRemoval(const std::string& name) {
  for (auto& slot : removeOnSignal) {
    const char* expected = name.c_str();
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

// Only async-signal-safe calls: unlink, then the signal again with its default action
// (restored by SA_RESETHAND on entry), delivered once the handler returns.
void removeAndReraise(int signal) {
  for (const auto& slot : removeOnSignal) {
    if (const char* name = slot.load()) ::unlink(name);
  }
  ::raise(signal);
}

// Installs the handler for the signals that are not ignored.
void installHandlers() {
  for (size_t i = 0; i < CLEANUP_SIGNALS.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = removeAndReraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(CLEANUP_SIGNALS[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler != SIG_IGN) ::sigaction(CLEANUP_SIGNALS[i], &action, nullptr);
  }
}

void restoreHandlers() {
  for (size_t i = 0; i < CLEANUP_SIGNALS.size(); ++i) ::sigaction(CLEANUP_SIGNALS[i], &previousActions[i], nullptr);
}

// The permission bits that a newly created file gets.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file's name keeps at most this much of the output's name, so that it
// stays within the longest name the system accepts.
constexpr size_t TEMP_NAME_STEM_BYTES = 64;

}  // namespace

OutputFiles::OutputFiles(std::ostream& err) : err(err) { outputs.reserve(MAX_OUTPUTS); }

OutputFiles::~OutputFiles() {
  if (!finished) discard();
  if (handlersInstalled) restoreHandlers();
}

int OutputFiles::add(const std::string& path) {
  if (outputs.size() == MAX_OUTPUTS) return -1;
  if (!handlersInstalled) {
    installHandlers();
    handlersInstalled = true;
  }
  outputs.push_back(Output{path, {}, {}, false, -1});
  if (prepare(outputs.back())) return static_cast<int>(outputs.size() - 1);
  err << "ERROR: Failed to open file `" << path << "' for writing. Please check if you have write access." << std::endl;
  return -1;
}

const std::string& OutputFiles::target(int i) const { return outputs.at(static_cast<size_t>(i)).target; }

// Checks the output without opening it: a regular file (or none yet) in a writable
// folder gets its temporary file; anything else that may be written is written directly.
bool OutputFiles::prepare(Output& output) {
  struct stat status {};
  mode_t mode = 0;
  if (::stat(output.path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode) || ::access(output.path.c_str(), W_OK) != 0) return false;
    output.target = Filesystem::toAbsolutePath(output.path);
    if (!S_ISREG(status.st_mode)) {
      output.direct = true;
      return true;
    }
    mode = status.st_mode & 07777;
  } else {
    if (errno != ENOENT) return false;
    const std::string folder = Filesystem::toAbsolutePath(Filesystem::dirName(output.path));
    if (!Filesystem::isDirectory(folder)) return false;
    output.target = Filesystem::join(folder, Filesystem::baseName(output.path));
    mode = newFileMode();
  }
  // An output of an earlier run goes when this one fails, also on a signal.
  registerRemoval(output.target);
  output.temp = Filesystem::dirName(output.target) + "/." +
                Filesystem::baseName(output.target).substr(0, TEMP_NAME_STEM_BYTES) + ".XXXXXX";
  registerRemoval(output.temp);
  output.fd = ::mkostemp(output.temp.data(), O_CLOEXEC);
  if (output.fd < 0) {
    unregisterRemoval(output.temp);
    output.temp.clear();
    return false;
  }
  ::fchmod(output.fd, mode);
  return true;
}

bool OutputFiles::failed(const Output& output, int error) {
  err << "ERROR: Failed to write file `" << output.path << "': " << std::strerror(error) << "." << std::endl;
  discard();
  return false;
}

bool OutputFiles::writeAll(Output& output, const std::string& content) {
  if (output.direct) {
    output.fd = ::open(output.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (output.fd < 0) return failed(output, errno);
  }
  const char* data = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t written = ::write(output.fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return failed(output, errno);
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  const int closed = ::close(output.fd);
  output.fd = -1;
  if (closed != 0 && errno != EINTR) return failed(output, errno);
  return true;
}

bool OutputFiles::commit(const std::vector<const std::string*>& contents) {
  // The temporary files first: a direct write cannot be taken back, so it comes once
  // everything else is complete.
  for (const bool direct : {false, true}) {
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (outputs[i].direct == direct && !writeAll(outputs[i], *contents.at(i))) return false;
    }
  }
  // The later outputs (the map) before the first (the program that names it).
  for (size_t i = outputs.size(); i-- > 0;) {
    Output& output = outputs[i];
    if (output.direct) continue;
    if (::rename(output.temp.c_str(), output.target.c_str()) != 0) return failed(output, errno);
    unregisterRemoval(output.temp);
    output.temp.clear();
  }
  for (const Output& output : outputs) unregisterRemoval(output.target);
  finished = true;
  return true;
}

void OutputFiles::discard() noexcept {
  if (finished) return;
  finished = true;
  for (Output& output : outputs) {
    if (output.fd >= 0) {
      ::close(output.fd);
      output.fd = -1;
    }
    if (!output.temp.empty()) {
      unregisterRemoval(output.temp);
      ::unlink(output.temp.c_str());
      output.temp.clear();
    }
    if (!output.direct && !output.target.empty()) {
      unregisterRemoval(output.target);
      ::unlink(output.target.c_str());
    }
  }
}

}  // namespace zorv::compiler
