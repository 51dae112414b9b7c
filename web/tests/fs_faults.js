// Preloaded into tools/serve_web.js by serve_web_test.js (node -r): makes
// file-system calls fail for chosen file names, as a file renamed or removed
// while it is served makes them fail, without depending on a race.
// FS_FAULTS holds entries CALL:NAME:CODE, comma-separated: CALL (open, fstat,
// read) reports the error CODE for any path ending in NAME. fstat and read
// take a descriptor: its path is the one open gave it.
'use strict';
const fs = require('fs');

const faults = (process.env.FS_FAULTS || '').split(',').filter(Boolean).map((entry) => {
  const [call, name, code] = entry.split(':');
  return {call, name, code};
});
const pathOfFd = new Map();

function faultFor(call, file) {
  const fault = faults.find((f) => f.call === call && String(file).endsWith(f.name));
  if (!fault)
    return null;
  const error = new Error(`${fault.code}: injected failure, ${call} '${file}'`);
  error.code = fault.code;
  return error;
}

// Replaces the callback form of fs[call], whose first argument is a path
// (for open) or a descriptor.
function inject(call) {
  const real = fs[call];
  fs[call] = function (target, ...rest) {
    const callback = rest[rest.length - 1];
    const file = call === 'open' ? target : pathOfFd.get(target);
    const error = faultFor(call, file);
    if (error) {
      process.nextTick(() => callback(error));
      return;
    }
    if (call !== 'open')
      return real.call(this, target, ...rest);
    rest[rest.length - 1] = (openError, fd) => {
      if (!openError)
        pathOfFd.set(fd, String(target));
      callback(openError, fd);
    };
    return real.call(this, target, ...rest);
  };
}

for (const call of ['open', 'fstat', 'read'])
  inject(call);
