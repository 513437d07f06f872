#include "parser/ast/SourceLocation.h"

#include <atomic>
#include <bit>
#include <cassert>
#include <mutex>
#include <ostream>
#include <stdexcept>

namespace zorv::parser {

const SourceLocation SourceLocation::FAKE_LOCATION{{FAKE, FAKE}, {FAKE, FAKE}, nullptr, true};

std::ostream& operator<<(std::ostream& os, Position position) {
  return os << position.line << ':' << position.column;
}

bool SourceLocation::operator==(const SourceLocation& other) const {
  return start == other.start && end == other.end && path == other.path;
}

std::ostream& operator<<(std::ostream& os, const SourceLocation& location) {
  if (location.isFake()) return os << "FAKE_LOCATION";
  if (location.path) os << *location.path << ':';
  return os << location.start;
}

namespace {

// A list that only grows, read without a lock while one writer at a time appends.
// Segment s holds 2^s entries, so an entry never moves once written; a reader holds
// an index only after the append that made it, which orders the write before the read.
template <class T>
class AppendOnlyTable {
 public:
  constexpr AppendOnlyTable() = default;
  AppendOnlyTable(const AppendOnlyTable&) = delete;
  AppendOnlyTable& operator=(const AppendOnlyTable&) = delete;
  ~AppendOnlyTable() {
    for (auto& segment : segments) delete[] segment.load(std::memory_order_relaxed);
  }

  // The index of the new entry; indices below `limit` only.
  uint32_t append(T value, uint32_t limit) {
    std::lock_guard<std::mutex> lock(mutex);
    const uint32_t index = count.load(std::memory_order_relaxed);
    if (index >= limit) throw std::length_error("Internal Error: too many source locations to record");
    const auto [segment, offset] = locate(index);
    T* entries = segments[segment].load(std::memory_order_relaxed);
    if (entries == nullptr) {
      entries = new T[size_t{1} << segment];
      segments[segment].store(entries, std::memory_order_release);
    }
    entries[offset] = std::move(value);
    count.store(index + 1, std::memory_order_release);
    return index;
  }

  const T& operator[](uint32_t index) const {
    assert(index < size() && "a location read outside the tables that made it");
    const auto [segment, offset] = locate(index);
    return segments[segment].load(std::memory_order_acquire)[offset];
  }

  // The number of entries.
  std::size_t size() const { return count.load(std::memory_order_acquire); }

 private:
  struct Place {
    unsigned segment;
    uint64_t offset;
  };
  static Place locate(uint32_t index) {
    const uint64_t n = uint64_t{index} + 1;
    const auto segment = static_cast<unsigned>(std::bit_width(n) - 1);
    return {segment, n - (uint64_t{1} << segment)};
  }

  std::atomic<T*> segments[32] = {};
  std::mutex mutex;
  std::atomic<uint32_t> count = 0;
};

struct FileEntry {
  std::shared_ptr<std::string> path;
  bool isStdLib = false;
};

// A location that does not fit in a node.
struct WholeLocation {
  Position start;
  Position end;
  SourceFileId file = SourceFiles::NO_PATH;
};

constexpr SourceFileId FIRST_ENTRY = 2;
constexpr uint32_t SIDE_LIMIT = 0x7FFFFFFFu;

const std::shared_ptr<std::string> noPath;

}  // namespace

// ---- SourceTables ----

struct SourceTables::Entries {
  AppendOnlyTable<FileEntry> files;
  AppendOnlyTable<WholeLocation> wide;
};

constinit thread_local SourceTables* SourceTables::installed = nullptr;

SourceTables::SourceTables() : entries(std::make_unique<Entries>()) {}

SourceTables::~SourceTables() = default;

SourceTables& SourceTables::process() {
  // Never destroyed: locations in static storage may be read while the process ends.
  static SourceTables* const tables = new SourceTables();
  return *tables;
}

std::size_t SourceTables::fileCount() const { return entries->files.size(); }

std::size_t SourceTables::wideLocationCount() const { return entries->wide.size(); }

// ---- SourceFiles ----

SourceFileId SourceFiles::add(std::shared_ptr<std::string> path, bool isStdLib) {
  if (!path) return isStdLib ? NO_PATH_STD_LIB : NO_PATH;
  return FIRST_ENTRY +
         SourceTables::current().entries->files.append({std::move(path), isStdLib}, 0xFFFFFFFFu - FIRST_ENTRY);
}

const std::shared_ptr<std::string>& SourceFiles::sharedPath(SourceFileId file) {
  return file < FIRST_ENTRY ? noPath : SourceTables::current().entries->files[file - FIRST_ENTRY].path;
}

bool SourceFiles::isStdLib(SourceFileId file) {
  return file < FIRST_ENTRY ? file == NO_PATH_STD_LIB
                            : SourceTables::current().entries->files[file - FIRST_ENTRY].isStdLib;
}

// ---- NodeLocation ----

namespace {

const WholeLocation& wideLocation(uint32_t index) { return SourceTables::current().entries->wide[index]; }

}  // namespace

uint32_t NodeLocation::sideTableRef(uint32_t startLine, uint32_t startColumn, uint32_t endLine, uint32_t endColumn,
                                    SourceFileId file) {
  return SIDE |
         SourceTables::current().entries->wide.append({{startLine, startColumn}, {endLine, endColumn}, file}, SIDE_LIMIT);
}

Position NodeLocation::start() const {
  return inSideTable() ? wideLocation(ref & ~SIDE).start : Position{startLine, startColumn};
}

Position NodeLocation::end() const {
  return inSideTable() ? wideLocation(ref & ~SIDE).end : Position{endLine, endColumn};
}

SourceFileId NodeLocation::file() const { return inSideTable() ? wideLocation(ref & ~SIDE).file : ref; }

SourceLocation NodeLocation::get() const {
  if (ref == NONE) return SourceLocation::FAKE_LOCATION;
  SourceLocation location;
  SourceFileId file = ref;
  // Read once: a location names entries of the tables current where it is read.
  SourceTables::Entries& tables = *SourceTables::current().entries;
  if (inSideTable()) {
    const WholeLocation& whole = tables.wide[ref & ~SIDE];
    location.start = whole.start;
    location.end = whole.end;
    file = whole.file;
  } else {
    location.start = {startLine, startColumn};
    location.end = {endLine, endColumn};
  }
  if (file < FIRST_ENTRY) {
    location.isStdLib = file == SourceFiles::NO_PATH_STD_LIB;
  } else {
    const FileEntry& entry = tables.files[file - FIRST_ENTRY];
    location.path = entry.path.get();
    location.isStdLib = entry.isStdLib;
  }
  return location;
}

}  // namespace zorv::parser
