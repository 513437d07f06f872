#include "parser/ast/Annotations.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace zorv::parser {

uint32_t AnnotationsHolder::keyId(const std::string& key) {
  static std::mutex guard;
  static std::unordered_map<std::string, uint32_t> ids;
  const std::lock_guard<std::mutex> lock(guard);
  return ids.try_emplace(key, static_cast<uint32_t>(ids.size())).first->second;
}

uint32_t AnnotationsHolder::newClassId() {
  static std::atomic<uint32_t> last{UNKNOWN_CLASS};
  return ++last;
}

AnnotationsHolder::AnnotationsHolder(const AnnotationsHolder& other) {
  annotations.reserve(other.annotations.size());
  for (const Entry& entry : other.annotations) annotations.push_back({entry.key, entry.classId, entry.record->clone()});
}

AnnotationsHolder& AnnotationsHolder::operator=(const AnnotationsHolder& other) {
  if (this == &other) return *this;
  for (const Entry& entry : other.annotations) put(entry, entry.record->clone(), MoveStrategy::OVERWRITE);
  return *this;
}

AnnotationsHolder& AnnotationsHolder::operator=(AnnotationsHolder&& other) noexcept {
  if (this == &other) return *this;
  annotations = std::move(other.annotations);
  other.annotations.clear();
  return *this;
}

const AnnotationsHolder::Entry* AnnotationsHolder::find(uint32_t key) const {
  for (const Entry& entry : annotations) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

void AnnotationsHolder::insert(uint32_t key, uint32_t classId, std::unique_ptr<Annotation>&& record) {
  if (find(key) != nullptr) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
  // Most nodes end with one or two records: the first growth makes room for two.
  if (annotations.capacity() == 0) annotations.reserve(2);
  annotations.push_back({key, classId, std::move(record)});
}

void AnnotationsHolder::put(const Entry& source, std::unique_ptr<Annotation>&& record, MoveStrategy strategy) {
  for (Entry& entry : annotations) {
    if (entry.key != source.key) continue;
    if (strategy == MoveStrategy::OVERWRITE) {
      entry.classId = source.classId;
      entry.record = std::move(record);
    }
    return;
  }
  annotations.push_back({source.key, source.classId, std::move(record)});
}

void AnnotationsHolder::insertAnnotation(const std::string& key, std::unique_ptr<Annotation>&& record) {
  insert(keyId(key), UNKNOWN_CLASS, std::move(record));
}

void AnnotationsHolder::rmAnnotation(const std::string& key) {
  const uint32_t id = keyId(key);
  for (auto it = annotations.begin(); it != annotations.end(); ++it) {
    if (it->key == id) {
      annotations.erase(it);
      return;
    }
  }
}

void AnnotationsHolder::moveAllAnnotationsTo(AnnotationsHolder* target, MoveStrategy strategy) {
  if (target == this) return;
  for (Entry& entry : annotations) target->put(entry, std::move(entry.record), strategy);
  annotations.clear();
}

AnnotationsHolder::Annotation* AnnotationsHolder::getAnnotation(const std::string& key) const {
  const Entry* entry = find(keyId(key));
  return entry != nullptr ? entry->record.get() : nullptr;
}

}  // namespace zorv::parser
