// ./run.sh's answers that come before any install or build: its usage text,
// an unknown program, a port that is no port number and a port another
// program listens on. Each must come at once, with its exit code; none may
// start the build (the test ends the script's process group if it has not
// ended within the time limit, and fails).
//
// node run_script_test.js
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const net = require('node:net');
const path = require('node:path');
const {test} = require('node:test');

const RunScript = path.resolve(__dirname, '../../run.sh');
const TimeLimitMs = 20000;

// Exit code, stdout and stderr of ./run.sh with these arguments.
function run(args) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn(RunScript, args, {detached: true, stdio: ['ignore', 'pipe', 'pipe']});
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (data) => { stdout += data; });
    child.stderr.on('data', (data) => { stderr += data; });
    const timer = setTimeout(() => {
      process.kill(-child.pid, 'SIGTERM');
      reject(new Error(`./run.sh ${args.join(' ')} had not ended after ${TimeLimitMs} ms`));
    }, TimeLimitMs);
    child.on('error', reject);
    child.on('close', (code) => {
      clearTimeout(timer);
      resolve({code, stdout, stderr});
    });
  });
}

test('./run.sh answers a request for help, an unknown program, a bad or taken port before it builds', async () => {
  const listener = net.createServer();
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  const taken = listener.address().port;
  try {
    const cases = [
      {args: ['--help'], code: 0, stdout: /^Usage: \.\/run\.sh .*\n.*\.\/run\.sh web \[PORT\]/},
      {args: ['-h'], code: 0, stdout: /^Usage: \.\/run\.sh /},
      {args: ['--version'], code: 2, stderr: /^run\.sh: unknown program '--version' .*--help/},
      {args: ['web', 'eighty'], code: 2, stderr: /^run\.sh: 'eighty' is no port number/},
      {args: ['web', '65536'], code: 2, stderr: /^run\.sh: '65536' is no port number/},
      {args: ['web', String(taken)], code: 1,
       stderr: new RegExp(`^run\\.sh: port ${taken} on 127\\.0\\.0\\.1 is taken .*\\./run\\.sh web PORT \\(0 picks a free one\\)\\n$`)},
    ];
    for (const c of cases) {
      const answer = await run(c.args);
      const name = `./run.sh ${c.args.join(' ')}`;
      assert.equal(answer.code, c.code, `${name}: exit code (stderr: ${answer.stderr})`);
      if (c.stdout)
        assert.match(answer.stdout, c.stdout, name);
      else
        assert.equal(answer.stdout, '', `${name}: nothing on stdout`);
      assert.match(answer.stderr, c.stderr || /^$/, name);
    }
  } finally {
    listener.close();
  }
});
