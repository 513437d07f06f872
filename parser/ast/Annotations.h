#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorv::parser {

// The records that the compiler's phases attach to a node, one per record family,
// each stored under its family's KEY. Every key is given a small number the first
// time it is seen, and a holder keeps its few records in a flat list of (number,
// record) pairs: a node carries one small block instead of a hash table whose
// entries each copy their key. Each pair also notes the record's class when the
// typed operations made it, so that getAnnotation<T> casts without run-time type
// information.
class AnnotationsHolder {
 public:
  // Base of every record family. A family has a static text KEY, a default
  // constructor and a clone().
  class Annotation {
   public:
    virtual ~Annotation() = default;
    virtual std::unique_ptr<Annotation> clone() const = 0;
  };

  enum class MoveStrategy : uint32_t {
    OVERWRITE = 0,      // a record of the target under the same key is replaced
    KEEP_EXISTING = 1,  // a record of the target under the same key stays
  };

  AnnotationsHolder() = default;
  // Clones every record of the source.
  AnnotationsHolder(const AnnotationsHolder& other);
  // Stores a clone of every record of the source, replacing records under the same
  // keys; records under other keys stay.
  AnnotationsHolder& operator=(const AnnotationsHolder& other);
  AnnotationsHolder(AnnotationsHolder&& other) noexcept : annotations(std::move(other.annotations)) {
    other.annotations.clear();
  }
  AnnotationsHolder& operator=(AnnotationsHolder&& other) noexcept;
  ~AnnotationsHolder() = default;

  // Throws "Internal Error: AST annotation was already inserted." when the key is
  // taken; the holder is unchanged and the record stays with the caller then.
  void insertAnnotation(const std::string& key, std::unique_ptr<Annotation>&& record);
  void rmAnnotation(const std::string& key);
  // Moves every record to the target (the same objects); this holder ends empty.
  void moveAllAnnotationsTo(AnnotationsHolder* target, MoveStrategy strategy);

  // The record stored under the key, or null.
  Annotation* getAnnotation(const std::string& key) const;
  // The record of family T, or null when there is none or the key holds another class.
  template <class T>
  T* getAnnotation() const {
    const Entry* entry = find(keyIdOf<T>());
    if (entry == nullptr) return nullptr;
    // A record stored through insertAnnotation has no class noted: only that
    // rare path needs the run-time check.
    if (entry->classId == UNKNOWN_CLASS) return dynamic_cast<T*>(entry->record.get());
    T* record = entry->classId == classIdOf<T>() ? static_cast<T*>(entry->record.get()) : nullptr;
#ifndef NDEBUG
    assert(record == dynamic_cast<T*>(entry->record.get()) && "record class differs from its noted class");
#endif
    return record;
  }
  bool hasAnnotations() const { return !annotations.empty(); }
  size_t annotationCount() const { return annotations.size(); }

  // Creates a record of family T and stores it under T::KEY; throws when one is there.
  template <class T, class... Args>
  T* makeAnnotation(Args&&... args) {
    auto record = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = record.get();
    insert(keyIdOf<T>(), classIdOf<T>(), std::move(record));
    return result;
  }

  // Copies or moves the value into a field of the record of family T, creating a
  // default record first when there is none (throws when the key holds another
  // class). Every other field keeps its value.
  template <class T, class F>
  void setAnnotationFieldTo(F T::*field, const F& value) {
    recordToWrite<T>()->*field = value;
  }
  template <class T, class F>
  void setAnnotationFieldTo(F T::*field, F&& value) {
    recordToWrite<T>()->*field = std::move(value);
  }

 private:
  // The class number of a record whose class is not known.
  static constexpr uint32_t UNKNOWN_CLASS = 0;

  struct Entry {
    uint32_t key;
    uint32_t classId;  // the record's exact class, or UNKNOWN_CLASS
    std::unique_ptr<Annotation> record;
  };

  // The number of a key, the same for every holder during the whole run.
  static uint32_t keyId(const std::string& key);
  template <class T>
  static uint32_t keyIdOf() {
    static const uint32_t id = keyId(T::KEY);
    return id;
  }
  // A number of its own for each record class, never UNKNOWN_CLASS.
  static uint32_t newClassId();
  template <class T>
  static uint32_t classIdOf() {
    static const uint32_t id = newClassId();
    return id;
  }

  const Entry* find(uint32_t key) const;
  void insert(uint32_t key, uint32_t classId, std::unique_ptr<Annotation>&& record);
  // Stores the record under the key, replacing the one there (OVERWRITE) or
  // leaving it (KEEP_EXISTING, the record is then destroyed).
  void put(const Entry& source, std::unique_ptr<Annotation>&& record, MoveStrategy strategy);

  template <class T>
  T* recordToWrite() {
    T* record = getAnnotation<T>();
    return record ? record : makeAnnotation<T>();
  }

  std::vector<Entry> annotations;
};

}  // namespace zorv::parser
