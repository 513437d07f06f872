#include "parser/ast/Annotations.h"

#include <stdexcept>

namespace zorv::parser {

AnnotationsHolder::AnnotationsHolder(const AnnotationsHolder& other) {
  annotations.reserve(other.annotations.size());
  for (const auto& [key, record] : other.annotations) annotations.emplace(key, record->clone());
}

AnnotationsHolder& AnnotationsHolder::operator=(const AnnotationsHolder& other) {
  if (this == &other) return *this;
  for (const auto& [key, record] : other.annotations) annotations[key] = record->clone();
  return *this;
}

AnnotationsHolder& AnnotationsHolder::operator=(AnnotationsHolder&& other) noexcept {
  if (this == &other) return *this;
  annotations = std::move(other.annotations);
  other.annotations.clear();
  return *this;
}

void AnnotationsHolder::insertAnnotation(const std::string& key, std::unique_ptr<Annotation>&& record) {
  if (annotations.contains(key)) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
  annotations.emplace(key, std::move(record));
}

void AnnotationsHolder::rmAnnotation(const std::string& key) { annotations.erase(key); }

void AnnotationsHolder::moveAllAnnotationsTo(AnnotationsHolder* target, MoveStrategy strategy) {
  if (target == this) return;
  for (auto& [key, record] : annotations) {
    if (strategy == MoveStrategy::OVERWRITE)
      target->annotations[key] = std::move(record);
    else
      target->annotations.try_emplace(key, std::move(record));
  }
  annotations.clear();
}

AnnotationsHolder::Annotation* AnnotationsHolder::getAnnotation(const std::string& key) const {
  auto it = annotations.find(key);
  return it == annotations.end() ? nullptr : it->second.get();
}

}  // namespace zorv::parser
