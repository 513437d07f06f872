#include "common/Filesystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/StringUtils.h"

namespace zorv::common {

namespace {

// Longest path the system accepts, terminating zero included.
constexpr std::size_t MAX_PATH_BYTES = 4096;

bool statOf(const std::string& path, struct stat* st) { return ::stat(path.c_str(), st) == 0; }

std::string currentDirectory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// Splits at every "/", keeping empty components: "/a//b" -> "", "a", "", "b".
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    if (slash == std::string::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// Cleans up a path that realpath could not resolve, by text alone:
//  1. each "/../" goes together with the component before it, first occurrence
//     first; a "/../" with no "/" before it ends this step and stays, as does
//     a trailing "/..";
//  2. each "/./" becomes "/";
//  3. each "//" becomes "/";
//  4. a trailing "/" goes unless the path is "/".
// Done on components in one pass: repeating the textual replacements from the
// start of the text would take time quadratic in the path length.
std::string cleanUpPath(const std::string& path) {
  const std::vector<std::string> parts = components(path);
  const std::size_t last = parts.size() - 1;

  // Step 1. Only components between two "/" can form "/../"; parts[0] has no "/" before it.
  std::vector<std::string> kept{parts[0]};
  std::size_t i = 1;
  for (; i < last; ++i) {
    if (parts[i] != "..") {
      kept.push_back(parts[i]);
    } else if (kept.size() > 1) {
      kept.pop_back();
    } else {
      break;  // no "/" before this "/../": it and everything after it stay
    }
  }
  for (; i <= last; ++i) {
    kept.push_back(parts[i]);
  }

  // Steps 2 and 3: drop inner "." and empty components.
  std::string result = kept[0];
  for (std::size_t k = 1; k < kept.size(); ++k) {
    const bool inner = k + 1 < kept.size();
    if (inner && (kept[k] == "." || kept[k].empty())) {
      continue;
    }
    result += '/';
    result += kept[k];
  }

  // Step 4.
  if (result.size() > 1 && result.back() == '/') {
    result.pop_back();
  }
  return result;
}

// Absolute and canonical: realpath when the path exists, else the textual clean-up.
std::string makeCanonical(const std::string& word) {
  std::string working = word;
  if (working.empty() || working[0] != '/') {
    const std::string cwd = currentDirectory();
    if (!cwd.empty()) {
      working = cwd + "/" + working;
    }
  }
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(working.c_str(), nullptr), &std::free);
  if (real) {
    return real.get();
  }
  return cleanUpPath(working);
}

}  // namespace

std::vector<std::string> Filesystem::list(std::string dir) {
  dir = toLocalFormat(std::move(dir));
  if (!isDirectory(dir)) {
    throw std::runtime_error("path:" + dir + " is not a directory");
  }
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), &::closedir);
  if (!handle) {
    const int err = errno;
    throw std::runtime_error("Can't open dir:'" + dir + "' errno:" + std::to_string(err) +
                             " errMsg:" + std::strerror(err));
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(handle.get())) {
    names.emplace_back(entry->d_name);
  }
  return names;
}

std::string Filesystem::toLocalFormat(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Filesystem::toNetworkFormat(const std::string& path) { return path; }

std::string Filesystem::toUrlPath(const std::string& path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  static constexpr std::string_view KEPT_PUNCTUATION = "/-._~!$&'()*+,;=:@";
  std::string url;
  url.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alphanumeric =
        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    if (alphanumeric || KEPT_PUNCTUATION.find(c) != std::string_view::npos) {
      url += c;
    } else {
      url += '%';
      url += HEX[byte >> 4];
      url += HEX[byte & 0xF];
    }
  }
  return url;
}

bool Filesystem::isExist(const std::string& path) {
  struct stat st;
  return statOf(path, &st);
}

bool Filesystem::isFile(const std::string& path) {
  struct stat st;
  return statOf(path, &st) && S_ISREG(st.st_mode);
}

bool Filesystem::isDirectory(const std::string& path) {
  struct stat st;
  return statOf(path, &st) && S_ISDIR(st.st_mode);
}

bool Filesystem::getFileId(const std::string& path, FileId* id) {
  struct stat st;
  if (!statOf(path, &st)) {
    return false;
  }
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool Filesystem::isSameFile(const std::string& a, const std::string& b) { return a == b; }

int Filesystem::mkdirp(const std::string& path) {
  errno = 0;
  if (path.size() >= MAX_PATH_BYTES) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // mkdir that accepts an existing directory.
  auto makeOne = [](const std::string& dir) {
    if (::mkdir(dir.c_str(), S_IRWXU) == 0) {
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
    const int savedErrno = errno;
    const bool ok = isDirectory(dir);
    errno = savedErrno;
    return ok;
  };
  for (std::string::size_type i = 1; i < path.size(); ++i) {
    if (path[i] == '/' && !makeOne(path.substr(0, i))) {
      return -1;
    }
  }
  return makeOne(path) ? 0 : -1;
}

std::string Filesystem::toAbsolutePath(const std::string& path) { return makeCanonical(path); }

std::string Filesystem::resolvePath(const std::string& path) { return makeCanonical(path); }

std::string Filesystem::normalizePath(std::string path) {
  path = toLocalFormat(std::move(path));
  std::string result;
  result.reserve(path.size());
  for (std::string::size_type i = 0; i < path.size(); ++i) {
    if (path[i] != '/') {
      result += path[i];
      continue;
    }
    while (i + 1 < path.size() && path[i + 1] == '/') {
      ++i;
    }
    if (i + 1 < path.size()) {
      result += '/';  // a run at the very end is dropped
    }
  }
  return result;
}

std::string Filesystem::join(const std::vector<std::string>& parts) {
  std::string result;
  for (const auto& part : parts) {
    if (!result.empty() && result.back() != '/') {
      result += '/';
    }
    result += part;
  }
  return result;
}

std::string Filesystem::join(const std::string& a, const std::string& b) { return join({a, b}); }

std::string Filesystem::getExt(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    return "";
  }
  return path.substr(dot);
}

std::string Filesystem::rmExt(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string Filesystem::baseName(std::string path) {
  while (!path.empty()) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
      return path;
    }
    if (slash + 1 < path.size()) {
      return path.substr(slash + 1);
    }
    path.pop_back();
  }
  return path;
}

std::string Filesystem::dirName(std::string path) {
  while (!path.empty()) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
      return ".";
    }
    if (slash + 1 == path.size()) {
      path.pop_back();
      continue;
    }
    return slash > 0 ? path.substr(0, slash) : "/";
  }
  return path;
}

std::vector<std::string> Filesystem::getFilesRecursively(const std::string& dir, const std::string& suffix) {
  // Directories already queued: a symbolic link back up the tree would
  // otherwise make the walk endless.
  std::set<FileId> seen;
  FileId id;
  if (getFileId(dir, &id)) {
    seen.insert(id);
  }

  std::vector<std::string> result;
  std::deque<std::string> queue{dir};
  while (!queue.empty()) {
    const std::string current = std::move(queue.front());
    queue.pop_front();
    std::vector<std::string> names = list(current);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      if (name == "." || name == "..") {
        continue;
      }
      std::string path = join(current, name);
      if (isDirectory(path)) {
        if (!getFileId(path, &id) || seen.insert(id).second) {
          queue.push_back(std::move(path));
        }
      } else if (endsWith(name, suffix)) {
        result.push_back(std::move(path));
      }
    }
  }
  return result;
}

std::string Filesystem::loadFile(const std::string& path) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in) {
    throw std::runtime_error("Can't open file:" + path);
  }
  std::string content;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // A read error (such as a directory opened as a file) leaves the stream bad.
  if (in.bad()) {
    throw std::runtime_error("Can't open file:" + path);
  }
  return content;
}

}  // namespace zorv::common
