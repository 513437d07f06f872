#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace zorv::common {

// Path and file operations over POSIX calls. Paths are byte strings with "/"
// as separator; status tests follow symbolic links.
class Filesystem {
 public:
  Filesystem() = delete;

  // What a path leads to, symbolic links followed: two paths with equal ids
  // reach the same file or directory. Directory walks remember these to never
  // enter a directory twice.
  struct FileId {
    uint64_t device;
    uint64_t inode;
    auto operator<=>(const FileId&) const = default;
  };
  // False when the path cannot be examined.
  static bool getFileId(const std::string& path, FileId* id);

  // Every entry name of the directory, "." and ".." included, in the system's
  // order. Throws std::runtime_error when the path is no directory or cannot be opened.
  static std::vector<std::string> list(std::string dir);

  // Every backslash turned into "/".
  static std::string toLocalFormat(std::string path);
  // The form used inside URLs; on this platform the path unchanged.
  static std::string toNetworkFormat(const std::string& path);
  // The path as the path part of a URL: every byte other than "/", ASCII letters and
  // digits and the characters - . _ ~ ! $ & ' ( ) * + , ; = : @ is written as "%"
  // and two upper-case hexadecimal digits (control characters, space, "%", "#",
  // "?", non-ASCII bytes...), so that the URL holds the path's bytes exactly.
  static std::string toUrlPath(const std::string& path);

  static bool isExist(const std::string& path);
  static bool isFile(const std::string& path);
  static bool isDirectory(const std::string& path);
  // Byte-for-byte equality of the two texts.
  static bool isSameFile(const std::string& a, const std::string& b);

  // Creates the directory and its missing parents (mode 0700). Returns 0, or
  // -1 with errno set.
  static int mkdirp(const std::string& path);

  // The canonical absolute path of an existing file; a path that cannot be
  // resolved is made absolute and cleaned up as text.
  static std::string toAbsolutePath(const std::string& path);

  // Makes a path absolute (against the working directory) and canonical. The
  // path is taken literally: the shell that ran the command has already expanded
  // it, so spaces, quotes, "~", "$" and glob characters are parts of names.
  static std::string resolvePath(const std::string& path);

  // Backslashes turned into "/", runs of "/" collapsed, a trailing run dropped.
  static std::string normalizePath(std::string path);

  // The parts joined with "/", adding none after a part that ends with "/".
  static std::string join(const std::vector<std::string>& parts);
  static std::string join(const std::string& a, const std::string& b);

  // From the last "." (dot included); empty when there is none or it is the first byte.
  static std::string getExt(const std::string& path);
  // The text before the last ".".
  static std::string rmExt(const std::string& path);
  // The last component, ignoring trailing "/" ("a/b/" -> "b").
  static std::string baseName(std::string path);
  // Everything before the last component ("a" -> ".", "/a" -> "/").
  static std::string dirName(std::string path);

  // Breadth-first walk: paths of the files below the directory whose names end
  // with the suffix; a directory's files in name order before its
  // subdirectories' files. A directory reached again (through a symbolic
  // link) is not walked twice.
  static std::vector<std::string> getFilesRecursively(const std::string& dir, const std::string& suffix);

  // The whole file as bytes. Throws std::runtime_error when it cannot be read.
  static std::string loadFile(const std::string& path);
};

}  // namespace zorv::common
