#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace zorv::parser {

// The records that the compiler's phases attach to a node, one per record family,
// each stored under its family's KEY.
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
    return dynamic_cast<T*>(getAnnotation(T::KEY));
  }
  bool hasAnnotations() const { return !annotations.empty(); }
  size_t annotationCount() const { return annotations.size(); }

  // Creates a record of family T and stores it under T::KEY; throws when one is there.
  template <class T, class... Args>
  T* makeAnnotation(Args&&... args) {
    auto record = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = record.get();
    insertAnnotation(T::KEY, std::move(record));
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
  template <class T>
  T* recordToWrite() {
    T* record = getAnnotation<T>();
    return record ? record : makeAnnotation<T>();
  }

  std::unordered_map<std::string, std::unique_ptr<Annotation>> annotations;
};

}  // namespace zorv::parser
