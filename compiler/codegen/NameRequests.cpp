/*
 * Stands in for names while a chunk of output is written and puts the real ones in afterwards. add
 * numbers the requests of a chunk, and take hands them over and starts the numbering again. The
 * caller resolves them in that order into a list of names, where the position is the index held by
 * the placeholder. The text is then scanned by findPlaceholders, counted by countUses, measured by
 * filledSize and written by fill, each step building on the offsets found first.
 */
#include "compiler/codegen/NameRequests.h"

#include <algorithm>

#include "compiler/codegen/IdGenerator.h"
#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

const std::string& NameRequests::add(NameRequest&& request) {
  const auto index = static_cast<uint32_t>(requests.size());
  // Every query but a new short name's gives the same name when asked again.
  if (request.subject != nullptr && request.kind != NameRequest::Kind::UNIQ_ID) {
    uint32_t& last = lastAbout.emplace(request.subject, UINT32_MAX);
    // Only the latest request about a subject is compared. NAME_CLASS, FQN_CLASS and NAME_CLASS
    // again for one class take indices 0, 1 and 2; a further NAME_CLASS then shares 2.
    if (last != UINT32_MAX && requests[last].kind == request.kind &&
        requests[last].receiverType == request.receiverType) {
      return placeholders[last];
    }
    last = index;
  }
  requests.push_back(std::move(request));
  // Placeholders survive take, so later chunks reuse them. The deque keeps references handed out
  // earlier valid while it grows at the end.
  while (placeholders.size() <= index) {
    auto number = static_cast<uint32_t>(placeholders.size());
    std::string text(PLACEHOLDER_SIZE, PLACEHOLDER_BYTE);
    // Index 258 is 0x102 and gives the bytes FF 02 01 00 00.
    for (size_t i = 1; i < PLACEHOLDER_SIZE; ++i, number >>= 8U) text[i] = static_cast<char>(number & 0xFFU);
    placeholders.push_back(std::move(text));
  }
  return placeholders[index];
}

std::vector<NameRequest> NameRequests::take() {
  std::vector<NameRequest> taken;
  taken.swap(requests);
  // The remembered indices point into the list just handed over, so they have to go with it.
  lastAbout.clear();
  return taken;
}

void NameRequests::findPlaceholders(std::string_view text, std::vector<uint32_t>& offsets) {
  // The search skips the whole placeholder because index bytes can be 0xFF too: index 255 is
  // written FF FF 00 00 00 and must count once.
  for (size_t at = text.find(PLACEHOLDER_BYTE); at != std::string_view::npos;
       at = text.find(PLACEHOLDER_BYTE, at + PLACEHOLDER_SIZE)) {
    offsets.push_back(static_cast<uint32_t>(at));
  }
}

void NameRequests::countUses(std::string_view text, const std::vector<uint32_t>& offsets, std::vector<uint32_t>& uses) {
  uses.clear();
  for (const uint32_t at : offsets) {
    const uint32_t index = placeholderIndex(text, at);
    // Indices that are skipped get a count of zero, so uses can be read by index up to the highest
    // one found.
    if (index >= uses.size()) uses.resize(index + 1, 0);
    ++uses[index];
  }
}

size_t NameRequests::filledSize(std::string_view text, const std::vector<uint32_t>& offsets,
                                const std::vector<uint32_t>& uses, const std::vector<std::string_view>& names) {
  // For 20 bytes with two placeholders of one 7-byte name this gives 20 - 10 + 14 = 24. names
  // needs an entry for each index in uses.
  size_t size = text.size() - offsets.size() * PLACEHOLDER_SIZE;
  for (size_t index = 0; index < uses.size(); ++index) size += uses[index] * names[index].size();
  return size;
}

void NameRequests::fill(std::string_view text, const std::vector<uint32_t>& offsets,
                        const std::vector<std::string_view>& names, char* to) {
  size_t from = 0;
  for (const uint32_t at : offsets) {
    // Copies the text between the previous placeholder and this one, which requires ascending
    // offsets. The buffer must already have room for filledSize bytes.
    to = std::copy(text.data() + from, text.data() + at, to);
    const std::string_view name = names[placeholderIndex(text, at)];
    to = std::copy(name.begin(), name.end(), to);
    from = at + PLACEHOLDER_SIZE;
  }
  std::copy(text.data() + from, text.data() + text.size(), to);
}

// The generator passed in must have no requests set, or it would answer with another placeholder.
// Strings returned by value are moved into kept, a deque because its growth leaves earlier
// strings, and the views of them, in place. kept must outlive those views.
std::string_view NameRequests::resolve(IdGenerator& names, const NameRequest& request, std::deque<std::string>& kept) {
  using Kind = NameRequest::Kind;
  void* const subject = request.subject;
  switch (request.kind) {
    case Kind::UNIQ_ID:
      return kept.emplace_back(names.getUniqIdName());
    case Kind::HAS_OWN_PROPERTY:
      return kept.emplace_back(names.getCachedHasOwnPropertyName());
    case Kind::NAME_TYPE:
      return kept.emplace_back(names.getAbiName(static_cast<global_annotation::NameType>(request.nameType)));
    case Kind::NAME_CLASS:
      return names.getAbiName(static_cast<parser::ClassDeclaration*>(subject));
    case Kind::NAME_CONSTRUCTOR:
      return names.getAbiName(static_cast<parser::ConstructorDeclaration*>(subject));
    case Kind::NAME_EXTERNAL:
      return names.getAbiName(static_cast<parser::ExternalDeclarator*>(subject));
    case Kind::NAME_VARIABLE:
      return names.getAbiName(static_cast<parser::VariableDeclarator*>(subject));
    case Kind::NAME_PARAMETER:
      return names.getAbiName(static_cast<parser::FormalParameter*>(subject));
    case Kind::NAME_FUNCTION_EXPRESSION:
      return names.getAbiName(static_cast<parser::FunctionExpression*>(subject));
    case Kind::NAME_MODULE:
      return names.getAbiName(static_cast<parser::ModuleDeclaration*>(subject));
    case Kind::NAME_FUNCTION:
      return names.getAbiName(static_cast<parser::FunctionDeclaration*>(subject));
    case Kind::NAME_METHOD:
      return names.getAbiName(static_cast<parser::FunctionDeclaration*>(subject), request.receiverType);
    case Kind::FQN_MODULE:
      return names.getAbiFqn(static_cast<parser::ModuleDeclaration*>(subject));
    case Kind::FQN_CLASS:
      return names.getAbiFqn(static_cast<parser::ClassDeclaration*>(subject));
    case Kind::FQN_CONSTRUCTOR:
      return names.getAbiFqn(static_cast<parser::ConstructorDeclaration*>(subject));
    case Kind::FQN_EXTERNAL:
      return names.getAbiFqn(static_cast<parser::ExternalDeclarator*>(subject));
    case Kind::FQN_VARIABLE:
      return names.getAbiFqn(static_cast<parser::VariableDeclarator*>(subject));
    case Kind::FQN_FUNCTION:
      return kept.emplace_back(names.getAbiFqn(static_cast<parser::FunctionDeclaration*>(subject)));
    case Kind::FQN_METHOD:
      return kept.emplace_back(
          names.getAbiFqn(static_cast<parser::FunctionDeclaration*>(subject), request.receiverType));
    case Kind::FQN_SYMBOL:
      return kept.emplace_back(names.getAbiFqn(static_cast<symbol_table::Symbol*>(subject), request.receiverType));
  }
  // Each Kind returns above. Without a default case, compilers can warn when a new Kind is not
  // handled.
  return {};
}

}  // namespace zorv::compiler
