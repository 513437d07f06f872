/*
 * Recognises source files by extension, walks directories for them and derives the name of the
 * output. The extension set decides both which files the walk keeps and which suffix is replaced
 * in an output name. The walk recurses with a shared set of directory ids and a shared result
 * list, and a listing failure leaves it as ErrListDir, dropping what was found so far.
 */
#include "compiler/driver/ConsoleUtils.h"

#include <set>
#include <utility>

#include "common/Filesystem.h"
#include "common/StringUtils.h"

namespace zorv::compiler::ConsoleUtils {
namespace {

using common::Filesystem;

const std::string MULTIPLE_INPUTS_OUTPUT = "app.zorv.js";
const std::string SOURCE_OUTPUT_SUFFIX = ".zorv.js";
const std::string OTHER_OUTPUT_SUFFIX = ".js";

// The length counts a dot the caller left out: "zorv" and ".zorv" both need 5 characters. It reads
// ext[0], so callers rule out an empty extension first.
size_t neededLength(const std::string& ext) { return ext.size() + (ext[0] == '.' ? 0 : 1); }

using DirId = Filesystem::FileId;

// Depth first, each directory's entries in listing order. Every directory is
// listed once, however many paths (symbolic links) lead to it: `seen` holds each
// one entered, so a link back up the tree and links that reach one directory by
// several ways cost nothing more.
void walk(const std::string& dir, std::set<DirId>& seen, std::vector<std::string>& found) {
  std::vector<std::string> names;
  try {
    names = Filesystem::list(dir);
  } catch (const std::runtime_error&) {
    throw ErrListDir(dir);
  }
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string path = Filesystem::join(dir, name);
    if (!Filesystem::isExist(path)) continue;
    if (Filesystem::isFile(path)) {
      if (isZorvFile(path)) found.push_back(path);
    } else if (Filesystem::isDirectory(path)) {
      DirId id{};
      // A directory whose id cannot be read is passed over, as nothing could then stop a cycle
      // through it.
      if (!Filesystem::getFileId(path, &id) || !seen.insert(id).second) continue;
      walk(path, seen, found);
    }
  }
}

}  // namespace

ErrListDir::ErrListDir(const std::string& dir) : std::runtime_error("Can't get list of dir: " + dir), dir(dir) {}

const std::set<std::string>& getZorvExtensions() {
  static const std::set<std::string> extensions = {".zorv", ".zorvc", ".zrv"};
  return extensions;
}

bool isFileExt(const std::string& path, const std::string& ext) {
  if (ext.empty()) return false;
  const size_t needed = neededLength(ext);
  if (path.size() <= needed) return false;
  const size_t tail = path.size() - ext.size();
  for (size_t i = ext.size(); i-- > 0;) {
    if (common::asciiToLower(path[tail + i]) != common::asciiToLower(ext[i])) return false;
  }
  // For "a.zorv" and "zorv", tail is 2 and path[1] must be the dot; "azorv" is already refused by
  // the length check, which also keeps tail - 1 in range.
  return ext[0] == '.' || path[tail - 1] == '.';
}

bool isZorvFile(const std::string& path) {
  for (const std::string& ext : getZorvExtensions()) {
    if (isFileExt(path, ext)) return true;
  }
  return false;
}

std::string stripFileExt(const std::string& path, const std::string& ext) {
  if (ext.empty() || !isFileExt(path, ext)) return path;
  return path.substr(0, path.size() - neededLength(ext));
}

std::string stripMultipleFileExt(const std::string& path, const std::set<std::string>& exts) {
  const std::string candidate = common::asciiStrToLower(Filesystem::getExt(path));
  if (exts.count(candidate) == 0) return path;
  return path.substr(0, path.size() - candidate.size());
}

std::string chooseOutputPath(const Maybe<std::string>& output, const std::set<std::string>& inputFiles) {
  if (output.has_value()) return output.value();
  if (inputFiles.size() != 1) return MULTIPLE_INPUTS_OUTPUT;
  const std::string& input = *inputFiles.begin();
  // So "lib/a.zrv" gives "lib/a.zorv.js", while "notes.txt" gives "notes.txt.js".
  if (isZorvFile(input)) return stripMultipleFileExt(input, getZorvExtensions()) + SOURCE_OUTPUT_SUFFIX;
  return input + OTHER_OUTPUT_SUFFIX;
}

std::vector<std::string> getAllZorvFiles(const std::string& dir) {
  std::vector<std::string> found;
  std::set<DirId> seen;
  // The start directory is entered in the set before the walk, so a link below it that leads back
  // does not list it a second time.
  if (DirId id{}; Filesystem::getFileId(dir, &id)) seen.insert(id);
  walk(dir, seen, found);
  return found;
}

}  // namespace zorv::compiler::ConsoleUtils
