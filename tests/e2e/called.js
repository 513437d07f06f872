// Lists each name that a written program (its acorn tree) calls by a bare identifier
// in a call or new expression although the program declares it nowhere (function,
// variable, parameter or catch name) and the host does not define it; the list is
// empty when every such name is defined. Scopes are not followed: a name declared
// anywhere counts as defined. The sources are the program's source files: the names
// of their statements "external a, b;" are the host's to define, which a program
// may probe before it calls them.
const fs = require('fs');

const externalStatement = /\bexternal\s+([A-Za-z_$][\w$]*(?:\s*,\s*[A-Za-z_$][\w$]*)*)\s*;/g;

function calledButUndefined(tree, sources) {
  const declared = new Set();
  const called = new Set();

  for (const source of sources) {
    for (const match of fs.readFileSync(source, 'utf8').matchAll(externalStatement)) {
      match[1].split(',').forEach((name) => declared.add(name.trim()));
    }
  }

  function declare(pattern) {
    if (pattern && pattern.type === 'Identifier') declared.add(pattern.name);
  }

  function walk(node) {
    if (Array.isArray(node)) {
      node.forEach(walk);
      return;
    }
    if (node === null || typeof node !== 'object' || typeof node.type !== 'string') return;
    switch (node.type) {
      case 'FunctionDeclaration':
      case 'FunctionExpression':
        declare(node.id);
        node.params.forEach(declare);
        break;
      case 'VariableDeclarator':
        declare(node.id);
        break;
      case 'CatchClause':
        declare(node.param);
        break;
      case 'CallExpression':
      case 'NewExpression':
        if (node.callee.type === 'Identifier') called.add(node.callee.name);
        break;
    }
    for (const key of Object.keys(node)) {
      if (key !== 'type') walk(node[key]);
    }
  }

  walk(tree);
  return [...called].sort().filter((name) => !declared.has(name) && !(name in globalThis));
}

module.exports = { calledButUndefined };
