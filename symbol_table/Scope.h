#pragma once

// Nodes only hold weak links to scopes; the symbol tables define the class.
namespace zorv::symbol_table {
class Scope;
}  // namespace zorv::symbol_table
