#include "parser/ast/Annotations.h"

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

AnnotationsHolder::AnnotationsHolder(const AnnotationsHolder& other) {
  annotations.reserve(other.annotations.size());
  for (const auto& [key, record] : other.annotations) annotations.push_back({key, record->clone()});
}

AnnotationsHolder& AnnotationsHolder::operator=(const AnnotationsHolder& other) {
  if (this == &other) return *this;
  for (const auto& [key, record] : other.annotations) put(key, record->clone(), MoveStrategy::OVERWRITE);
  return *this;
}

AnnotationsHolder& AnnotationsHolder::operator=(AnnotationsHolder&& other) noexcept {
  if (this == &other) return *this;
  annotations = std::move(other.annotations);
  other.annotations.clear();
  return *this;
}

AnnotationsHolder::Annotation* AnnotationsHolder::find(uint32_t key) const {
  for (const Entry& entry : annotations) {
    if (entry.key == key) return entry.record.get();
  }
  return nullptr;
}

void AnnotationsHolder::insert(uint32_t key, std::unique_ptr<Annotation>&& record) {
  if (find(key) != nullptr) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
  // Most nodes end with one or two records: the first growth makes room for two.
  if (annotations.capacity() == 0) annotations.reserve(2);
  annotations.push_back({key, std::move(record)});
}

void AnnotationsHolder::put(uint32_t key, std::unique_ptr<Annotation>&& record, MoveStrategy strategy) {
  for (Entry& entry : annotations) {
    if (entry.key != key) continue;
    if (strategy == MoveStrategy::OVERWRITE) entry.record = std::move(record);
    return;
  }
  annotations.push_back({key, std::move(record)});
}

void AnnotationsHolder::insertAnnotation(const std::string& key, std::unique_ptr<Annotation>&& record) {
  insert(keyId(key), std::move(record));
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
  for (auto& [key, record] : annotations) target->put(key, std::move(record), strategy);
  annotations.clear();
}

AnnotationsHolder::Annotation* AnnotationsHolder::getAnnotation(const std::string& key) const {
  return find(keyId(key));
}

}  // namespace zorv::parser
