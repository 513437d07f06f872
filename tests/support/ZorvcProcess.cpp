/*
 * Runs zorvc as a child process for tests, preparing its input files and tidying its output. The
 * core is runZorvc, which forks, executes the binary in a given directory and drains both pipes
 * until they close or a deadline passes. The helpers that take source files write them into a
 * directory first and then call it. The text helpers strip colours and the banner, or build the
 * messages a test expects to see.
 */
#include "ZorvcProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace zorv::testing {

fs::path zorvcPath() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "zorvc"; }

ZorvcRun runZorvc(const fs::path& cwd, const std::vector<std::string>& args, bool combined) {
  const std::string program = zorvcPath().string();
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    // With combined, descriptors 1 and 2 share one pipe, which keeps the order of writing. Nothing
    // then holds the error pipe open for writing once both processes have closed their ends, so
    // the parent soon reads its end and err stays empty.
    dup2(combined ? outPipe[1] : errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // After fork, _exit leaves without running the parent's exit handlers or flushing its copied
    // stdio buffers a second time.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its own write ends, or read would not report the end of the output after
  // the child is gone.
  close(outPipe[1]);
  close(errPipe[1]);
  ZorvcRun result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Both pipes are drained in one loop, since a child blocked on a full pipe would hang if the
  // other were read to its end first. The one-second poll timeout lets the deadline be checked
  // even when the child prints nothing.
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores an entry with a negative descriptor, so the finished pipe causes no further
        // wakeups.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // A pipe still open here means the deadline passed. The kill comes before waitpid so that the
  // wait can end.
  if (open > 0) kill(pid, SIGKILL);
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal is reported as 128 plus its number, so a run stopped by SIGKILL (9) gives 137.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, hence a mutable string.
  std::string pattern = (fs::temp_directory_path() / "zorvc-test-XXXXXX").string();
  path = fs::canonical(mkdtemp(pattern.data()));
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away permissions on the directory, so the owner's are restored before
  // removal. The error_code overloads report failures without throwing filesystem errors from the
  // destructor.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

std::string withoutEscapes(const std::string& text) {
  static const std::regex escape("\033\\[[0-9;]*m");
  return std::regex_replace(text, escape, "");
}

std::string afterBanner(const std::string& out) {
  const std::string text = withoutEscapes(out);
  size_t at = 0;
  // The position is at the start of a line on each round, so a marker in the middle of a line does
  // not count. If no line matches, the whole text is returned without its escapes.
  while (at < text.size()) {
    if (text.compare(at, 1, "[") == 0 || text.compare(at, 4, " OK ") == 0 || text.compare(at, 8, "  FAILED") == 0) {
      return text.substr(at);
    }
    const size_t next = text.find('\n', at);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return text;
}

std::string errorLines(const std::string& head, const std::vector<std::string>& locations) {
  const std::string first = "[  ERROR  ] " + head;
  std::string text = first + " at " + locations.front() + "\n";
  // The padding is as wide as the first line before its " at": the prefix takes 12 characters, so
  // a head of 3 gives 15 spaces. The list must hold at least one location, because front() is read
  // unconditionally.
  for (size_t i = 1; i < locations.size(); ++i) text += std::string(first.size(), ' ') + " at " + locations[i] + "\n";
  return text;
}

std::string failedSummary(int errors) {
  return "  FAILED    (" + std::to_string(errors) + ") errors and (0) warnings\n";
}

// Texts are written unchanged here, with "|" kept as it is, unlike in writtenProgram and
// executeFiles. Folders are not created either, so a name must lie in a folder that exists.
ZorvcRun runZorvcOn(const TempDir& dir, const std::vector<SourceFile>& files) {
  std::vector<std::string> args;
  for (const SourceFile& file : files) {
    std::ofstream(dir.path / file.name, std::ios::binary) << file.text;
    args.push_back(file.name);
  }
  return runZorvc(dir.path, args);
}

std::string withLineFeeds(std::string text) {
  for (char& c : text) {
    if (c == '|') c = '\n';
  }
  return text;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string writtenProgram(const TempDir& dir, const std::vector<SourceFile>& files,
                           const std::vector<std::string>& args) {
  for (const SourceFile& file : files) writeFile(dir.path / file.name, withLineFeeds(file.text));
  const ZorvcRun run = runZorvc(dir.path, args);
  if (run.code != 0) return "exit " + std::to_string(run.code) + ": " + run.out + run.err;
  return readFile(dir.path / "out.js");
}

ZorvcRun executeFiles(const std::vector<SourceFile>& files) {
  // The directory lives until the function returns, by which time the child has ended and its
  // output has been copied into the result.
  TempDir dir;
  std::vector<std::string> args{"-e"};
  for (const SourceFile& file : files) {
    writeFile(dir.path / file.name, withLineFeeds(file.text));
    args.push_back(file.name);
  }
  return runZorvc(dir.path, args);
}

}  // namespace zorv::testing
