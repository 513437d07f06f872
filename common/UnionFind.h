#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/Hash.h"

namespace zorv::compiler {

// Disjoint sets over dense ids 0, 1, 2, ... joined by rank. Paths are never
// shortened, so the finders stay const; union by rank keeps them logarithmic.
class UnionFindBase {
 public:
  using NodeId = unsigned int;

  UnionFindBase() = default;
  UnionFindBase(const UnionFindBase&) = default;
  UnionFindBase(UnionFindBase&&) noexcept = default;
  UnionFindBase& operator=(const UnionFindBase&) = default;
  UnionFindBase& operator=(UnionFindBase&&) noexcept = default;
  virtual ~UnionFindBase() = default;

  // A new singleton set; returns its id.
  NodeId newNodeId();
  NodeId findRoot(NodeId id) const;
  bool connected(NodeId a, NodeId b) const;
  // The lower-ranked root goes under the other; with equal ranks the root of
  // `a` goes under the root of `b`, whose rank grows (also when they are equal).
  void join(NodeId a, NodeId b);
  virtual void clear();

  uint32_t size() const { return static_cast<uint32_t>(subsets.size()); }

 private:
  struct Subset {
    NodeId parent;
    uint32_t rank;
  };
  std::vector<Subset> subsets;
};

// A union-find whose ids carry values (pointers or types, held by copy).
template <typename T, typename Hash = common::DefaultHash<T>>
class UnionFind : public UnionFindBase {
 public:
  // The value's id, allocating the next id when the value is new.
  NodeId addNodeIfNotExist(const T& value) {
    auto found = index.find(value);
    if (found != index.end()) {
      return found->second;
    }
    const NodeId id = newNodeId();
    index.emplace(value, id);
    values.push_back(value);
    return id;
  }

  // The value's id, or null when the value was never added.
  const NodeId* findId(const T& value) const {
    auto found = index.find(value);
    return found != index.end() ? &found->second : nullptr;
  }

  // The value of an id allocated through addNodeIfNotExist().
  const T& getValue(NodeId id) const { return values[id]; }

  void clear() override {
    UnionFindBase::clear();
    values.clear();
    index.clear();
  }

 private:
  std::vector<T> values;
  std::unordered_map<T, NodeId, Hash> index;
};

}  // namespace zorv::compiler
