// tools/serve_web.js against what a hostile client or a changing folder does
// to it: a file whose open, stat or read fails after the server has found it
// (as one renamed while it is served), methods it does not serve, CONNECT, a
// request for another site's name (DNS rebinding: by its Host header, a
// request line in absolute form or a second Host header), symbolic links that
// lead out of the folder, and parallel downloads of a large file, which must
// not cost the server the file's size each. Each request must get an answer,
// and the server must answer the next one. File-system failures are injected
// (fs_faults.js), not raced.
//
// node serve_web_test.js [SCRATCH]: the served folder is made in SCRATCH (the
// build folder, under CTest), in the system's temporary folder otherwise.
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const ServeWeb = path.resolve(__dirname, '../../tools/serve_web.js');
const Faults = ['open:gone.html:ENOENT', 'open:locked.html:EACCES', 'fstat:unstatable.html:EIO',
                'read:broken.html:EIO'];
// Sparse: the test writes no 50 MB to the disk, and the server still reads
// them all.
const LargeSize = 50 * 1024 * 1024;
const Downloads = 20;

let outside;
let folder;
let server;
let port;

before(async () => {
  // The served folder inside one that holds what must not be served.
  outside = fs.mkdtempSync(path.join(process.argv[2] || os.tmpdir(), 'serve-web-test-'));
  folder = path.join(outside, 'served');
  fs.mkdirSync(folder);
  for (const name of ['index.html', 'gone.html', 'locked.html', 'unstatable.html', 'broken.html'])
    fs.writeFileSync(path.join(folder, name), `<p>${name}</p>\n`);
  fs.writeFileSync(path.join(folder, 'empty.html'), '');
  fs.truncateSync(path.join(folder, 'empty.html'), 0);
  // Opened for reading as a file is, a named pipe would wait for a writer.
  childProcess.execFileSync('mkfifo', [path.join(folder, 'pipe.html')]);
  fs.writeFileSync(path.join(folder, 'large.bin'), '');
  fs.truncateSync(path.join(folder, 'large.bin'), LargeSize);
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'not to be served\n');
  fs.mkdirSync(path.join(outside, 'private'));
  fs.writeFileSync(path.join(outside, 'private', 'key.txt'), 'not to be served\n');
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(folder, 'secret.txt'));
  fs.symlinkSync('../private', path.join(folder, 'private'));
  // A folder beside the served one whose name begins with its name.
  fs.mkdirSync(path.join(outside, 'served-private'));
  fs.writeFileSync(path.join(outside, 'served-private', 'key.txt'), 'not to be served\n');
  fs.symlinkSync('../served-private', path.join(folder, 'sibling'));
  fs.symlinkSync('index.html', path.join(folder, 'start.html'));
  server = childProcess.spawn(process.execPath, ['-r', path.join(__dirname, 'fs_faults.js'), ServeWeb, folder, '0'],
                              {stdio: ['ignore', 'pipe', 'inherit'], env: {...process.env, FS_FAULTS: Faults.join(',')}});
  port = await new Promise((resolve, reject) => {
    let output = '';
    server.on('exit', (code) => reject(new Error(`serve_web.js ended with ${code}`)));
    server.stdout.on('data', (data) => {
      output += data;
      const found = /127\.0\.0\.1:(\d+)/.exec(output);
      if (found)
        resolve(Number(found[1]));
    });
  });
});

after(() => {
  // SIGKILL: a server whose file-system threads hang (in the open of a
  // named pipe, say) does not end on SIGTERM.
  if (server)
    server.kill('SIGKILL');
  if (outside)
    fs.rmSync(outside, {recursive: true, force: true});
});

// A request to this server's address, naming it by the Host given (its
// address unless given; null for no Host header at all).
function request(method, name, host = `127.0.0.1:${port}`) {
  return new Promise((resolve, reject) => {
    const headers = host === null ? {} : {Host: host};
    const req = http.request({host: '127.0.0.1', port, method, path: `/${name}`, headers, setHost: false},
                             (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body}));
    });
    // A request the server never answers fails here, not at CTest's limit.
    req.setTimeout(5000, () => req.destroy(new Error(`no answer to ${method} /${name} within 5 s`)));
    req.on('error', reject);
    req.end();
  });
}

// The status and body of a request written as it is given, request line
// and header lines, on a connection of its own.
function rawRequest(lines) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write(`${[...lines, 'Connection: close'].join('\r\n')}\r\n\r\n`);
    });
    let text = '';
    socket.on('data', (data) => { text += data; });
    socket.on('end', () => {
      const [statusLine] = text.split('\r\n');
      resolve({status: Number(statusLine.split(' ')[1]), body: text.slice(text.indexOf('\r\n\r\n') + 4)});
    });
    socket.on('error', reject);
  });
}

// The server's resident size and its peak so far, in kB.
function serverMemory() {
  const status = fs.readFileSync(`/proc/${server.pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]);
  return {resident: field('VmRSS'), peak: field('VmHWM')};
}

async function stillServing() {
  const index = await request('GET', 'index.html');
  assert.equal(index.status, 200, 'the server goes on');
  assert.equal(index.body, '<p>index.html</p>\n');
}

test('a file-system call that fails answers its request, and the server goes on', async () => {
  const cases = [
    {name: 'a file gone between its path and its open', file: 'gone.html', status: 404},
    {name: 'an open that fails otherwise', file: 'locked.html', status: 500},
    {name: 'a stat of the open file that fails', file: 'unstatable.html', status: 500},
    // HEAD reads nothing.
    {name: 'a read that fails', file: 'broken.html', status: 500, head: 200},
  ];
  for (const c of cases) {
    for (const method of ['GET', 'HEAD']) {
      const answer = await request(method, c.file);
      assert.equal(answer.status, method === 'HEAD' && c.head ? c.head : c.status, `${c.name} (${method})`);
      assert.equal(answer.headers['cross-origin-embedder-policy'], 'require-corp', `${c.name} (${method})`);
      assert.ok(!answer.body.includes('<p>'), `${c.name} (${method}): no file`);
      await stillServing();
    }
  }
});

test('a file is served whole, an empty one too, HEAD sends its size alone, a named pipe is no file', async () => {
  const cases = [
    {file: 'index.html', method: 'GET', body: '<p>index.html</p>\n', length: '18'},
    {file: '', method: 'GET', body: '<p>index.html</p>\n', length: '18'},
    {file: 'index.html', method: 'HEAD', body: '', length: '18'},
    {file: 'empty.html', method: 'GET', body: '', length: '0'},
    {file: 'empty.html', method: 'HEAD', body: '', length: '0'},
  ];
  for (const c of cases) {
    const answer = await request(c.method, c.file);
    assert.equal(answer.status, 200, `${c.method} /${c.file}`);
    assert.equal(answer.body, c.body, `${c.method} /${c.file}`);
    assert.equal(answer.headers['content-length'], c.length, `${c.method} /${c.file}`);
    assert.equal(answer.headers['content-type'], 'text/html; charset=utf-8', `${c.method} /${c.file}`);
  }
  // More requests than node has threads for file-system calls: none may
  // hold one.
  const pipes = await Promise.all(Array.from({length: 6}, () => request('GET', 'pipe.html')));
  assert.deepEqual(pipes.map((answer) => answer.status), Array(6).fill(404), 'a named pipe');
  await stillServing();
});

test('a method other than GET and HEAD gets 405 with the methods allowed', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
    const answer = await request(method, 'index.html');
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers.allow, 'GET, HEAD', method);
  }
  await stillServing();
});

test('CONNECT gets an answer, not a closed connection', async () => {
  const reply = await new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write('CONNECT example.org:443 HTTP/1.1\r\nHost: example.org:443\r\n\r\n');
    });
    let text = '';
    socket.on('data', (data) => { text += data; });
    socket.on('end', () => resolve(text));
    socket.on('error', reject);
  });
  const [statusLine] = reply.split('\r\n');
  assert.equal(statusLine, 'HTTP/1.1 405 Method Not Allowed');
  assert.match(reply, /\r\nAllow: GET, HEAD\r\n/);
  await stillServing();
});

test('a request by another name than the server\'s own gets 421', async () => {
  const cases = [
    {host: `127.0.0.1:${port}`, status: 200},
    {host: `localhost:${port}`, status: 200},
    {host: `LocalHost:${port}`, status: 200},
    // A name that resolves here, as a rebinding attacker's does.
    {host: `attacker.example:${port}`, status: 421},
    {host: `localhost.attacker.example:${port}`, status: 421},
    {host: '127.0.0.1', status: 421},
    {host: 'localhost', status: 421},
    {host: `127.0.0.1:${port + 1}`, status: 421},
    {host: `[::1]:${port}`, status: 421},
    {host: `127.0.0.1:${port}.attacker.example`, status: 421},
    {host: '', status: 421},
    // HTTP/1.1 requires the header: node's server answers 400 itself.
    {host: null, status: 400},
  ];
  for (const c of cases) {
    for (const method of ['GET', 'HEAD']) {
      const answer = await request(method, 'index.html', c.host);
      assert.equal(answer.status, c.status, `Host ${JSON.stringify(c.host)} (${method})`);
      if (c.status !== 200)
        assert.ok(!answer.body.includes('<p>'), `Host ${JSON.stringify(c.host)} (${method}): no file`);
    }
  }
  await stillServing();
});

test('a request line in absolute form or a second Host header naming another site gets 4xx', async () => {
  const own = `127.0.0.1:${port}`;
  const cases = [
    {lines: [`GET http://evil.example/index.html HTTP/1.1`, `Host: ${own}`], status: 421},
    {lines: [`GET http://evil.example:${port}/index.html HTTP/1.1`, `Host: ${own}`], status: 421},
    // The authority after the '@' is the host; before it, a user name.
    {lines: [`GET http://${own}@evil.example/index.html HTTP/1.1`, `Host: ${own}`], status: 421},
    {lines: [`GET https://${own}/index.html HTTP/1.1`, `Host: ${own}`], status: 421},
    {lines: [`GET http://${own}/index.html HTTP/1.1`, 'Host: evil.example'], status: 421},
    // The absolute form naming this server is a request for it.
    {lines: [`GET http://${own}/index.html HTTP/1.1`, `Host: ${own}`], status: 200},
    {lines: [`GET http://localhost:${port}/index.html HTTP/1.1`, `Host: ${own}`], status: 200},
    {lines: ['GET /index.html HTTP/1.1', `Host: ${own}`, 'Host: evil.example'], status: 400},
    {lines: ['GET /index.html HTTP/1.1', 'Host: evil.example', `Host: ${own}`], status: 400},
    {lines: ['GET /index.html HTTP/1.1', `Host: ${own}`, `host: ${own}`], status: 400},
    {lines: ['HEAD /index.html HTTP/1.1', `Host: ${own}`, 'Host: evil.example'], status: 400},
  ];
  for (const c of cases) {
    const answer = await rawRequest(c.lines);
    assert.equal(answer.status, c.status, c.lines.join(' | '));
    assert.equal(answer.body.includes('<p>index.html</p>'), c.status === 200 && c.lines[0].startsWith('GET'),
                 `${c.lines.join(' | ')}: the file`);
  }
  await stillServing();
});

test('a symbolic link out of the folder is not followed; one inside it is', async () => {
  const cases = [
    {name: 'secret.txt', status: 404},
    {name: 'private/key.txt', status: 404},
    {name: 'private/', status: 404},
    {name: '..%2Fsecret.txt', status: 404},
    {name: 'sibling/key.txt', status: 404},
    {name: 'sibling/', status: 404},
    {name: 'start.html', status: 200, body: '<p>index.html</p>\n'},
  ];
  for (const c of cases) {
    const answer = await request('GET', c.name);
    assert.equal(answer.status, c.status, c.name);
    assert.ok(!answer.body.includes('not to be served'), `${c.name}: the file outside`);
    if (c.body)
      assert.equal(answer.body, c.body, c.name);
  }
  await stillServing();
});

test('parallel downloads of a large file keep the server\'s resident size near its idle size', async () => {
  await stillServing();
  const idle = serverMemory().resident;
  const sizes = await Promise.all(Array.from({length: Downloads}, () => new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port, path: '/large.bin'}, (response) => {
      let size = 0;
      response.on('data', (chunk) => { size += chunk.length; });
      response.on('end', () => resolve(size));
      response.on('error', reject);
    }).on('error', reject);
  })));
  assert.deepEqual(sizes, Array(Downloads).fill(LargeSize), 'each download whole');
  // Read whole, the file would cost 50 MB a download, 1000 MB in all.
  const growth = serverMemory().peak - idle;
  assert.ok(growth < 100 * 1024, `the server grew by ${Math.round(growth / 1024)} MB above its idle ${Math.round(idle / 1024)} MB`);
  await stillServing();
});

test('a second server on the port taken says so in one line and ends', async () => {
  const second = childProcess.spawnSync(process.execPath, [ServeWeb, folder, String(port)], {encoding: 'utf8', timeout: 10000});
  assert.equal(second.status, 1);
  assert.equal(second.stderr, `serve_web.js: port ${port} on 127.0.0.1 is taken by another program; choose another port (0 picks a free one)\n`);
  await stillServing();
});
