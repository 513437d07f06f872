#include "sourcemap/LibUtil.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "common/StringUtils.h"

namespace zorv::sourcemap::LibUtil {

namespace {

// The patterns are compiled on first use: a compile without a source map never
// reads a URL and so pays nothing for them at start-up.
const std::regex& urlPattern() {
  static const std::regex pattern(R"(^(?:([\w+\-.]+):)?\/\/(?:(\w+:\w+)@)?([\w.]*)(?::(\d+))?(\S*)$)",
                                  std::regex::ECMAScript);
  return pattern;
}

const std::regex& dataUrlPattern() {
  static const std::regex pattern(R"(^data:.+\,.+$)", std::regex::ECMAScript);
  return pattern;
}

// The segments between maximal runs of "/", keeping an empty first and last segment.
std::vector<std::string> splitAtSlashRuns(const std::string& path) {
  static const std::regex slashes(R"(\/+)", std::regex::ECMAScript);
  std::vector<std::string> segments;
  auto start = path.begin();
  for (std::sregex_iterator it(path.begin(), path.end(), slashes), end; it != end; ++it) {
    segments.emplace_back(start, (*it)[0].first);
    start = (*it)[0].second;
  }
  segments.emplace_back(start, path.end());
  return segments;
}

// A root with no path component left: nothing, slashes, or a scheme and slashes.
bool isBareRoot(const std::string& root) {
  static const std::regex bareRoot(R"(^([^\/]+:\/)?\/*$)", std::regex::ECMAScript);
  return std::regex_match(root, bareRoot);
}

}  // namespace

bool Url::isEmpty() const { return scheme.empty() && userInfo.empty() && host.empty() && port.empty() && path.empty(); }

Url urlParse(const std::string& text) {
  std::smatch match;
  if (!std::regex_match(text, match, urlPattern())) return {};
  return {match[1].str(), match[2].str(), match[3].str(), match[4].str(), match[5].str()};
}

std::string urlGenerate(const Url& url) {
  std::string result;
  if (!url.scheme.empty()) result += url.scheme + ":";
  result += "//";
  if (!url.userInfo.empty()) result += url.userInfo + "@";
  result += url.host;
  if (!url.port.empty()) result += ":" + url.port;
  result += url.path;
  return result;
}

bool isAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return true;
  return std::regex_match(path, urlPattern());
}

std::string normalize(const std::string& path) {
  Url url = urlParse(path);
  std::string text = path;
  if (!url.isEmpty()) {
    if (url.path.empty()) return path;
    text = url.path;
  }
  const bool absolute = isAbsolute(text);

  // Walk the segments from the last: a kept ".." waits for the segment before it
  // and both go. The kept segments are collected in reverse, so the segment right
  // after the current one is always the top of `kept`.
  const std::vector<std::string> segments = splitAtSlashRuns(text);
  std::vector<std::string> kept;
  std::size_t up = 0;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    const std::string& segment = *it;
    if (segment == ".") continue;
    if (segment == "..") {
      kept.push_back(segment);
      ++up;
    } else if (up > 0 && segment.empty()) {
      kept.resize(kept.size() - std::min(up, kept.size()));
      kept.push_back(segment);
      up = 0;
    } else if (up > 0) {
      kept.pop_back();
      --up;
    } else {
      kept.push_back(segment);
    }
  }
  std::string result = common::join(kept.rbegin(), kept.rend(), "/");
  if (result.empty()) result = absolute ? "/" : ".";

  if (url.isEmpty()) return result;
  url.path = result;
  return urlGenerate(url);
}

std::string join(const std::string& rootText, const std::string& pathText) {
  std::string root = rootText.empty() ? "." : rootText;
  const std::string path = pathText.empty() ? "." : pathText;
  Url pathUrl = urlParse(path);
  Url rootUrl = urlParse(root);
  if (!rootUrl.isEmpty()) root = rootUrl.path.empty() ? "/" : rootUrl.path;

  if (!pathUrl.scheme.empty()) return path;
  if (!pathUrl.isEmpty()) {
    // Scheme-relative: borrow the root's scheme when there is one.
    if (!rootUrl.isEmpty()) pathUrl.scheme = rootUrl.scheme;
    return urlGenerate(pathUrl);
  }
  if (std::regex_match(path, dataUrlPattern())) return path;
  if (!rootUrl.isEmpty() && rootUrl.host.empty() && rootUrl.path.empty()) {
    rootUrl.host = path;
    return urlGenerate(rootUrl);
  }

  std::string joined;
  if (path[0] == '/') {
    joined = path;
  } else {
    root.erase(root.find_last_not_of('/') + 1);
    joined = normalize(root + "/" + path);
  }
  if (rootUrl.isEmpty()) return joined;
  rootUrl.path = joined;
  return urlGenerate(rootUrl);
}

std::string relative(const std::string& rootText, const std::string& path) {
  std::string root = rootText.empty() ? "." : rootText;
  if (root.back() == '/') root.pop_back();
  unsigned int level = 0;
  while (!common::startsWith(path, root + "/")) {
    const std::size_t slash = root.rfind('/');
    if (slash == std::string::npos) return path;
    root.erase(slash);
    if (isBareRoot(root)) return path;
    ++level;
  }
  return common::multiply("../", level) + path.substr(root.size() + 1);
}

rapidjson::Value::ConstMemberIterator findJsonMember(const rapidjson::Value& value, const std::string& name,
                                                     bool required) {
  const rapidjson::Value key(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
  auto member = value.FindMember(key);
  if (member == value.MemberEnd() && required) {
    throw SourceMapException("\"" + name + "\" is a required JSON member.");
  }
  return member;
}

}  // namespace zorv::sourcemap::LibUtil
