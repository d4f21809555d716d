// nginx for the browser tests: writes a configuration from one of the site
// files the project ships (deploy/*.conf) with the ports and paths of the
// test, starts Debian's nginx on it as the current user (in the foreground,
// its own prefix folder, errors to its stderr) and stops it (bounded).
import { spawn } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, stopProcess } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
export const nginxBin = process.env.ZQ_NGINX || '/usr/sbin/nginx';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function replaceOnce(text, from, to, what) {
  const n = text.split(from).length - 1;
  if (n < 1) throw new Error(`the shipped site file has no ${what} (${from})`);
  return text.split(from).join(to);
}

// The site file deploy/<name> with the test's listening port, application
// ports and web root, inside the main context nginx needs to run alone.
export async function nginxConfig({ site, port, backends, webRoot, prefix }) {
  let text = await readFile(path.join(repo, 'deploy', site), 'utf8');
  const servers = /^\s*server 127\.0\.0\.1:8081([^\n]*)\n\s*server 127\.0\.0\.1:8082[^\n]*\n/m;
  const m = text.match(servers);
  if (!m) throw new Error('the shipped site file has no upstream servers 8081 and 8082');
  text = text.replace(servers, backends.map((p) => `    server 127.0.0.1:${p}${m[1]}\n`).join(''));
  text = replaceOnce(text, 'listen 80;', `listen 127.0.0.1:${port};`, 'listen line');
  text = replaceOnce(text, '/usr/local/share/zqjq/webroot', webRoot.replace(/\/$/, ''), 'web root');
  // Workers run as the current user; as root nginx would switch to nobody.
  const user = process.getuid && process.getuid() === 0 ? 'user root;\n' : '';
  return `${user}worker_processes 1;
events { worker_connections 512; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path ${prefix}/body;
    proxy_temp_path ${prefix}/proxy;
    fastcgi_temp_path ${prefix}/fastcgi;
    uwsgi_temp_path ${prefix}/uwsgi;
    scgi_temp_path ${prefix}/scgi;
${text}
}
`;
}

function listening(port) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    s.once('connect', () => { s.destroy(); resolve(true); });
    s.once('error', () => resolve(false));
  });
}

// Starts nginx with the site file in front of the backends' ports. Returns
// { url, port, output(), stop() }.
export async function startNginx({ site, backends, webRoot, prefix }) {
  await mkdir(prefix, { recursive: true });
  const port = await freePort();
  const conf = path.join(prefix, 'nginx.conf');
  await writeFile(conf, await nginxConfig({ site, port, backends, webRoot, prefix }));
  const proc = spawn(nginxBin, ['-p', prefix, '-c', conf, '-g',
    `daemon off; pid ${prefix}/nginx.pid; error_log stderr;`], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  proc.stderr.on('data', (d) => { out += d; });
  let exited = null;
  proc.on('exit', (code, signal) => { exited = { code, signal }; });
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && !exited) {
    if (await listening(port)) {
      return { url: `http://127.0.0.1:${port}`, port, output: () => out, stop: () => stopProcess(proc) };
    }
    await sleep(100);
  }
  await stopProcess(proc);
  throw new Error(`nginx did not start on ${port}: ${JSON.stringify(exited)}\n${out}`);
}

// The application process (of the ports given) that knows the session of a
// ZQSESSION cookie: a callback without a token is refused 403 by the process
// that has the session and answered 410 (expired) by any other.
export async function processOfSession(cookie, ports) {
  const found = [];
  for (const port of ports) {
    const res = await fetch(`http://127.0.0.1:${port}/$/callback?callback=x`, {
      method: 'POST', headers: { cookie: `ZQSESSION=${cookie}` }, body: '',
    });
    await res.arrayBuffer();
    if (res.status !== 410) found.push(port);
  }
  return found;
}
