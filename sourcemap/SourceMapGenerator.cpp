#include "sourcemap/SourceMapGenerator.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zorv::sourcemap {

SourceMapGenerator::SourceMapGenerator(const std::string& file, const std::string& sourceRoot,
                                       bool skipValidation)
    : file(file), sourceRoot(sourceRoot), skipValidation(skipValidation) {}

std::string SourceMapGenerator::toString() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("version");
  writer.Int(3);
  if (!file.empty()) {
    writer.Key("file");
    writer.String(file.c_str(), static_cast<rapidjson::SizeType>(file.size()));
  }
  if (!sourceRoot.empty()) {
    writer.Key("sourceRoot");
    writer.String(sourceRoot.c_str(), static_cast<rapidjson::SizeType>(sourceRoot.size()));
  }
  writer.Key("sources");
  writer.StartArray();
  writer.EndArray();
  writer.Key("names");
  writer.StartArray();
  writer.EndArray();
  writer.Key("mappings");
  writer.String("");
  writer.EndObject();
  return {buffer.GetString(), buffer.GetSize()};
}

}  // namespace zorv::sourcemap
