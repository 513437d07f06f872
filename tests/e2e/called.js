// Reads a written program (first argument) with acorn and prints each name that a
// call or new expression calls by a bare identifier although the program declares
// it nowhere (function, variable, parameter or catch name) and the host does not
// define it; prints nothing when every such name is defined. Scopes are not
// followed: a name declared anywhere counts as defined. The further arguments are
// the program's source files: the names of their statements "external a, b;" are
// the host's to define, which a program may probe before it calls them.
const fs = require('fs');
const acorn = require('acorn');

const tree = acorn.parse(fs.readFileSync(process.argv[2], 'utf8'), { ecmaVersion: 5 });
const declared = new Set();
const called = new Set();

const externalStatement = /\bexternal\s+([A-Za-z_$][\w$]*(?:\s*,\s*[A-Za-z_$][\w$]*)*)\s*;/g;
for (const source of process.argv.slice(3)) {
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
for (const name of [...called].sort()) {
  if (!declared.has(name) && !(name in globalThis)) console.log(name);
}
