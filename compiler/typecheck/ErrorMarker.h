#pragma once

// Gives every node of a subtree the ERROR type, replacing what was recorded.

#include <memory>

namespace zorv::parser {
class Node;
}

namespace zorv::compiler {

class ErrorMarker {
 public:
  ErrorMarker();
  ErrorMarker(const ErrorMarker&) = delete;
  ErrorMarker& operator=(const ErrorMarker&) = delete;
  ~ErrorMarker();

  // The node and everything below it get ERROR, each before its children; a
  // Program is neither marked nor entered.
  void markAsErrorRecursively(parser::Node* node);

 private:
  class _Visitor;
  std::unique_ptr<_Visitor> visitor;
};

}  // namespace zorv::compiler
