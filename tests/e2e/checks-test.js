// The run jobs of checks.js must judge a program as "node PROGRAM" does: the same
// standard output byte for byte, and a failing exit where node's fails. Each program
// below runs both ways, all of them in one checks.js process and in the order given,
// so that a program which changes the built-ins or the global scope would show in
// the ones after it if the runner let it leak.
const assert = require('assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const programs = [
  ['formatting', 'var say = console.log; say("a", 1, -0, [1, [2, {x: null}]], {y: undefined}, [, 2]);' +
    'function P() { this.q = 1; } say(new P(), typeof print, "\\u00e9");'],
  ['pollutes', 'Array.prototype.extra = 1; Object.prototype.seen = 2; leaked = 3; var declared = 4;' +
    'console.log([].extra, ({}).seen);'],
  ['isolated', 'console.log([].extra, ({}).seen, typeof leaked, typeof declared);'],
  ['module scope', 'var top = 1; console.log(this === module.exports, typeof exports, typeof require,' +
    'typeof globalThis.top, typeof __filename);'],
  ['throws after output', 'console.log("before"); throw new TypeError("boom");'],
  ['throws a value', 'console.log("x"); throw 7;'],
  ['undefined call', 'console.log("y"); notDefinedAnywhere();'],
  ['errors on stderr only', 'console.error("to stderr"); console.log("to stdout");'],
];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zorv-checks-'));
try {
  const jobs = programs.map(([name, code], index) => {
    const js = path.join(work, `p${index}.js`);
    fs.writeFileSync(js, code + '\n');
    return ['run', js, js + '.out', js + '.err'].join('\t');
  });
  fs.writeFileSync(path.join(work, 'jobs'), jobs.join('\n') + '\n');
  const runner = spawnSync(process.execPath, [path.join(__dirname, 'checks.js'), path.join(work, 'jobs')]);
  assert.strictEqual(runner.status, 0, String(runner.stderr));

  let failures = 0;
  programs.forEach(([name], index) => {
    const js = path.join(work, `p${index}.js`);
    const node = spawnSync(process.execPath, [js], { cwd: work });
    const status = Number(fs.readFileSync(js + '.out.status', 'utf8'));
    const stdout = fs.readFileSync(js + '.out');
    try {
      assert.strictEqual(stdout.toString(), node.stdout.toString(), 'standard output');
      assert.strictEqual(status !== 0, node.status !== 0, `exit status ${status}, node's ${node.status}`);
      if (status !== 0) assert.notStrictEqual(fs.readFileSync(js + '.err', 'utf8'), '', 'no error reported');
    } catch (error) {
      console.log(`FAIL ${name}: ${error.message}`);
      failures += 1;
    }
  });
  console.log(`${programs.length - failures} passed, ${failures} failed`);
  process.exitCode = failures === 0 ? 0 : 1;
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
