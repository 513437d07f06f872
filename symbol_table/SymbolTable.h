#pragma once

// A Program shares its file's table; the symbol tables define the class.
namespace zorv::symbol_table {
class SymbolTable;
}  // namespace zorv::symbol_table
