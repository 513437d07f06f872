#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <list>
#include <unordered_map>
#include <utility>

#include "common/Hash.h"

namespace zorv::common {

// A set without duplicates that iterates in insertion order. The elements live
// in a linked list whose nodes never move, and an index maps each element to
// its list position, so membership, insertion at either end and removal take
// constant average time.
template <typename T, typename Hash = DefaultHash<T>, typename Eq = std::equal_to<T>>
class LinkedHashSet {
  using List = std::list<T>;

 public:
  using value_type = T;
  using const_iterator = typename List::const_iterator;
  using iterator = const_iterator;  // elements are keys: never changed in place

  LinkedHashSet() { index.max_load_factor(1.0f); }

  template <typename It>
  LinkedHashSet(It first, It last) : LinkedHashSet() {
    for (; first != last; ++first) {
      insert_back(*first);
    }
  }

  LinkedHashSet(std::initializer_list<T> values) : LinkedHashSet(values.begin(), values.end()) {}

  LinkedHashSet(const LinkedHashSet& other) : elements(other.elements) {
    index.max_load_factor(1.0f);
    rebuildIndex();
  }

  LinkedHashSet(LinkedHashSet&& other) noexcept : elements(std::move(other.elements)), index(std::move(other.index)) {
    other.elements.clear();
    other.index.clear();
  }

  LinkedHashSet& operator=(const LinkedHashSet& other) {
    if (this != &other) {
      elements = other.elements;
      rebuildIndex();
    }
    return *this;
  }

  LinkedHashSet& operator=(LinkedHashSet&& other) noexcept {
    if (this != &other) {
      index.clear();
      elements = std::move(other.elements);
      index = std::move(other.index);
      other.elements.clear();
      other.index.clear();
    }
    return *this;
  }

  ~LinkedHashSet() { index.clear(); }

  // Appends the value unless an equal one is present (which keeps its place).
  void insert_back(const T& value) { insertAt(elements.end(), value); }
  void insert_back(T&& value) { insertAt(elements.end(), std::move(value)); }

  // Prepends the value unless an equal one is present (which keeps its place).
  void insert_front(const T& value) { insertAt(elements.begin(), value); }
  void insert_front(T&& value) { insertAt(elements.begin(), std::move(value)); }

  void erase(const T& value) {
    auto found = index.find(value);
    if (found == index.end()) {
      return;
    }
    elements.erase(found->second);
    index.erase(found);
  }

  void clear() noexcept {
    index.clear();
    elements.clear();
  }

  // Makes room in the index for count elements, so that filling it rehashes nothing.
  void reserve(std::size_t count) { index.reserve(count); }

  bool contains(const T& value) const { return index.find(value) != index.end(); }
  std::size_t count(const T& value) const { return contains(value) ? 1 : 0; }

  // The position of the equal element, or end().
  const_iterator find(const T& value) const {
    auto found = index.find(value);
    return found == index.end() ? elements.end() : const_iterator(found->second);
  }

  std::size_t size() const noexcept { return elements.size(); }
  bool empty() const noexcept { return elements.empty(); }

  const_iterator begin() const noexcept { return elements.begin(); }
  const_iterator end() const noexcept { return elements.end(); }

  const T& front() const { return elements.front(); }
  const T& back() const { return elements.back(); }

  // Equal when both hold equal elements in the same order.
  friend bool operator==(const LinkedHashSet& a, const LinkedHashSet& b) { return a.elements == b.elements; }

 private:
  template <typename U>
  void insertAt(typename List::iterator pos, U&& value) {
    if (index.find(value) != index.end()) {
      return;
    }
    auto node = elements.insert(pos, std::forward<U>(value));
    try {
      index.emplace(*node, node);
    } catch (...) {
      elements.erase(node);
      throw;
    }
  }

  void rebuildIndex() {
    index.clear();
    index.reserve(elements.size());
    for (auto it = elements.begin(); it != elements.end(); ++it) {
      index.emplace(*it, it);
    }
  }

  List elements;
  std::unordered_map<T, typename List::iterator, Hash, Eq> index;
};

}  // namespace zorv::common
