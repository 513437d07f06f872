#pragma once

// All node classes of the syntax tree.
#include "parser/ast/BasicNodes.h"
#include "parser/ast/DeclarationNodes.h"
#include "parser/ast/ExpressionNodes.h"
#include "parser/ast/StatementNodes.h"
