#pragma once

#include "parser/serial/IAstSerializer.h"

namespace zorv::parser::serial {

// The syntax-tree archive over cereal's binary archives. Keeps no state between
// calls; the shared-string identity numbers live as long as one call.
class CerealAstSerializer : public IAstSerializer {
 public:
  explicit CerealAstSerializer(Opts options) : IAstSerializer(options) {}
  ~CerealAstSerializer() override;

  // Throws cereal::Exception for a node the archive cannot hold (a
  // FunctionDeclarationLink, a kind outside the table, a tree nested too deeply)
  // and when the stream takes fewer bytes than written.
  void saveInto(const Programs& programs, std::ostream& out) override;
  // Throws cereal::Exception when the stream ends inside a record, a shared-string
  // identity is unknown, a node does not fit the field that holds it, or records
  // are nested too deeply; nothing partial is returned.
  Programs loadFrom(std::istream& in) override;
  // The same over bytes in memory, which are read in place; reading the stream
  // takes all its bytes first.
  Programs loadFrom(const unsigned char* bytes, size_t size) override;
};

}  // namespace zorv::parser::serial
