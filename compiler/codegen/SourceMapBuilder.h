#pragma once

// In debug mode: follows the code generator node by node, keeps one note per
// generated position (where a node of the user's files starts or ends) and at the
// end writes the notes out as the mappings of its source-map generator. The output only
// grows, so the notes come in generated order: a new position is appended, and the
// note at the last position is the one a repeated position competes with.

#include <string>
#include <utility>
#include <vector>

#include "compiler/codegen/ICodeGen.h"
#include "parser/ast/SourceLocation.h"
#include "sourcemap/Mapping.h"
#include "sourcemap/SourceMapGenerator.h"

namespace zorv::compiler {

class SourceMapBuilder : public ICodeGen::INodeListener {
 public:
  // A note takes 32 bytes with its generated position: a large program's output has
  // a note for every few bytes, all kept until the generation ends.
  struct OrigPosInfo {
    OrigPosInfo(sourcemap::Position position, parser::SourceFileId file, const std::string* name, bool isIdentifier,
                bool isBefore)
        : position(position), name(name), file(file), isIdentifier(isIdentifier), isBefore(isBefore) {}

    sourcemap::Position position;
    const std::string* name;    // an identifier's own text, else null
    parser::SourceFileId file;  // a user's file, which has a path
    bool isIdentifier;          // noted for an identifier, which wins a position over other nodes
    bool isBefore;
  };

  struct LessPosition {
    bool operator()(const sourcemap::Position& a, const sourcemap::Position& b) const {
      return a.line < b.line || (a.line == b.line && a.column < b.column);
    }
  };

  SourceMapBuilder();
  ~SourceMapBuilder() override;

  void onStart(const ICodeGen& codeGen) override;
  void onFinish(const ICodeGen& codeGen) override;
  void onNodeBefore(parser::Node* node) override;
  void onNodeAfter(parser::Node* node) override;

  sourcemap::Position getGeneratedPosition() const;
  static sourcemap::Position getOriginalPosition(const parser::SourceLocation* location, bool isStart);
  void saveSourceMapping(parser::Node* node, bool isBefore);
  // Appends a note that another builder took, at or after the last position noted here
  // (its column a mark of this builder's generator); at the last position the two
  // compete as two notes of saveSourceMapping do.
  void appendNote(const sourcemap::Position& generated, const OrigPosInfo& info);
  // Whether a note at the position of the kept one leaves the kept one in place: a
  // note before a node wins over one after, then an identifier's over another node's;
  // of equals, the first one before and the last one after are kept.
  static bool keepsOld(const OrigPosInfo& kept, bool isBefore, bool isIdentifier) {
    if (kept.isBefore != isBefore) return !isBefore;
    if (kept.isIdentifier != isIdentifier) return !isIdentifier;
    return isBefore;
  }

  const ICodeGen* codeGen = nullptr;
  // In generated order, one per position. Until onFinish a generated column is the
  // generator's mark for it (ICodeGen::getCurrentMark).
  std::vector<std::pair<sourcemap::Position, OrigPosInfo>> positions;
  // The file of the node noted last and its path, null for the library's and pathless files.
  parser::SourceFileId lastFile = parser::SourceFiles::NO_PATH;
  const std::string* lastPath = nullptr;
  sourcemap::SourceMapGenerator generator;
};

}  // namespace zorv::compiler
