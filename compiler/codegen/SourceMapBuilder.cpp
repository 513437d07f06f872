#include "compiler/codegen/SourceMapBuilder.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "common/Filesystem.h"
#include "common/PointerMap.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

SourceMapBuilder::SourceMapBuilder() : generator("", "", false) {}

SourceMapBuilder::~SourceMapBuilder() = default;

void SourceMapBuilder::onStart(const ICodeGen& generatorOfCode) { codeGen = &generatorOfCode; }

// A node without a location is passed over here, before the call: about half the
// nodes written are made by the compiler.
void SourceMapBuilder::onNodeBefore(parser::Node* node) {
  if (node != nullptr && node->loc) saveSourceMapping(node, true);
}

void SourceMapBuilder::onNodeAfter(parser::Node* node) {
  if (node != nullptr && node->loc) saveSourceMapping(node, false);
}

sourcemap::Position SourceMapBuilder::getGeneratedPosition() const {
  const auto line = static_cast<int32_t>(codeGen->getCurrentLine());
  const auto column = static_cast<int32_t>(codeGen->getCurrentColumn());
  return {line, column};
}

sourcemap::Position SourceMapBuilder::getOriginalPosition(const parser::SourceLocation* location, bool isStart) {
  const parser::Position& position = isStart ? location->start : location->end;
  return {static_cast<int32_t>(position.line), static_cast<int32_t>(position.column)};
}

void SourceMapBuilder::saveSourceMapping(parser::Node* node, bool isBefore) {
  // Only nodes of the user's files are mapped. Consecutive nodes mostly come from one
  // file, whose path and kind are looked up once for the run of them.
  if (node == nullptr || !node->loc) return;
  const parser::SourceFileId file = node->loc.file();
  if (file != lastFile) {
    lastFile = file;
    lastPath = parser::SourceFiles::isStdLib(file) ? nullptr : parser::SourceFiles::path(file);
  }
  if (lastPath == nullptr) return;
  // The column is read as a mark, turned into the column when the notes are written out.
  const int64_t mark = codeGen->getCurrentMark();
  // A generator without a position has nothing to map.
  if (mark < 0) return;
  const sourcemap::Position generated{static_cast<int32_t>(codeGen->getCurrentLine()), static_cast<int32_t>(mark)};
  const bool isIdentifier = parser::isa<parser::Identifier>(node);
  // The output only grows, so the position is mostly after the last one noted, which
  // makes a new note at the end; at the last position the two notes compete, and one
  // before it would be found by search, keeping the notes in generated order.
  OrigPosInfo* kept = nullptr;
  auto found = positions.end();
  if (!positions.empty() && !LessPosition()(positions.back().first, generated)) {
    found = std::prev(positions.end());
    if (LessPosition()(generated, found->first)) {
      found = std::lower_bound(
          positions.begin(), found, generated,
          [](const auto& note, const sourcemap::Position& position) { return LessPosition()(note.first, position); });
    }
    if (!LessPosition()(generated, found->first)) kept = &found->second;
  }
  if (kept != nullptr && keepsOld(*kept, isBefore, isIdentifier)) return;
  const parser::Position original = isBefore ? node->loc.start() : node->loc.end();
  const std::string* name = isIdentifier ? &static_cast<parser::Identifier*>(node)->name.str() : nullptr;
  const OrigPosInfo info({static_cast<int32_t>(original.line), static_cast<int32_t>(original.column)}, file, name,
                         isIdentifier, isBefore);
  if (kept != nullptr) {
    *kept = info;
  } else if (found == positions.end()) {
    positions.emplace_back(generated, info);
  } else {
    positions.emplace(found, generated, info);
  }
}

void SourceMapBuilder::appendNote(const sourcemap::Position& generated, const OrigPosInfo& info) {
  if (!positions.empty() && !LessPosition()(positions.back().first, generated)) {
    if (keepsOld(positions.back().second, info.isBefore, info.isIdentifier)) return;
    positions.back().second = info;
    return;
  }
  positions.emplace_back(generated, info);
}

static_assert(sizeof(std::pair<sourcemap::Position, SourceMapBuilder::OrigPosInfo>) <= 32,
              "a note with its generated position fits in 32 bytes");

void SourceMapBuilder::onFinish(const ICodeGen& finished) {
  // One pass: each mark becomes its column (in the ascending order the marks were
  // taken in) and the note is encoded at once into the mappings text. Notes of one
  // file follow each other: its path is found, converted and looked up once per run
  // of them.
  // Identifier texts are interned, so a name's index is looked up by its text's
  // address; texts at other addresses still get one index each.
  // No note is of a file without a path.
  parser::SourceFileId convertedFile = parser::SourceFiles::NO_PATH;
  std::string sourceText;
  std::int32_t source = -1;
  common::PointerMap<std::string, std::int32_t> nameIndexes;
  std::optional<sourcemap::SourceMapGenerator::SegmentWriter> writer(std::in_place, generator);
  for (auto& [generated, info] : positions) {
    generated.column = static_cast<int32_t>(finished.columnOfMark(generated.column));
    if (info.file != convertedFile) {
      sourceText = common::Filesystem::toNetworkFormat(*parser::SourceFiles::path(info.file));
      convertedFile = info.file;
      source = sourceText.empty() ? -1 : generator.sourceIndex(sourceText);
    }
    if (source < 0) {
      // A mapping without a source is no mapping that can be written out.
      static const std::string noName;
      writer.reset();
      generator.appendMapping(generated, info.position, sourceText, info.name != nullptr ? *info.name : noName);
      writer.emplace(generator);
      continue;
    }
    std::int32_t name = -1;
    if (info.name != nullptr && !info.name->empty()) {
      if (const std::int32_t* found = nameIndexes.find(info.name)) {
        name = *found;
      } else {
        name = nameIndexes.emplace(info.name, generator.nameIndex(*info.name));
      }
    }
    writer->append(generated, info.position, source, name);
  }
}

}  // namespace zorv::compiler
