// How zorvc writes its outputs when the run does not go the ordinary way: outputs
// that are pipes, a signal while the outputs are written, a standard output that
// cannot be written, names that a URL or JSON cannot hold as they are, and memory
// that runs out. Each case runs zorvc in a fresh temporary directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/Version.h"
#include "support/Sanitizers.h"
#include "support/ZorvcProcess.h"

namespace fs = std::filesystem;

namespace zorv::testing {
namespace {

const std::string PROGRAM =
    "// Compiled with Zorv v." + std::string(zorv::common::VERSION) + "\n\n!function(){!function(){}();}();";

// How the child's streams and limits are set up: standard output and error into the
// files named (the null device when empty); address-space and stack limits in bytes.
struct Child {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  std::optional<rlim_t> addressSpace;
  std::optional<rlim_t> stack;
};

pid_t start(const fs::path& dir, const Child& child) {
  const std::string program = zorvcPath().string();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(127);
  const auto redirect = [](const std::string& file, int fd) {
    const int opened = open(file.empty() ? "/dev/null" : file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (opened < 0 || dup2(opened, fd) < 0) _exit(127);
    close(opened);
  };
  redirect(child.out, 1);
  redirect(child.err, 2);
  if (child.addressSpace) {
    const rlimit limit{*child.addressSpace, *child.addressSpace};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  if (child.stack) {
    const rlimit limit{*child.stack, *child.stack};
    if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(127);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : child.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// The exit code, or 128 + the signal that ended the child.
int finish(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A main file that compiles to about lines * 100 bytes of JavaScript.
std::string longProgram(int lines) {
  std::string text = "import System;\n";
  for (int i = 0; i < lines; ++i) {
    text += "Console.log(\"line " + std::to_string(i) + " " + std::string(80, 'x') + "\");\n";
  }
  return text;
}

// Reads the file descriptor up to its end or for at most a minute.
std::string readToEnd(int fd) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd wait{fd, POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline) {
    if (poll(&wait, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// A pipe as the output is written straight into, once, and not opened before: the
// reader gets the whole program, and no map or temporary file is left beside it.
TEST(DriverOutput, AnOutputThatIsAPipeGetsTheWholeProgram) {
  TempDir dir;
  writeFile(dir.path / "a.zorv", "//a");
  ASSERT_EQ(mkfifo((dir.path / "o.js").c_str(), 0644), 0);
  const int reader = open((dir.path / "o.js").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread reading([&] { received = readToEnd(reader); });
  const ZorvcRun run = runZorvc(dir.path, {"a.zorv", "-o", "o.js"});
  reading.join();
  close(reader);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(received, PROGRAM);
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"a.zorv", "o.js"}));
}

// SIGTERM while the program goes into a pipe that is not read: the map, complete in
// its temporary file by then, is removed with that file, and so is the map of an
// earlier run; the process still ends by the signal.
TEST(DriverOutput, ASignalWhileWritingLeavesNoMap) {
  TempDir dir;
  writeFile(dir.path / "big.zorv", longProgram(20000));  // far beyond a pipe's buffer
  writeFile(dir.path / "o.js.map", "old map");
  ASSERT_EQ(mkfifo((dir.path / "o.js").c_str(), 0644), 0);
  const int reader = open((dir.path / "o.js").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const pid_t pid = start(dir.path, {{"-d", "big.zorv", "-o", "o.js"}, "", "", {}, {}});
  // The first byte of the program: the map is complete, and the writer soon blocks.
  pollfd wait{reader, POLLIN, 0};
  const int waitMs = static_cast<int>(zorv::testing::timeBudget(60.0) * 1000);
  const bool started = poll(&wait, 1, waitMs) == 1 && (wait.revents & POLLIN) != 0;
  char first = 0;
  EXPECT_TRUE(started && read(reader, &first, 1) == 1);
  kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid), 128 + SIGTERM);
  close(reader);
  EXPECT_EQ(first, '/');
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"big.zorv", "o.js"}));
}

// The program's output under -e that cannot be written is an error, not a success.
TEST(DriverOutput, ExecuteIntoAFullStandardOutputFails) {
  TempDir dir;
  writeFile(dir.path / "a.zorv", "import System;\nConsole.log(\"hello\");");
  const std::string err = (dir.path / "err.txt").string();
  EXPECT_EQ(finish(start(dir.path, {{"-e", "a.zorv"}, "/dev/full", err, {}, {}})), 1);
  EXPECT_EQ(readFile(err), "ERROR: Failed to write the standard output: No space left on device.\n");
  EXPECT_EQ(finish(start(dir.path, {{"-e", "a.zorv"}, "", err, {}, {}})), 0);
  EXPECT_EQ(readFile(err), "");
}

// A new output gets the permissions the umask leaves of 0666; an output replaced
// keeps those it had.
TEST(DriverOutput, OutputsKeepTheirPermissions) {
  TempDir dir;
  writeFile(dir.path / "a.zorv", "//a");
  writeFile(dir.path / "old.js", "old");
  fs::permissions(dir.path / "old.js", fs::perms(0640));
  ASSERT_EQ(runZorvc(dir.path, {"a.zorv", "-o", "new.js"}).code, 0);
  ASSERT_EQ(runZorvc(dir.path, {"a.zorv", "-o", "old.js"}).code, 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir.path / "new.js").permissions()), 0666 & ~mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir.path / "old.js").permissions()), 0640u);
  EXPECT_EQ(readFile(dir.path / "old.js"), PROGRAM);
}

// The comment names the map by a URL path that holds any name (a line feed in the
// name must not end the comment); the map's JSON holds any file name as valid UTF-8.
TEST(DriverOutput, DebugOutputNamesAreEncoded) {
  TempDir dir;
  writeFile(dir.path / "in\xFF.zorv", "int x = 1;\nx = x + 1;\n");
  const std::string output = "out put\n#1%.js";
  const ZorvcRun run = runZorvc(dir.path, {"-d", "in\xFF.zorv", "-o", output});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const std::string program = readFile(dir.path / output);
  const std::string comment = "\n//# sourceMappingURL=" + dir.path.string() + "/out%20put%0A%231%25.js.map";
  ASSERT_GE(program.size(), comment.size());
  EXPECT_EQ(program.substr(program.size() - comment.size()), comment);
  const std::string map = readFile(dir.path / (output + ".map"));
  EXPECT_NE(map.find("\"sources\":[\"" + dir.path.string() + "/in\xEF\xBF\xBD.zorv\"]"), std::string::npos) << map;
}

#if defined(ZORV_ADDRESS_SANITIZER) || defined(ZORV_THREAD_SANITIZER)
#define ZORV_SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow"
#else
#define ZORV_SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif

constexpr rlim_t MiB = rlim_t{1} << 20;

// Memory that runs out ends the compile with a message and exit code 1, leaving no
// output, also none of an earlier run.
TEST(DriverOutput, RunningOutOfMemoryIsReported) {
  ZORV_SKIP_UNDER_SANITIZERS();
  TempDir dir;
  writeFile(dir.path / "big.zorv", longProgram(100000));
  writeFile(dir.path / "big.zorv.js", "old");
  const std::string err = (dir.path / "err.txt").string();
  EXPECT_EQ(finish(start(dir.path, {{"big.zorv"}, "", err, 200 * MiB, {}})), 1);
  EXPECT_EQ(readFile(err), "FATAL ERROR: Out of memory.\n");
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"big.zorv", "err.txt"}));
}

// Without room for the large stack, inputs that are not deep still compile on an
// ordinary one, and a deep one ends the compile with a message instead of a crash.
TEST(DriverOutput, NoRoomForTheLargeStack) {
  ZORV_SKIP_UNDER_SANITIZERS();
  TempDir dir;
  writeFile(dir.path / "nested.zorv", "int x = " + std::string(400, '(') + "1" + std::string(400, ')') + ";");
  std::string chain = "int x = 1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  writeFile(dir.path / "chain.zorv", chain + ";");
  const std::string err = (dir.path / "err.txt").string();
  const Child nested{{"nested.zorv", "-o", "nested.js"}, "", err, 700 * MiB, 256 * 1024};
  EXPECT_EQ(finish(start(dir.path, nested)), 0);
  EXPECT_EQ(readFile(err), "");
  const Child deep{{"chain.zorv", "-o", "chain.js"}, "", err, 700 * MiB, 256 * 1024};
  EXPECT_EQ(finish(start(dir.path, deep)), 1);
  EXPECT_EQ(readFile(err),
            "FATAL ERROR: Out of memory: no thread with a stack deep enough for this input can be started.\n");
  EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"nested.zorv", "chain.zorv", "err.txt", "nested.js"}));
}

}  // namespace
}  // namespace zorv::testing
