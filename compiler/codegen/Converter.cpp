// Default values of types and the prologue of functions with a variadic parameter.

#include "compiler/codegen/Converter.h"

#include "compiler/codegen/OutputBuffer.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

Converter::Converter(IdGenerator& /*idGenerator*/, ICodeGen& /*codeGen*/) {}

// The first matching branch decides. A type that matches none writes nothing, so getDefaultValue
// then returns an empty string.
void Converter::insertDefaultValue(const ZorvType& type, OutputBuffer& out) const {
  if (type.getKind() == ZorvType::Kind::MIXED_ARRAY || type.isNonEmptyTypedArray()) {
    out << "[]";
  } else if (type == Types::STRING()) {
    out << "\"\"";
  } else if (type == Types::BOOLEAN()) {
    out << "false";
  } else if (type == Types::INT()) {
    // The integer forms all evaluate to 0 and differ in the coercion they spell out: |0 for signed
    // 32 bits, >>>0 for unsigned 32 bits, a mask for unsigned 8 and 16 bits, and a shift pair that
    // sign-extends 8 or 16 bits.
    out << "0|0";
  } else if (type == Types::UNSIGNED_INT()) {
    out << "0>>>0";
  } else if (type == Types::BYTE()) {
    out << "0&255";
  } else if (type == Types::SIGNED_BYTE()) {
    out << "0<<24>>24";
  } else if (type == Types::SHORT()) {
    out << "0<<16>>16";
  } else if (type == Types::UNSIGNED_SHORT() || type == Types::CHAR()) {
    out << "0&65535";
  } else if (type == Types::LONG() || type == Types::UNSIGNED_LONG() || type == Types::FLOAT() ||
             type == Types::DOUBLE()) {
    out << '0';
  } else if (type == Types::VOID()) {
    out << "void 0";
  } else if (type.getKind() == ZorvType::Kind::STRUCT) {
    out << "null";
  }
}

std::string Converter::getDefaultValue(const ZorvType& type) const {
  std::string text;
  OutputBuffer out(text);
  insertDefaultValue(type, out);
  return text;
}

// With offset 0, names a, b, c and the variadic parameter at index 1, a non-primitive return type
// gives: if(arguments.length<2)return;var a=arguments[0],b=[].slice.call(arguments, 1),c=b.pop();
void Converter::genExtractionParamsForVariadicParmFunc(const std::vector<std::function<void()>>& nameWriters,
                                                       const std::vector<std::string>& names,
                                                       const ZorvType& functionType, unsigned offset,
                                                       OutputBuffer& out) const {
  const auto n = names.size();
  auto writeName = [&](std::size_t i) { nameWriters.at(i)(); };
  // A sole parameter is taken as the variadic one without asking the function type. It needs no
  // length check, since the slice may be empty.
  if (n == 1) {
    out << "var ";
    writeName(0);
    out << "=[].slice.call(arguments, " << offset << ");";
    return;
  }
  const int variadicIndex = functionType.getVariadicParamIndx();
  if (variadicIndex < 0 || static_cast<std::size_t>(variadicIndex) >= n) return;
  const auto v = static_cast<std::size_t>(variadicIndex);
  const ZorvType& returnType = functionType.getReturnType();
  // The variadic parameter may receive nothing, so n - 1 arguments are enough.
  out << "if(arguments.length<" << offset + n - 1 << ")return";
  if (returnType.isPrimitive()) out << ' ' << getDefaultValue(returnType);
  out << ';';
  out << "var ";
  for (std::size_t i = 0; i < v; ++i) {
    writeName(i);
    out << "=arguments[" << offset + i << "],";
  }
  writeName(v);
  out << "=[].slice.call(arguments, " << offset + v << ')';
  // pop() takes from the end, so the parameters after the variadic one must be read last to first.
  // What remains in the array is the variadic part.
  for (std::size_t j = n - 1; j > v; --j) {
    out << ',';
    writeName(j);
    out << '=' << names[v] << ".pop()";
  }
  out << ';';
}

}  // namespace zorv::compiler
