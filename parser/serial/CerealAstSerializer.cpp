#include "parser/serial/CerealAstSerializer.h"

#include <algorithm>
#include <cereal/archives/binary.hpp>
#include <cereal/details/helpers.hpp>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "parser/ast/NodeKinds.h"
#include "parser/ast/Nodes.h"

namespace zorv::parser::serial {

namespace {

using OutputArchive = cereal::BinaryOutputArchive;
class MemoryInput;
using InputArchive = MemoryInput;

// Records nested deeper than this are refused on both sides, so that a damaged or
// hostile archive cannot exhaust the stack. The archive holds the standard library,
// whose trees stay far below it; a parsed tree with long operator chains may not.
constexpr unsigned MAX_RECORD_DEPTH = 2000;
// Strings longer than this are read chunk by chunk, so a damaged length fails at the end
// of the stream instead of allocating the whole claimed size first.
constexpr uint64_t STRING_CHUNK = uint64_t{1} << 20;
// Lists reserve at most this many entries up front for the same reason.
constexpr uint64_t LIST_RESERVE_LIMIT = 4096;

constexpr uint8_t PRESENT = 1;
constexpr uint8_t ABSENT = 0;
constexpr uint32_t LINK_KIND = 43;
constexpr uint32_t SHARED_FIRST_BIT = 0x80000000u;

// Errors are built out of line so that the recursive functions keep small frames.
[[noreturn, gnu::noinline]] void throwTooDeep() {
  throw cereal::Exception("Syntax-tree archive records are nested more than " + std::to_string(MAX_RECORD_DEPTH) +
                          " levels deep");
}

[[noreturn, gnu::noinline]] void throwLinkRefused() {
  throw cereal::Exception("A FunctionDeclarationLink cannot be stored in a syntax-tree archive");
}

[[noreturn, gnu::noinline]] void throwUnknownKind(uint32_t kind) {
  throw cereal::Exception("A node of unknown kind " + std::to_string(kind) +
                          " cannot be stored in a syntax-tree archive");
}

[[noreturn, gnu::noinline]] void throwMislabelled(const Node& node, const char* kindName) {
  throw cereal::Exception("A " + node.getAstNodeName() + " carries the kind ID of " + kindName);
}

[[noreturn, gnu::noinline]] void throwMisplaced(const char* kindName, const char* fieldClass) {
  throw cereal::Exception(std::string("Archived ") + kindName + " does not fit a field of class " + fieldClass);
}

// Passes named fields to one cereal archive; the binary archive ignores the names.
// It also counts how deeply the current record is nested.
template <class Archive>
class CerealArchiveAdapter;

template <class Archive>
class DepthGuard {
 public:
  explicit DepthGuard(CerealArchiveAdapter<Archive>& adapter) : adapter(adapter) {
    if (adapter.depth >= MAX_RECORD_DEPTH) throwTooDeep();
    ++adapter.depth;
  }
  ~DepthGuard() { --adapter.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  CerealArchiveAdapter<Archive>& adapter;
};

// A field of a family class (Statement, Expression, Type, Parameter) holds a node
// record with its kind; a field of a concrete class holds a member record without one.
template <class T>
constexpr bool isFamily = std::is_abstract_v<T>;

template <class T>
struct IsModifier : std::false_type {};
template <class T>
struct IsModifier<Modifier<T>> : std::true_type {};

// ---- Writing ----

void savePolymorphicNode(CerealArchiveAdapter<OutputArchive>& a, const Node* node);
template <class T>
void zorvSave(CerealArchiveAdapter<OutputArchive>& a, const std::unique_ptr<T>& member);

template <>
class CerealArchiveAdapter<OutputArchive> {
 public:
  explicit CerealArchiveAdapter(OutputArchive& archive) : archive(archive) {}

  template <class T>
  void field(const char* /*label*/, const T& value) {
    put(value);
  }

  void putByte(uint8_t value) { archive.saveBinary(&value, 1); }
  void putWord(uint32_t value) { archive.saveBinary(&value, 4); }
  void putSize(uint64_t value) { archive.saveBinary(&value, 8); }

  OutputArchive& archive;
  unsigned depth = 0;

 private:
  void put(bool value) { putByte(value ? PRESENT : ABSENT); }

  // clang-format off
  template <class T>
    requires(std::is_enum_v<T> || std::is_integral_v<T>)
  void put(T value) {
    // clang-format on
    static_assert(sizeof(T) == 4, "flags are bool, every other number is stored as 32 bits");
    putWord(static_cast<uint32_t>(value));
  }

  void put(const std::string& text) {
    putSize(text.size());
    archive.saveBinary(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void put(const common::Name& name) { put(name.str()); }
  void put(const NumberSuffix& suffix) {
    putSize(suffix.size());
    archive.saveBinary(suffix.view().data(), static_cast<std::streamsize>(suffix.size()));
  }

  // The identity number is per archive: the first appearance of a string object is
  // written with the high bit set and followed by the text, later ones are the number
  // alone.
  void put(const std::shared_ptr<std::string>& shared) {
    const uint32_t id = archive.registerSharedPointer(shared);
    putWord(id);
    if (id & SHARED_FIRST_BIT) put(*shared);
  }

  template <class T>
  void put(const std::unique_ptr<T>& child) {
    if constexpr (isFamily<T>)
      savePolymorphicNode(*this, child.get());
    else
      zorvSave(*this, child);
  }

  template <class T>
  void put(const std::vector<T>& list) {
    putSize(list.size());
    for (const T& entry : list) put(entry);
  }

  // An absent list (no generic parameters at all) differs from an empty one.
  void put(const std::unique_ptr<GenericParameterList>& list) {
    putByte(list ? PRESENT : ABSENT);
    if (list) put(*list);
  }
};

// ---- Reading ----

template <class Field>
std::unique_ptr<Field> loadPolymorphicNode(CerealArchiveAdapter<InputArchive>& a);
template <class T>
void zorvLoad(CerealArchiveAdapter<InputArchive>& a, std::unique_ptr<T>& member);

// The archive's bytes, read in place. Reads fail as cereal's binary archive fails, with
// the same messages, so that the reader over a stream and over memory agree.
class MemoryInput {
 public:
  MemoryInput(const unsigned char* begin, size_t size) : at(begin), end(begin + size) {}

  void read(void* out, size_t size) {
    if (static_cast<size_t>(end - at) < size) throwShort(size, static_cast<size_t>(end - at));
    std::memcpy(out, at, size);
    at += size;
  }

  // A string of `size` bytes. A claimed size beyond the end fails as the chunked read
  // of the stream reader fails: after the whole chunks that were there.
  void readText(std::string& text, uint64_t size) {
    const std::string_view read = readView(size);
    // Every field read is freshly made and empty: appending copies the bytes without
    // the overlap handling of assign.
    text.clear();
    text.append(read.data(), read.size());
  }
  // The same bytes as readText, seen where they lie.
  std::string_view readView(uint64_t size) {
    const auto left = static_cast<uint64_t>(end - at);
    if (size > left) {
      const uint64_t done = left / STRING_CHUNK * STRING_CHUNK;
      throwShort(static_cast<size_t>(std::min(STRING_CHUNK, size - done)), static_cast<size_t>(left - done));
    }
    const std::string_view read(reinterpret_cast<const char*>(at), static_cast<size_t>(size));
    at += size;
    return read;
  }

  void registerShared(uint32_t id, std::shared_ptr<std::string> text) {
    shared[id & ~SHARED_FIRST_BIT] = std::move(text);
  }

  std::shared_ptr<std::string> sharedOf(uint32_t id) const {
    if (id == 0) return nullptr;
    auto found = shared.find(id);
    if (found == shared.end()) throwUnknownShared(id);
    return found->second;
  }

 private:
  [[noreturn, gnu::noinline]] static void throwShort(size_t wanted, size_t read) {
    throw cereal::Exception("Failed to read " + std::to_string(wanted) + " bytes from input stream! Read " +
                            std::to_string(read));
  }
  [[noreturn, gnu::noinline]] static void throwUnknownShared(uint32_t id) {
    throw cereal::Exception("Error while trying to deserialize a smart pointer. Could not find id " +
                            std::to_string(id));
  }

  const unsigned char* at;
  const unsigned char* const end;
  std::unordered_map<uint32_t, std::shared_ptr<std::string>> shared;
};

template <>
class CerealArchiveAdapter<InputArchive> {
 public:
  explicit CerealArchiveAdapter(InputArchive& archive) : archive(archive) {}

  template <class T>
  void field(const char* /*label*/, T& value) {
    get(value);
  }

  uint8_t getByte() {
    uint8_t value = 0;
    archive.read(&value, 1);
    return value;
  }
  uint32_t getWord() {
    uint32_t value = 0;
    archive.read(&value, 4);
    return value;
  }
  uint64_t getSize() {
    uint64_t value = 0;
    archive.read(&value, 8);
    return value;
  }

  // Every non-zero presence or flag byte counts as true.
  bool getFlag() { return getByte() != 0; }

  InputArchive& archive;
  unsigned depth = 0;
  Node* parent = nullptr;  // the node whose body is being read

 private:
  void get(bool& value) { value = getFlag(); }

  // clang-format off
  template <class T>
    requires(std::is_enum_v<T> || std::is_integral_v<T>)
  void get(T& value) {
    // clang-format on
    static_assert(sizeof(T) == 4, "flags are bool, every other number is stored as 32 bits");
    value = static_cast<T>(getWord());
  }

  void get(std::string& text) { archive.readText(text, getSize()); }
  void get(NumberSuffix& suffix) {
    const std::string_view text = archive.readView(getSize());
    if (text.size() > NumberSuffix::CAPACITY) throw cereal::Exception("Archived number suffix is too long");
    suffix = text;
  }
  // Interned as it is read, without a copy of its own.
  void get(common::Name& name) { name = archive.readView(getSize()); }

  void get(std::shared_ptr<std::string>& shared) {
    const uint32_t id = getWord();
    if (id & SHARED_FIRST_BIT) {
      auto text = std::make_shared<std::string>();
      get(*text);
      archive.registerShared(id, text);
      shared = std::move(text);
    } else {
      // 0 is no string; a number not read yet throws cereal::Exception.
      shared = archive.sharedOf(id);
    }
  }

  template <class T>
  void get(std::unique_ptr<T>& child) {
    if constexpr (isFamily<T>)
      child = loadPolymorphicNode<T>(*this);
    else
      zorvLoad(*this, child);
  }

  // Entries are appended one by one: each takes at least one byte, so a damaged
  // count ends at the end of the bytes.
  template <class T>
  void get(std::vector<T>& list) {
    const uint64_t count = getSize();
    list.clear();
    list.reserve(static_cast<size_t>(std::min(count, LIST_RESERVE_LIMIT)));
    for (uint64_t i = 0; i < count; ++i) {
      list.emplace_back();
      get(list.back());
    }
  }

  void get(std::unique_ptr<GenericParameterList>& list) {
    if (!getFlag()) {
      list.reset();
      return;
    }
    auto fresh = std::make_unique<GenericParameterList>();
    get(*fresh);
    list = std::move(fresh);
  }
};

// ---- Bodies of the node kinds ----

// The function part shared by FunctionDeclaration and FunctionExpression.
template <class A, class F>
void serializeFunction(A& a, F& function) {
  a.field("returnType", function.returnType);
  a.field("id", function.id);
  a.field("params", function.params);
  a.field("genericParams", function.genericParams);
  a.field("externalGenericParams", function.externalGenericParams);
  a.field("body", function.body);
}

// The fields that a mixin base adds after the node's own ones. The node families and
// Symboled add nothing that the archive stores.
template <class Base, class A, class N>
void archiveBase(A& a, N& node) {
  if constexpr (std::is_same_v<Base, Named>) {
    a.field("name", node.name);
  } else if constexpr (std::is_same_v<Base, GenericInstantiationArguments>) {
    a.field("arguments", node.arguments);
    a.field("variances", node.variances);
  } else if constexpr (std::is_same_v<Base, ForEach>) {
    a.field("left", node.left);
    a.field("right", node.right);
    a.field("body", node.body);
  } else if constexpr (std::is_same_v<Base, Structure>) {
    a.field("id", node.id);
    a.field("body", node.body);
    a.field("inherits", node.inherits);
    a.field("genericParams", node.genericParams);
  } else if constexpr (std::is_same_v<Base, Function>) {
    serializeFunction(a, node);
  } else if constexpr (IsModifier<Base>::value) {
    a.field("modifier", node.modifier);
    a.field("wrapped", node.wrapped);
  }
}

// A kind's body is, by default, its own fields in the order of the kind table, then
// the fields of its mixin bases. The kinds whose stored layout differs from that have
// an overload of their own below, which the OwnLayout tag prefers.
struct GeneratedLayout {};
struct OwnLayout : GeneratedLayout {};

template <class N, class K>
concept NodeOf = std::is_same_v<std::remove_const_t<N>, K>;

#define ZORV_ARCHIVE_OWN_FIELD(f) a.field(#f, node.f);
#define ZORV_ARCHIVE_BASE_FIELDS(base) archiveBase<base>(a, node);
#define ZORV_DEFINE_ARCHIVE_BODY(K, ID_, BASES, COPIED, LINKED, WALKED) \
  template <class A, NodeOf<K> N>                                       \
  void archiveBody(A& a, N& node, GeneratedLayout) {                    \
    (void)a;                                                            \
    (void)node;                                                         \
    ZORV_PP_FOR_EACH_IN(ZORV_ARCHIVE_OWN_FIELD, COPIED)                 \
    ZORV_PP_FOR_EACH_IN(ZORV_ARCHIVE_BASE_FIELDS, BASES)                \
  }
ZORV_AST_NODE_KINDS(ZORV_DEFINE_ARCHIVE_BODY)
#undef ZORV_DEFINE_ARCHIVE_BODY
#undef ZORV_ARCHIVE_BASE_FIELDS
#undef ZORV_ARCHIVE_OWN_FIELD

// The path is the only shared object; the symbol table and parse errors are not stored.
template <class A, NodeOf<Program> N>
void archiveBody(A& a, N& node, OwnLayout) {
  a.field("path", node.path);
  a.field("body", node.body);
}

// The list of all variadic positions is not stored.
template <class A, NodeOf<CallbackType> N>
void archiveBody(A& a, N& node, OwnLayout) {
  a.field("returnType", node.returnType);
  a.field("cbParams", node.cbParams);
  a.field("cbParamNames", node.cbParamNames);
  a.field("variadicIndex", node.variadicIndex);
}

// The flags kept beside the kind ID are stored as the fields they stand for, first.
template <class A, NodeOf<Identifier> N>
void archiveBody(A& a, N& node, OwnLayout) {
  bool isReference = node.isReference();
  a.field("isReference", isReference);
  if constexpr (!std::is_const_v<N>) node.setReference(isReference);
  a.field("name", node.name);
}

template <class A, NodeOf<IdentifierType> N>
void archiveBody(A& a, N& node, OwnLayout) {
  bool isBuiltIn = node.isBuiltIn();
  bool isMemberName = node.isMemberName();
  a.field("isBuiltIn", isBuiltIn);
  a.field("isMemberName", isMemberName);
  if constexpr (!std::is_const_v<N>) {
    node.setBuiltIn(isBuiltIn);
    node.setMemberName(isMemberName);
  }
  a.field("name", node.name);
}

// Declared with the alternate first, stored in reading order.
template <class A, NodeOf<ConditionalExpression> N>
void archiveBody(A& a, N& node, OwnLayout) {
  a.field("test", node.test);
  a.field("consequent", node.consequent);
  a.field("alternate", node.alternate);
}

// String and char literals store the raw text first.
// clang-format off
template <class A, class N>
  requires NodeOf<N, StringLiteral> || NodeOf<N, CharLiteral>
void archiveBody(A& a, N& node, OwnLayout) {
  // clang-format on
  a.field("raw", node.raw);
  a.field("value", node.value);
}

// A link refers to a declaration elsewhere in the tree, which the archive cannot
// express: the writer refuses it before writing its record, the reader never makes one.
template <class A, NodeOf<FunctionDeclarationLink> N>
void archiveBody(A&, N&, OwnLayout) {
  throwLinkRefused();
}

// ---- Records ----

// The body of a node of kind K; the node's class must be K.
template <class K>
void saveNodeOf(CerealArchiveAdapter<OutputArchive>& a, const Node& node, const char* kindName) {
  const auto* typed = dynamic_cast<const K*>(&node);
  if (!typed) throwMislabelled(node, kindName);
  archiveBody(a, *typed, OwnLayout{});
}

void savePolymorphicNode(CerealArchiveAdapter<OutputArchive>& a, const Node* node) {
  if (!node) {
    a.putByte(ABSENT);
    return;
  }
  const uint32_t kind = node->kindId;
  if (kind == LINK_KIND) throwLinkRefused();
  if (kind >= ZORV_AST_NODE_KIND_COUNT) throwUnknownKind(kind);
  DepthGuard guard(a);
  a.putByte(PRESENT);
  a.putWord(kind);
  switch (kind) {
#define ZORV_SAVE_CASE(K, ID_, ...) \
  case ID_:                         \
    return saveNodeOf<K>(a, *node, #K);
    ZORV_AST_NODE_KINDS(ZORV_SAVE_CASE)
#undef ZORV_SAVE_CASE
  }
}

template <class T>
void zorvSave(CerealArchiveAdapter<OutputArchive>& a, const std::unique_ptr<T>& member) {
  if (!member) {
    a.putByte(ABSENT);
    return;
  }
  DepthGuard guard(a);
  a.putByte(PRESENT);
  archiveBody(a, *member, OwnLayout{});
}

// The node's fields, read with the node as their parent; the node's own parent is the
// node being read around it.
template <class K>
void readBody(CerealArchiveAdapter<InputArchive>& a, K& node) {
  node.parent = a.parent;
  a.parent = &node;
  archiveBody(a, node, OwnLayout{});
  a.parent = node.parent;
}

template <class Field>
constexpr const char* familyName() {
  if constexpr (std::is_same_v<Field, Statement>) return "Statement";
  if constexpr (std::is_same_v<Field, Expression>) return "Expression";
  if constexpr (std::is_same_v<Field, Type>) return "Type";
  if constexpr (std::is_same_v<Field, Parameter>) return "Parameter";
  return "Node";
}

// A new node of kind K read into a field of class Field; a kind that such a field
// cannot hold is refused before its body is read.
template <class Field, class K>
std::unique_ptr<Field> loadNodeOf(CerealArchiveAdapter<InputArchive>& a, const char* kindName) {
  if constexpr (std::is_base_of_v<Field, K>) {
    (void)kindName;
    DepthGuard guard(a);
    auto node = std::make_unique<K>();
    readBody(a, *node);
    return node;
  } else {
    throwMisplaced(kindName, familyName<Field>());
  }
}

template <class Field>
std::unique_ptr<Field> loadPolymorphicNode(CerealArchiveAdapter<InputArchive>& a) {
  if (!a.getFlag()) return nullptr;
  const uint32_t kind = a.getWord();
  // A link, or a kind outside the table, has no body and reads as an absent node.
  if (kind == LINK_KIND || kind >= ZORV_AST_NODE_KIND_COUNT) return nullptr;
  switch (kind) {
#define ZORV_LOAD_CASE(K, ID_, ...) \
  case ID_:                         \
    return loadNodeOf<Field, K>(a, #K);
    ZORV_AST_NODE_KINDS(ZORV_LOAD_CASE)
#undef ZORV_LOAD_CASE
  }
  return nullptr;
}

template <class T>
void zorvLoad(CerealArchiveAdapter<InputArchive>& a, std::unique_ptr<T>& member) {
  if (!a.getFlag()) return;
  DepthGuard guard(a);
  member = std::make_unique<T>();
  readBody(a, *member);
}

}  // namespace

CerealAstSerializer::~CerealAstSerializer() = default;

void CerealAstSerializer::saveInto(const Programs& programs, std::ostream& out) {
  // The archive writes straight into the stream's buffer.
  if (!out.rdbuf()) throw cereal::Exception("The output stream has no buffer");
  OutputArchive archive(out);
  CerealArchiveAdapter<OutputArchive>(archive).putSize(programs.size());
  for (const auto& program : programs) {
    CerealArchiveAdapter<OutputArchive> adapter(archive);
    zorvSave(adapter, program);
  }
}

IAstSerializer::Programs CerealAstSerializer::loadFrom(std::istream& in) {
  if (!in.rdbuf()) throw cereal::Exception("The input stream has no buffer");
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return loadFrom(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

IAstSerializer::Programs CerealAstSerializer::loadFrom(const unsigned char* bytes, size_t size) {
  Programs programs;
  InputArchive archive(bytes, size);
  const uint64_t count = CerealArchiveAdapter<InputArchive>(archive).getSize();
  programs.reserve(static_cast<size_t>(std::min(count, LIST_RESERVE_LIMIT)));
  for (uint64_t i = 0; i < count; ++i) {
    CerealArchiveAdapter<InputArchive> adapter(archive);
    programs.emplace_back();
    zorvLoad(adapter, programs.back());
  }
  return programs;
}

}  // namespace zorv::parser::serial
