/*
 * Filters, words and stores diagnostics. Errors and warnings both pass through raise, which trims
 * the locations, applies the suppressions, fills in the message and drops a repeat of the last
 * locations seen for the same code. Work split into units gives each unit its own log from
 * forUnit; appendUnit then joins them in order and repeats the one comparison a unit could not
 * make, that of its first entry per code with what came before. Errors and warnings lie in
 * separate lists but share the maps keyed by code.
 */
#include "compiler/diagnostics/ErrorLog.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/InternalError.h"
#include "common/TypeNames.h"
#include "parser/ast/DeclarationNodes.h"
#include "parser/ast/ExpressionNodes.h"

namespace zorv::compiler {

using parser::SourceLocation;

namespace {

bool isShowable(const SourceLocation& loc) { return !loc.isFake() && loc.path != nullptr; }

// Drops locations that cannot be shown. Standard-library locations are hidden
// from a diagnostic about user code; one whose first location lies in the
// standard library keeps all showable locations.
ErrorLog::Locations filterLocations(const ErrorLog::Locations& locations) {
  ErrorLog::Locations kept;
  bool keepStdLib = false;
  // The index counts the given locations, not the kept ones, so only the very first location can
  // switch library locations on. A library location followed by a user one keeps both; a fake one
  // followed by a library and a user one keeps only the user one.
  for (size_t i = 0; i < locations.size(); ++i) {
    const SourceLocation& loc = locations[i];
    if (!isShowable(loc)) continue;
    if (i == 0) {
      keepStdLib = loc.isStdLib;
      kept.push_back(loc);
    } else if (keepStdLib || !loc.isStdLib) {
      kept.push_back(loc);
    }
  }
  return kept;
}

#ifndef NDEBUG
// Throws an internal error when the keys of params are not exactly the
// placeholders of the message of code.
void checkPlaceholders(const char* kind, uint32_t code, const MessageTable& templates, const ErrorLog::Params& params) {
  // The comparison below is by position: the given keys are sorted for it, and placeholderKeys has
  // to deliver its keys sorted and without repeats.
  const std::vector<std::string_view> expected = placeholderKeys(templates.at(code));
  std::vector<std::string_view> given;
  given.reserve(params.size());
  for (const auto& entry : params) given.emplace_back(entry.first);
  std::sort(given.begin(), given.end());
  if (given == expected) return;
  const auto list = [](const std::vector<std::string_view>& keys) {
    std::string text = "{";
    for (const std::string_view key : keys) text.append(text.size() > 1 ? ", " : "").append(key);
    return text + "}";
  };
  common::internalError("Internal Error: " + std::string(kind) + " " + std::to_string(code) +
                        " is raised with the parameters " + list(given) + " but its message has " + list(expected) +
                        ".");
}
#endif

}  // namespace

ErrorLog::Err::Err(ErrType type, uint32_t id, std::string&& message, Locations&& locations)
    : type(type), id(id), message(std::move(message)), locations(std::move(locations)) {}

// Code 77 gives "0077", while 12345 has more than four digits and stays as it is.
std::string ErrorLog::Err::errIdAsStr() const {
  std::string text = std::to_string(id);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

ErrorLog::ErrorLog(ErrorLog&& other) noexcept
    : errors(std::move(other.errors)),
      warnings(std::move(other.warnings)),
      suppressedWarnings(std::move(other.suppressedWarnings)),
      lastLocations(std::move(other.lastLocations)),
      firstKeptType(std::move(other.firstKeptType)),
      suppressAllErrors(other.suppressAllErrors),
      // Shared: the log moved from may go on recording locations of the same files.
      sources(other.sources) {
  // The standard does not promise that a moved-from map is empty, so the containers are cleared
  // explicitly.
  other.errors.clear();
  other.warnings.clear();
  other.suppressedWarnings.clear();
  other.lastLocations.clear();
  other.firstKeptType.clear();
}

ErrorLog& ErrorLog::operator=(ErrorLog&& other) noexcept {
  // Without this test, assigning a log to itself would clear its own entries.
  if (this != &other) {
    errors = std::move(other.errors);
    warnings = std::move(other.warnings);
    suppressedWarnings = std::move(other.suppressedWarnings);
    lastLocations = std::move(other.lastLocations);
    firstKeptType = std::move(other.firstKeptType);
    suppressAllErrors = other.suppressAllErrors;
    sources = other.sources;
    other.errors.clear();
    other.warnings.clear();
    other.suppressedWarnings.clear();
    other.lastLocations.clear();
    other.firstKeptType.clear();
  }
  return *this;
}

// The placeholder check comes before any suppression, so wrong keys throw even when the error
// would not be recorded. The error type is returned whether or not an entry was kept.
ZorvType ErrorLog::error(ErrorCode code, const Locations& locations, const Params& params) {
#ifndef NDEBUG
  checkPlaceholders("error", codeOf(code), errorMessages(), params);
#endif
  raise(ErrType::ERROR, errorMessages(), codeOf(code), locations, params);
  return Types::ERROR();
}

void ErrorLog::warn(WarningCode code, const Locations& locations, const Params& params) {
#ifndef NDEBUG
  checkPlaceholders("warning", codeOf(code), warningMessages(), params);
#endif
  raise(ErrType::WARNING, warningMessages(), codeOf(code), locations, params);
}

void ErrorLog::raise(ErrType type, const MessageTable& templates, uint32_t code, const Locations& locations,
                     const Params& params) {
  Locations kept = filterLocations(locations);

  // Works on a copy because the caller's params are const. A value equal to the internal
  // mixed-array name is shown to the user as "external".
  Params normalised = params;
  for (auto& [key, value] : normalised) {
    if (value == common::type::MIXED_ARRAY) value = "external";
  }

  // Both suppression tests come before lastLocations is touched, so a suppressed diagnostic never
  // causes a later one to be dropped as a repeat.
  if (suppressAllErrors) return;
  if (type == ErrType::WARNING && isWarningSuppressed(code, kept)) return;

  std::string message = createErrMsg(code, templates, normalised);

  // Only the latest locations of a code are compared, whatever the message says. One code raised
  // at A, A, B, A leaves entries for A, B, A. Two in a row whose locations were all filtered out
  // also count as equal, so the second is dropped.
  auto last = lastLocations.find(code);
  if (last != lastLocations.end()) {
    if (last->second == kept) return;
    last->second = kept;
  } else {
    lastLocations.emplace(code, kept);
    firstKeptType.emplace(code, type);
  }

  (type == ErrType::ERROR ? errors : warnings).emplace_back(type, code, std::move(message), std::move(kept));
}

bool ErrorLog::isAutoCreatedArgumentsRef(const parser::Node* node, const std::string& name) {
  if (name != "arguments" || node == nullptr) return false;
  // The search starts at the parent, so a function node passed in does not count as its own
  // enclosing function.
  for (const parser::Node* n = node->parent; n != nullptr; n = n->parent) {
    if (parser::isa<parser::FunctionDeclaration>(n) || parser::isa<parser::FunctionExpression>(n)) return true;
  }
  return false;
}

void ErrorLog::raiseNotFoundError(const parser::Node* node, const std::string& name) {
  // A null node gets the fake location, which the filter in raise removes, so the entry is kept
  // without locations.
  const SourceLocation& loc = node != nullptr ? node->getLoc() : SourceLocation::FAKE_LOCATION;
  if (isAutoCreatedArgumentsRef(node, name)) {
    error(ErrorCode::ArgumentsNotCreated, {loc}, {});
  } else {
    error(ErrorCode::UndeclaredSymbol, {loc}, {{"symbol", name}});
  }
}

void ErrorLog::raiseNotFoundError(parser::Named* named) { raiseNotFoundError(named->node(), named->name); }

// Goes around raise, so equal texts are all kept and the maps keyed by code do not change.
void ErrorLog::addEmptyError(const std::string& text) {
  errors.emplace_back(ErrType::EMPTY, 0, std::string(text), Locations{});
}

void ErrorLog::suppressWarning(uint32_t code, const SourceLocation& location) {
  suppressedWarnings[code].push_back(location);
}

std::function<void()> ErrorLog::startSuppressingAllErrors() {
  // For nested calls the outer action holds false and the inner one true: ending the inner leaves
  // recording off, and ending the outer switches it on again.
  const bool previous = std::exchange(suppressAllErrors, true);
  return [this, previous] { suppressAllErrors = previous; };
}

bool ErrorLog::isWarningSuppressed(uint32_t code, const Locations& locations) const {
  // Warnings about shadowing are never recorded.
  if (code == codeOf(WarningCode::ShadowsMember) || code == codeOf(WarningCode::ShadowsInaccessible)) return true;
  if (locations.empty()) return false;
  auto ranges = suppressedWarnings.find(code);
  if (ranges == suppressedWarnings.end()) return false;
  const SourceLocation& first = locations.front();
  return std::any_of(ranges->second.begin(), ranges->second.end(), [&](const SourceLocation& range) {
    return range.path == first.path && range.start <= first.start && first.end <= range.end;
  });
}

void ErrorLog::mergeErrorsFrom(ErrorLog&& other) {
  // Merging a log into itself would insert a list into itself and then clear it.
  if (&other == this) return;
  errors.insert(errors.end(), std::make_move_iterator(other.errors.begin()),
                std::make_move_iterator(other.errors.end()));
  warnings.insert(warnings.end(), std::make_move_iterator(other.warnings.begin()),
                  std::make_move_iterator(other.warnings.end()));
  // A code already known here keeps its own last locations. The entries above are appended without
  // comparing them, so repeats between the two logs stay.
  for (auto& [code, locations] : other.lastLocations) lastLocations.try_emplace(code, std::move(locations));
  if (!sources) sources = other.sources;
  other.clear();
}

// Suppressed ranges, the suppress-all flag and the source tables stay, so a cleared log filters as
// before.
void ErrorLog::clear() {
  errors.clear();
  warnings.clear();
  lastLocations.clear();
  firstKeptType.clear();
}

// The last locations are deliberately not copied: the unit keeps its first entry of each code even
// if it repeats one here, and appendUnit settles that later.
ErrorLog ErrorLog::forUnit() const {
  ErrorLog unit;
  unit.suppressedWarnings = suppressedWarnings;
  unit.suppressAllErrors = suppressAllErrors;
  unit.sources = sources;
  return unit;
}

void ErrorLog::appendUnit(ErrorLog&& unit) {
  if (&unit == this) return;
  // The codes whose first entry in the unit is still to be met.
  std::unordered_map<uint32_t, ErrType> firstToMeet = unit.firstKeptType;
  const auto append = [&](std::vector<Err>& from, std::vector<Err>& to) {
    for (Err& entry : from) {
      // Free-text entries all have id 0 and are not in the maps, so they skip the comparison and
      // are always appended.
      const auto first = entry.type == ErrType::EMPTY ? firstToMeet.end() : firstToMeet.find(entry.id);
      // The type has to match as well, because an error and a warning may share a number. Errors
      // are appended first, so without this test an error could be compared in place of the
      // warning that the unit met first.
      if (first != firstToMeet.end() && first->second == entry.type) {
        // The unit compared its later entries of the code with this one.
        firstToMeet.erase(first);
        // lastLocations still describes this log before the unit, as it is updated only after both
        // lists. If the last locations of a code here are A and the unit kept A, B, A, the first A
        // is dropped and B, A are appended.
        const auto last = lastLocations.find(entry.id);
        if (last != lastLocations.end() && last->second == entry.locations) continue;
      }
      to.push_back(std::move(entry));
    }
  };
  append(unit.errors, errors);
  append(unit.warnings, warnings);
  // Overwrites, unlike mergeErrorsFrom, because the unit counts as having run after everything
  // already here.
  for (auto& [code, locations] : unit.lastLocations) lastLocations[code] = std::move(locations);
  // Keeps the earlier type where the code is known, so this log can itself be appended to another
  // as a unit.
  for (const auto& [code, type] : unit.firstKeptType) firstKeptType.try_emplace(code, type);
  unit.clear();
}

void ErrorLog::clearWarnings() { warnings.clear(); }

std::string ErrorLog::createErrMsg(uint32_t code, const MessageTable& templates, const Params& params) {
  std::string text = templates.at(code);

  // Apply the keys in a fixed order (longer keys first, then by key) so the
  // result never depends on the hash map's iteration order.
  std::vector<const Params::value_type*> ordered;
  ordered.reserve(params.size());
  for (const auto& entry : params) ordered.push_back(&entry);
  // Longer keys go first because a short key may be the start of a longer one: replacing "@type"
  // before "@type2" would leave the value followed by a stray 2.
  std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
    if (a->first.size() != b->first.size()) return a->first.size() > b->first.size();
    return a->first < b->first;
  });

  for (const auto* entry : ordered) {
    const std::string placeholder = "@" + entry->first;
    const std::string& value = entry->second;
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
      text.replace(at, placeholder.size(), value);
      // A message that begins with a placeholder gets a capital letter: "@kind is unused" with
      // "variable" becomes "Variable is unused". Only ASCII letters are changed.
      if (at == 0 && !text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
      // Continues after the inserted text; a value that contains its own placeholder would
      // otherwise be replaced without end.
      at += value.size();
    }
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, ErrorLog::ErrType type) {
  switch (type) {
    case ErrorLog::ErrType::EMPTY:
      return out << "EMPTY";
    case ErrorLog::ErrType::ERROR:
      return out << "ERROR";
    case ErrorLog::ErrType::WARNING:
      return out << "WARNING";
  }
  // Reached only by a value outside the enumerators, for which nothing is printed.
  return out;
}

std::ostream& operator<<(std::ostream& out, const ErrorLog::Err& err) {
  // The id is printed without padding, unlike errIdAsStr. An error 12 from 3:1 to 3:5 starts with
  // "ERROR : 12:", then the message, then the positions and path in brackets; several locations
  // are separated by semicolons.
  out << err.type << " : " << err.id << ":" << err.message << " [";
  for (size_t i = 0; i < err.locations.size(); ++i) {
    const SourceLocation& loc = err.locations[i];
    if (i > 0) out << "; ";
    out << loc.start.line << ":" << loc.start.column << "  " << loc.end.line << ":" << loc.end.column << "  ";
    if (loc.path) out << *loc.path;
  }
  return out << "]";
}

std::ostream& operator<<(std::ostream& out, const ErrorLog& log) {
  out << log.getWarnings().size() << " warnings:\n";
  for (const auto& warning : log.getWarnings()) out << warning << "\n";
  out << "\n" << log.getErrors().size() << " errors:\n";
  for (const auto& error : log.getErrors()) out << error << "\n";
  return out;
}

}  // namespace zorv::compiler
