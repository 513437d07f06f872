#pragma once

// Declaration nodes share their symbol; the symbol tables define the class.
namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table
