// The kernel's arithmetic in WebAssembly, as basin_explorer's SIMD builds
// compile it, against the native build: every digest of arithmetic_digest.cpp
// (hypot over floats of every kind, Newton step counts of the plain and the
// vector kernel over several views, fmod) must be the same in both builds,
// bit for bit.
//
// node arithmetic_web_test.js NATIVE_ARITHMETIC_DIGEST
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const {SourceDir} = require('../../tools/testing/browser/browser.js');

const wasmDigest = path.join(SourceDir, 'build-web/tests/wasm_arithmetic_digest.js');
if (!fs.existsSync(wasmDigest)) {
  process.stdout.write(`SKIPPED: ${wasmDigest} was not built (Debian emscripten is missing?)\n`);
  process.exit(77);
}

function digests(command, args) {
  const lines = childProcess.execFileSync(command, args).toString().trim().split('\n');
  return new Map(lines.map((line) => line.split(' ')));
}

test('WebAssembly computes what the native build computes', () => {
  const native = digests(process.argv[2], []);
  const wasm = digests(process.execPath, [wasmDigest]);
  assert.ok(native.size >= 12, `digests: ${[...native.keys()]}`);
  // The two-lane path, on WebAssembly SIMD.
  assert.equal(wasm.get('vector-path'), 'sse2');
  for (const [name, hash] of native) {
    if (name !== 'vector-path')
      assert.equal(wasm.get(name), hash, `${name} differs`);
  }
  assert.equal(native.get('newton-vector-deep'), native.get('newton-deep'), 'vector and plain kernel agree');
});
