#pragma once

#include <iosfwd>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Maybe.h"

namespace zorv {
class ConsoleStyle;
}

namespace zorv::compiler {

class ErrorLog;

// Helpers of the command-line program: which files are Zorv sources, the search
// of directories for them, the choice of the output path, and the summary line.
namespace ConsoleUtils {

// A directory that could not be listed during getAllZorvFiles.
class ErrListDir : public std::runtime_error {
 public:
  explicit ErrListDir(const std::string& dir);
  std::string dir;  // as the walk spelled it
};

// ".zorv", ".zorvc" and ".zrv", in ascending order.
const std::set<std::string>& getZorvExtensions();

// True when the path ends in the extension (ASCII case ignored). An extension
// without a leading dot must be preceded by one; the path must be longer than
// the extension (with that dot).
bool isFileExt(const std::string& path, const std::string& ext);
bool isZorvFile(const std::string& path);

// The path without the extension when isFileExt holds; else the path unchanged.
std::string stripFileExt(const std::string& path, const std::string& ext);
// The path without its last extension when that extension (lowered) is in exts.
std::string stripMultipleFileExt(const std::string& path, const std::set<std::string>& exts);

// The given output; else "app.zorv.js" unless there is exactly one input; else
// that input with its source extension replaced by ".zorv.js", or with ".js"
// appended when it has none.
std::string chooseOutputPath(const Maybe<std::string>& output, const std::set<std::string>& inputFiles);

// Depth-first walk in listing order: every regular file with a source extension
// under dir, each path built from dir as passed. A directory is entered once, by
// the first path that reaches it: one reached again through a symbolic link (a
// cycle, or several links to it) is not listed again, so the walk costs one
// listing per directory. Throws ErrListDir for the first directory that cannot
// be listed.
std::vector<std::string> getAllZorvFiles(const std::string& dir);

// " OK " or "  FAILED   " with the counts of errors (parse errors included) and warnings.
void printErrorSummary(std::ostream& out, const ErrorLog& log, ConsoleStyle& style);

}  // namespace ConsoleUtils
}  // namespace zorv::compiler
