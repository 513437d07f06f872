#pragma once

// The names a code generator asks for while it writes a chunk of the output on a thread
// of its own. Output names are decided in the order they are asked for (IdGenerator),
// so such a generator decides none: each request is recorded, and the generator writes
// a placeholder in place of the name. Once the chunks are written, the requests are
// put to the one real IdGenerator chunk by chunk in output order, exactly the calls a
// generator writing the whole output would have made, and the placeholders are
// replaced by the names.
//
// A placeholder is the byte 0xFF followed by the request's index in its chunk (four
// bytes, least significant first). The sources are valid UTF-8 and every text the
// compiler makes from them is too, so the output holds no 0xFF byte of its own.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/PointerMap.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

class IdGenerator;

struct NameRequest {
  // The IdGenerator query asked: its name and argument.
  enum class Kind : uint8_t {
    UNIQ_ID,                   // getUniqIdName()
    HAS_OWN_PROPERTY,          // getCachedHasOwnPropertyName()
    NAME_TYPE,                 // getAbiName(NameType)
    NAME_CLASS,                // getAbiName(ClassDeclaration*)
    NAME_CONSTRUCTOR,          // getAbiName(ConstructorDeclaration*)
    NAME_EXTERNAL,             // getAbiName(ExternalDeclarator*)
    NAME_VARIABLE,             // getAbiName(VariableDeclarator*)
    NAME_PARAMETER,            // getAbiName(FormalParameter*)
    NAME_FUNCTION_EXPRESSION,  // getAbiName(FunctionExpression*)
    NAME_MODULE,               // getAbiName(ModuleDeclaration*)
    NAME_FUNCTION,             // getAbiName(FunctionDeclaration*)
    NAME_METHOD,               // getAbiName(FunctionDeclaration*, receiver type)
    FQN_MODULE,                // getAbiFqn(ModuleDeclaration*)
    FQN_CLASS,                 // getAbiFqn(ClassDeclaration*)
    FQN_CONSTRUCTOR,           // getAbiFqn(ConstructorDeclaration*)
    FQN_EXTERNAL,              // getAbiFqn(ExternalDeclarator*)
    FQN_VARIABLE,              // getAbiFqn(VariableDeclarator*)
    FQN_FUNCTION,              // getAbiFqn(FunctionDeclaration*)
    FQN_METHOD,                // getAbiFqn(FunctionDeclaration*, receiver type)
    FQN_SYMBOL,                // getAbiFqn(Symbol*, receiver type)
  };

  explicit NameRequest(Kind kind) : kind(kind) {}

  Kind kind;
  uint32_t nameType = 0;    // NAME_TYPE: the global_annotation::NameType
  void* subject = nullptr;  // the node or symbol asked about
  ZorvType receiverType;    // NAME_METHOD, FQN_METHOD, FQN_SYMBOL
};

class NameRequests {
 public:
  // The generator that decides the names, which the generators of chunks read while
  // it decides none: a name that no decision made so far or later can change is
  // written at once (IdGenerator::keptSourceName).
  const IdGenerator* decider = nullptr;

  static constexpr char PLACEHOLDER_BYTE = '\xFF';
  static constexpr size_t PLACEHOLDER_SIZE = 5;

  // Records the request; the text written in place of its name, valid while this lives.
  // A request like the last one about the same node or symbol, which the name generator
  // answers as it did the first time, takes that one's placeholder.
  const std::string& add(NameRequest&& request);
  // Hands the requests recorded since the last call over, in the order they were made.
  std::vector<NameRequest> take();

  // Puts the request to the generator; the name it gives, without a copy: a text the
  // generator keeps while it lives, or the new string a query gives, moved into kept.
  static std::string_view resolve(IdGenerator& names, const NameRequest& request, std::deque<std::string>& kept);
  // The offsets of the placeholders in text, in order.
  static void findPlaceholders(std::string_view text, std::vector<uint32_t>& offsets);
  // How often the placeholder of each index stands at the offsets in text (up to the
  // highest index found).
  static void countUses(std::string_view text, const std::vector<uint32_t>& offsets, std::vector<uint32_t>& uses);
  // The length of text with the placeholders at the offsets replaced by their names,
  // from the uses that countUses counted: one step per name, not per placeholder.
  static size_t filledSize(std::string_view text, const std::vector<uint32_t>& offsets,
                           const std::vector<uint32_t>& uses, const std::vector<std::string_view>& names);
  // Writes text with the placeholders replaced, filledSize bytes, from `to` on.
  static void fill(std::string_view text, const std::vector<uint32_t>& offsets,
                   const std::vector<std::string_view>& names, char* to);

 private:
  std::vector<NameRequest> requests;
  // The last request about each node or symbol since the last take(). Every thread
  // holds one while the code generation's peak: kept three quarters full, it takes
  // half the room of a half-full table.
  common::PointerMap<void, uint32_t, 6> lastAbout;
  // The placeholder of each index: the same bytes for every chunk, made once.
  std::deque<std::string> placeholders;
};

// The index that the placeholder at text[at] holds (text[at] is its first byte).
inline uint32_t placeholderIndex(std::string_view text, size_t at) {
  uint32_t index = 0;
  for (size_t i = NameRequests::PLACEHOLDER_SIZE - 1; i > 0; --i) {
    index = (index << 8U) | static_cast<unsigned char>(text[at + i]);
  }
  return index;
}

}  // namespace zorv::compiler
