// Runs the node side of the end-to-end checks of every program in one process, so
// that the suite starts node once instead of several times per program. The first
// argument is a file of jobs, one a line, fields separated by tabs:
//   syntax JS OUT CALLED SOURCE...  parses JS as ECMAScript 5 (what "acorn --ecma5"
//                                   does) and writes acorn's message to OUT; when it
//                                   parses, writes to CALLED the names the program
//                                   calls but never defines (see called.js)
//   run JS STDOUT STDERR            runs JS as "node JS" would, each program in a
//                                   context of its own, with its standard output and
//                                   standard error written to STDOUT and STDERR
//   map MAP QUERIES OUT             answers the queries of QUERIES from the source
//                                   map MAP (see maps.js) into OUT
// Each job also writes OUT.status (STDOUT.status for run): the exit status the
// separate node process it replaces would have had. A job that throws writes the
// error to its output and status 1, as that process would have; one job's failure
// never stops the others. acorn and source-map are loaded by the jobs that use
// them only: run.sh queues those jobs only where they are installed.
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { Console } = require('console');
const { Writable } = require('stream');
const { createRequire } = require('module');

// A program that runs longer than this fails instead of stopping the suite.
const RUN_TIMEOUT_MS = 60000;

function describe(error) {
  return (error && error.stack ? error.stack : String(error)) + '\n';
}

function syntax(js, out, called, sources) {
  const acorn = require('acorn');
  let tree;
  try {
    tree = acorn.parse(fs.readFileSync(js, 'utf8'), { ecmaVersion: 5 });
  } catch (error) {
    // acorn's command line names the file in front of the position.
    const message = error instanceof SyntaxError
      ? error.message.replace(/\((\d+:\d+)\)$/, `(${js} $1)`) + '\n'
      : describe(error);
    fs.writeFileSync(out, message);
    fs.writeFileSync(out + '.status', '1');
    return;
  }
  fs.writeFileSync(out, '');
  fs.writeFileSync(out + '.status', '0');
  try {
    const { calledButUndefined } = require('./called.js');
    const names = calledButUndefined(tree, sources);
    fs.writeFileSync(called, names.map((name) => name + '\n').join(''));
    fs.writeFileSync(called + '.status', '0');
  } catch (error) {
    fs.writeFileSync(called, describe(error));
    fs.writeFileSync(called + '.status', '1');
  }
}

function collector(chunks) {
  return new Writable({
    write(chunk, encoding, done) {
      chunks.push(Buffer.from(chunk, encoding));
      done();
    },
  });
}

// The program runs as node runs a file: inside the module wrapper, whose "this" is
// the module's exports, in a global scope of its own (fresh built-ins, so that one
// program's changes to them never reach the next), with a console like node's.
function run(js, stdoutFile, stderrFile) {
  const stdout = [];
  const stderr = [];
  const console = new Console({ stdout: collector(stdout), stderr: collector(stderr) });
  let status = 0;
  try {
    const context = vm.createContext({ console });
    const file = path.resolve(js);
    const program = vm.compileFunction(
      fs.readFileSync(js, 'utf8'),
      ['exports', 'require', 'module', '__filename', '__dirname'],
      { filename: file, parsingContext: context });
    const module = { exports: {} };
    const script = new vm.Script('program.call(module.exports, module.exports, require, module, file, dir)');
    script.runInContext(vm.createContext({
      program, module, require: createRequire(file), file, dir: path.dirname(file),
    }), { timeout: RUN_TIMEOUT_MS });
  } catch (error) {
    stderr.push(Buffer.from(describe(error)));
    status = 1;
  }
  fs.writeFileSync(stdoutFile, Buffer.concat(stdout));
  fs.writeFileSync(stderrFile, Buffer.concat(stderr));
  fs.writeFileSync(stdoutFile + '.status', String(status));
}

function map(mapFile, queries, out) {
  try {
    const { answerQueries } = require('./maps.js');
    fs.writeFileSync(out, answerQueries(fs.readFileSync(mapFile, 'utf8'), fs.readFileSync(queries, 'utf8')));
    fs.writeFileSync(out + '.status', '0');
  } catch (error) {
    fs.writeFileSync(out, describe(error));
    fs.writeFileSync(out + '.status', '1');
  }
}

const jobs = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((line) => line.length > 0);
for (const job of jobs) {
  const [kind, ...fields] = job.split('\t');
  switch (kind) {
    case 'syntax':
      syntax(fields[0], fields[1], fields[2], fields.slice(3));
      break;
    case 'run':
      run(fields[0], fields[1], fields[2]);
      break;
    case 'map':
      map(fields[0], fields[1], fields[2]);
      break;
    default:
      throw new Error('unknown job ' + kind);
  }
}
