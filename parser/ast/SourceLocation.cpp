#include "parser/ast/SourceLocation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "parser/ast/SourceTables.h"

namespace zorv::parser {

const SourceLocation SourceLocation::FAKE_LOCATION{{FAKE, FAKE}, {FAKE, FAKE}, nullptr, true};

std::ostream& operator<<(std::ostream& os, Position position) { return os << position.line << ':' << position.column; }

bool SourceLocation::operator==(const SourceLocation& other) const {
  return start == other.start && end == other.end && path == other.path;
}

std::ostream& operator<<(std::ostream& os, const SourceLocation& location) {
  if (location.isFake()) return os << "FAKE_LOCATION";
  if (location.path) os << *location.path << ':';
  return os << location.start;
}

namespace {

// A list of slots, read without a lock while one writer at a time places or frees
// entries. Segment s holds 2^s slots, so a slot never moves once made; a reader holds
// an index only after the placing that filled it, which orders the write before the
// read. Freed slots are filled again, the lowest first, so that the list grows only as
// far as the entries held at once need.
template <class T>
class SlotTable {
 public:
  constexpr SlotTable() = default;
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;
  ~SlotTable() {
    for (auto& segment : segments) delete[] segment.load(std::memory_order_relaxed);
  }

  // The index of the slot the value now fills; indices below `limit` only.
  uint32_t place(T value, uint32_t limit) {
    std::lock_guard<std::mutex> lock(mutex);
    uint32_t index;
    if (!freed.empty()) {
      std::pop_heap(freed.begin(), freed.end(), std::greater<>());
      index = freed.back();
      freed.pop_back();
    } else {
      index = count.load(std::memory_order_relaxed);
      if (index >= limit) throw std::length_error("Internal Error: too many source locations to record");
    }
    const auto [segment, offset] = locate(index);
    T* slots = segments[segment].load(std::memory_order_relaxed);
    if (slots == nullptr) {
      slots = new T[size_t{1} << segment];
      segments[segment].store(slots, std::memory_order_release);
    }
    slots[offset] = std::move(value);
    if (index == count.load(std::memory_order_relaxed)) count.store(index + 1, std::memory_order_release);
    return index;
  }

  // Empties the slots for later entries; nothing reads them any more.
  void free(const std::vector<uint32_t>& indices) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const uint32_t index : indices) {
      const auto [segment, offset] = locate(index);
      segments[segment].load(std::memory_order_relaxed)[offset] = T{};
      freed.push_back(index);
      std::push_heap(freed.begin(), freed.end(), std::greater<>());
    }
  }

  const T& operator[](uint32_t index) const {
    assert(index < count.load(std::memory_order_acquire) && "a slot that was never made");
    const auto [segment, offset] = locate(index);
    return segments[segment].load(std::memory_order_acquire)[offset];
  }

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
  // The slots made so far; the freed ones among them, as a heap of the lowest first.
  std::atomic<uint32_t> count = 0;
  std::vector<uint32_t> freed;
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

// The slots of every SourceTables: a location is read the same way on every thread,
// whichever tables are current there.
SlotTable<FileEntry> fileSlotTable;
SlotTable<WholeLocation> wideSlotTable;

SlotTable<FileEntry>& fileSlots() { return fileSlotTable; }
SlotTable<WholeLocation>& wideSlots() { return wideSlotTable; }
const std::shared_ptr<std::string> noPath;

}  // namespace

// ---- SourceTables ----

// The slots the tables filled, given back when they end.
struct SourceTables::Entries {
  std::mutex mutex;
  std::vector<uint32_t> files;
  std::vector<uint32_t> wide;
};

struct SourceTablesAccess {
  // Record a slot filled for the current tables.
  static void ownFile(uint32_t index) { own(&SourceTables::Entries::files, index); }
  static void ownWideLocation(uint32_t index) { own(&SourceTables::Entries::wide, index); }

 private:
  static void own(std::vector<uint32_t> SourceTables::Entries::*list, uint32_t index) {
    SourceTables::Entries& entries = *SourceTables::current().entries;
    std::lock_guard<std::mutex> lock(entries.mutex);
    (entries.*list).push_back(index);
  }
};

constinit thread_local SourceTables* SourceTables::installed = nullptr;

SourceTables::SourceTables() : entries(std::make_unique<Entries>()) {}

SourceTables::~SourceTables() {
  fileSlots().free(entries->files);
  wideSlots().free(entries->wide);
}

SourceTables& SourceTables::process() {
  // Never destroyed: locations in static storage may be read while the process ends.
  static SourceTables* const tables = new SourceTables();
  return *tables;
}

std::size_t SourceTables::fileCount() const {
  std::lock_guard<std::mutex> lock(entries->mutex);
  return entries->files.size();
}

std::size_t SourceTables::wideLocationCount() const {
  std::lock_guard<std::mutex> lock(entries->mutex);
  return entries->wide.size();
}

// ---- SourceFiles ----

SourceFileId SourceFiles::add(std::shared_ptr<std::string> path, bool isStdLib) {
  if (!path) return isStdLib ? NO_PATH_STD_LIB : NO_PATH;
  const uint32_t index = fileSlots().place({std::move(path), isStdLib}, 0xFFFFFFFFu - FIRST_ENTRY);
  SourceTablesAccess::ownFile(index);
  return FIRST_ENTRY + index;
}

const std::shared_ptr<std::string>& SourceFiles::sharedPath(SourceFileId file) {
  return file < FIRST_ENTRY ? noPath : fileSlots()[file - FIRST_ENTRY].path;
}

bool SourceFiles::isStdLib(SourceFileId file) {
  return file < FIRST_ENTRY ? file == NO_PATH_STD_LIB : fileSlots()[file - FIRST_ENTRY].isStdLib;
}

// ---- NodeLocation ----

uint32_t NodeLocation::sideTableRef(uint32_t startLine, uint32_t startColumn, uint32_t endLine, uint32_t endColumn,
                                    SourceFileId file) {
  const uint32_t index = wideSlots().place({{startLine, startColumn}, {endLine, endColumn}, file}, SIDE_LIMIT);
  SourceTablesAccess::ownWideLocation(index);
  return index;
}

Position NodeLocation::start() const {
  return inSideTable() ? wideSlots()[sideIndex()].start : Position{startLine(), startColumn()};
}

Position NodeLocation::end() const {
  return inSideTable() ? wideSlots()[sideIndex()].end : Position{endLine(), endColumn()};
}

SourceFileId NodeLocation::file() const {
  return inSideTable() ? wideSlots()[sideIndex()].file : static_cast<SourceFileId>(word >> FILE_SHIFT);
}

SourceLocation NodeLocation::get() const {
  if (word == NONE) return SourceLocation::FAKE_LOCATION;
  SourceLocation location;
  SourceFileId file;
  if (inSideTable()) {
    const WholeLocation& whole = wideSlots()[sideIndex()];
    location.start = whole.start;
    location.end = whole.end;
    file = whole.file;
  } else {
    location.start = {startLine(), startColumn()};
    location.end = {endLine(), endColumn()};
    file = static_cast<SourceFileId>(word >> FILE_SHIFT);
  }
  if (file < FIRST_ENTRY) {
    location.isStdLib = file == SourceFiles::NO_PATH_STD_LIB;
  } else {
    const FileEntry& entry = fileSlots()[file - FIRST_ENTRY];
    location.path = entry.path.get();
    location.isStdLib = entry.isStdLib;
  }
  return location;
}

}  // namespace zorv::parser
