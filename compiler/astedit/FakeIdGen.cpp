#include "compiler/astedit/FakeIdGen.h"

#include "compiler/services/AlphabetStringGenerator.h"

namespace zorv::compiler {

FakeIdGen::FakeIdGen() : generator(std::make_unique<AlphabetStringGenerator>()) {}

FakeIdGen::~FakeIdGen() = default;

std::string FakeIdGen::genUniqFakeName() { return "<" + generator->getNextString(); }

}  // namespace zorv::compiler
