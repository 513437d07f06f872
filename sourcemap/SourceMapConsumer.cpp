/*
 * Parses the JSON of a source map, picks the reader that fits its shape and passes lookups on to
 * it. SourceMapConsumer is the facade: it holds the chosen SourceMapConsumerImpl in a shared_ptr
 * and reaches it through impl(), which refuses a null one. The base class supplies empty default
 * answers and the lazy decoding: asking for a mapping list that is still empty runs
 * parseMapping(), and eachMapping() then fills in the source and name texts that the mappings
 * refer to by index.
 */
#include "sourcemap/SourceMapConsumer.h"

#include <string_view>

#include "sourcemap/BasicSourceMapConsumerImpl.h"
#include "sourcemap/IndexedSourceMapConsumerImpl.h"
#include "sourcemap/LibUtil.h"

namespace zorv::sourcemap {

SourceMapConsumerImpl::SourceMapConsumerImpl(unsigned int version) : version(version) {}

SourceMapConsumerImpl::~SourceMapConsumerImpl() = default;

SourceMapConsumerImpl* SourceMapConsumerImpl::create(const std::string& json) {
  // Maps served to browsers may start with ")]}'" against script inclusion.
  static constexpr std::string_view XSSI_PREFIX = ")]}'";
  // compare() clips the range to the text's length, so a text shorter than four characters doesn't
  // match and nothing is skipped.
  const std::size_t skip = json.compare(0, XSSI_PREFIX.size(), XSSI_PREFIX) == 0 ? XSSI_PREFIX.size() : 0;
  rapidjson::Document document;
  // The iterative parser keeps nesting on the heap: deeply nested input cannot
  // exhaust the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(json.data() + skip, json.size() - skip);
  if (document.HasParseError()) {
    throw SourceMapException("JSON parse error, ParseErrorCode: " +
                             std::to_string(static_cast<int>(document.GetParseError())));
  }
  // The document dies when this function returns, so a reader has to copy what it needs from it
  // while it is being constructed.
  return create(document);
}

SourceMapConsumerImpl* SourceMapConsumerImpl::create(const rapidjson::Value& json) { return createNested(json, 0); }

SourceMapConsumerImpl* SourceMapConsumerImpl::createNested(const rapidjson::Value& json, unsigned int nesting) {
  // HasMember() may only be asked of an object, so IsObject() comes first; an array or a number
  // goes to the basic reader.
  if (json.IsObject() && json.HasMember("sections")) return new IndexedSourceMapConsumerImpl(json, nesting);
  return new BasicSourceMapConsumerImpl(json);
}

// The defaults from here to sources() give an empty answer for an implementation that doesn't
// override them.
std::string SourceMapConsumerImpl::sourceContentFor(const std::string&, bool) const { return {}; }

void SourceMapConsumerImpl::computeColumnSpans() {}

bool SourceMapConsumerImpl::hasContentsOfAllSources() const { return false; }

std::vector<GeneratedPosition> SourceMapConsumerImpl::allGeneratedPositionsFor(const OriginalPosition&) { return {}; }

GeneratedPosition SourceMapConsumerImpl::generatedPositionFor(const OriginalPosition&, Bias) { return {}; }

OriginalPosition SourceMapConsumerImpl::originalPositionFor(const Position&, Bias) { return {}; }

std::vector<std::string> SourceMapConsumerImpl::sources() const { return {}; }

std::vector<std::shared_ptr<Mapping>>& SourceMapConsumerImpl::generatedMappings() {
  // An empty list counts as not decoded yet, so a map whose list stays empty is parsed again on
  // each call.
  if (generatedList.empty()) parseMapping();
  return generatedList;
}

std::vector<std::shared_ptr<Mapping>>& SourceMapConsumerImpl::originalMappings() {
  // This list can be empty while generatedList is not, namely when no mapping has a source;
  // parseMapping() then runs again although the map was decoded before.
  if (originalList.empty()) parseMapping();
  return originalList;
}

// The texts are written into the shared Mapping objects, not into copies, so they remain there
// after the call and are seen through both lists.
void SourceMapConsumerImpl::eachMapping(const std::function<void(const Mapping&, void*)>& callback, void* context,
                                        int order) {
  if (order != SourceMapConsumer::BY_GENERATED && order != SourceMapConsumer::BY_ORIGINAL) {
    throw SourceMapException("Unknown order of iteration.");
  }
  // A copy: the callback may cause the stored lists to be decoded anew.
  const std::vector<std::shared_ptr<Mapping>> list =
      order == SourceMapConsumer::BY_ORIGINAL ? originalMappings() : generatedMappings();
  for (const std::shared_ptr<Mapping>& mapping : list) {
    // An index of -1 means the mapping has no source. The text is taken from the set afresh on
    // every pass; otherwise the root joined below would be added again at each visit.
    mapping->source =
        mapping->sourceIndex == -1 ? std::string() : sourceSet.at(static_cast<std::uint32_t>(mapping->sourceIndex));
    if (!mapping->source.empty() && !mapSourceRoot.empty()) {
      mapping->source = LibUtil::join(mapSourceRoot, mapping->source);
    }
    mapping->name =
        mapping->nameIndex == -1 ? std::string() : nameSet.at(static_cast<std::uint32_t>(mapping->nameIndex));
    callback(*mapping, context);
  }
}

SourceMapConsumer::SourceMapConsumer(const std::string& json) : implementation(SourceMapConsumerImpl::create(json)) {}

SourceMapConsumer::SourceMapConsumer(const rapidjson::Value& json)
    : implementation(SourceMapConsumerImpl::create(json)) {}

SourceMapConsumer::SourceMapConsumer(SourceMapConsumerImpl* impl) : implementation(impl) {}

SourceMapConsumer::~SourceMapConsumer() = default;

SourceMapConsumer SourceMapConsumer::fromSourceMap(const SourceMapGenerator& generator) {
  return SourceMapConsumer(new BasicSourceMapConsumerImpl(generator));
}

// The method is const yet returns a mutable reference, because the constness of a shared_ptr
// doesn't extend to its target. The const lookups below need this, as the implementation's lookups
// are not const.
SourceMapConsumerImpl& SourceMapConsumer::impl() const {
  if (!implementation) throw SourceMapException("The source map reader has no implementation.");
  return *implementation;
}

int SourceMapConsumer::sourceMapType() const {
  if (!implementation) return 0;
  if (dynamic_cast<const IndexedSourceMapConsumerImpl*>(implementation.get()) != nullptr) return 2;
  if (dynamic_cast<const BasicSourceMapConsumerImpl*>(implementation.get()) != nullptr) return 1;
  return 0;
}

std::string SourceMapConsumer::file() const { return impl().file(); }

std::string SourceMapConsumer::sourceRoot() const { return impl().sourceRoot(); }

std::vector<std::string> SourceMapConsumer::sourcesContent() const { return impl().sourcesContent(); }

std::vector<std::string> SourceMapConsumer::sources() const { return impl().sources(); }

std::string SourceMapConsumer::sourceContentFor(std::string source, bool returnNullOnMissing) const {
  return impl().sourceContentFor(source, returnNullOnMissing);
}

void SourceMapConsumer::computeColumnSpans() { impl().computeColumnSpans(); }

bool SourceMapConsumer::hasContentsOfAllSources() const { return impl().hasContentsOfAllSources(); }

std::vector<GeneratedPosition> SourceMapConsumer::allGeneratedPositionsFor(const OriginalPosition& original) const {
  return impl().allGeneratedPositionsFor(original);
}

GeneratedPosition SourceMapConsumer::generatedPositionFor(const OriginalPosition& original, Bias bias) const {
  return impl().generatedPositionFor(original, bias);
}

OriginalPosition SourceMapConsumer::originalPositionFor(const Position& generated, Bias bias) const {
  return impl().originalPositionFor(generated, bias);
}

void SourceMapConsumer::eachMapping(const std::function<void(const Mapping&, void*)>& callback, void* context,
                                    MappingOrder order) const {
  impl().eachMapping(callback, context, order);
}

}  // namespace zorv::sourcemap
