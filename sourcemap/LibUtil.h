#pragma once

#include <string>

#include "sourcemap/Json.h"

// URL and path helpers of the source-map library, and the JSON member lookup of
// its reader. Paths are texts with "/" separators; nothing touches the disk.
// URLs are recognised with std::regex, whose matcher recurses once per
// character: a URL, data URL or path segment of some ten thousand characters
// or more can exhaust the stack.
namespace zorv::sourcemap::LibUtil {

// A URL split into its parts; an empty part is absent. An empty Url is how
// urlParse says that a text is no URL.
struct Url {
  bool isEmpty() const;

  std::string scheme;
  std::string userInfo;
  std::string host;
  std::string port;
  std::string path;
};

// The parts of "[scheme:]//[user:info@]host[:port]path" for a text that is one
// such URL as a whole; the host admits letters, digits, "_" and "." only.
Url urlParse(const std::string& text);
// The text of the parts; "//" is always written.
std::string urlGenerate(const Url& url);
// A path starting with "/", or a URL.
bool isAbsolute(const std::string& path);
// Removes "." segments, runs of "/" and each ".." with the segment before it; ".."
// never climbs above the root of an absolute path. A URL's path part is
// normalised and the URL kept.
std::string normalize(const std::string& path);
// The path resolved against the root: URLs, scheme-relative URLs, data URLs and
// absolute paths stand on their own, anything else is appended and normalised.
std::string join(const std::string& root, const std::string& path);
// The path relative to the root, climbing with "../" while the root has
// components left; the path itself when it shares nothing with the root.
std::string relative(const std::string& root, const std::string& path);
// The member of a JSON object, or its member end when absent; an absent member
// that is required throws SourceMapException, as does a value that is no object.
rapidjson::Value::ConstMemberIterator findJsonMember(const rapidjson::Value& value, const std::string& name,
                                                     bool required);

}  // namespace zorv::sourcemap::LibUtil
