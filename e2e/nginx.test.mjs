// Several application processes behind nginx with the shipped site files:
// each browser stays on the process of its session, a process that ends
// sends only its own browsers through the "session expired" reload into a
// new session elsewhere, the processes share one folder, and an application
// under /app/ works through the proxy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, readFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDemo, webRoot } from './lib/harness.mjs';
import { processOfSession, startNginx } from './lib/nginx.mjs';

const EXPIRED = 'Your session has expired. The page will be reloaded.';
const PAGE = '/demo/host_controls';

let tmp;
let shared;
const running = [];  // what to stop at the end, last first
let browser;

async function stopAll() {
  while (running.length) {
    const p = running.pop();
    try { await p.stop(); } catch { /* stopped already */ }
  }
}

before(async () => {
  tmp = await mkdtemp(path.join(os.tmpdir(), 'zq-nginx-'));
  shared = path.join(tmp, 'shared');
  browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs, timeout: 30000 });
});

after(async () => {
  await stopAll();
  if (browser) await browser.close();
  await rm(tmp, { recursive: true, force: true });
});

async function app(extraArgs = []) {
  const d = await startDemo({ extraArgs: ['--shared-folder', shared, ...extraArgs] });
  running.push(d);
  return d;
}

// One browser user: its own cookies, the statuses of its callbacks, the
// dialogs it saw (accepted), its page errors.
async function user(url) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  context.setDefaultTimeout(15000);
  const page = await context.newPage();
  const u = { context, page, callbacks: [], dialogs: [], errors: [], loads: 0 };
  page.on('load', () => { u.loads++; });
  page.on('dialog', (d) => { u.dialogs.push(d.message()); d.accept().catch(() => {}); });
  page.on('pageerror', (e) => u.errors.push(e.message));
  page.on('response', (r) => { if (r.url().includes('/$/callback')) u.callbacks.push(r.status()); });
  const res = await page.goto(url);
  const set = (await res.allHeaders())['set-cookie'] || '';
  u.firstSession = (set.match(/ZQSESSION=([^;]+)/) || [])[1];
  await page.locator('#BTNAJAX').waitFor();
  await page.waitForTimeout(1500);  // what the page posts by itself has arrived
  return u;
}

async function sessionOf(u) {
  const c = (await u.context.cookies()).find((x) => x.name === 'ZQSESSION');
  return c && c.value;
}

// Clicks the ajax button n times, each time waiting for the count it shows.
async function clicks(u, from, n) {
  for (let i = from + 1; i <= from + n; i++) {
    await u.page.click('#BTNAJAX');
    await u.page.locator('#LBLCLICKS').filter({ hasText: `Clicked ${i} time` }).waitFor();
  }
}

test('two browsers stay on their processes; one process ends: only its browser reloads into a new session', async () => {
  const a = await app();
  const b = await app();
  const ports = [a.port, b.port];
  const proxy = await startNginx({ site: 'nginx.conf', backends: ports, webRoot, prefix: path.join(tmp, 'ngx1') });
  running.push(proxy);

  // New browsers until one session is on each process (each lands on either
  // with even odds; 12 tries miss with a chance of 1 in 2000).
  const on = new Map();
  for (let i = 0; i < 12 && on.size < 2; i++) {
    const u = await user(proxy.url + PAGE);
    const where = await processOfSession(await sessionOf(u), ports);
    assert.equal(where.length, 1, 'exactly one process knows the session');
    if (on.has(where[0])) await u.context.close();
    else on.set(where[0], u);
  }
  assert.equal(on.size, 2, 'the browsers landed on both processes');
  const first = on.get(a.port);
  const second = on.get(b.port);

  // The page's static files came from nginx (the application adds
  // Referrer-Policy to every reply of its own), with the year-long cache.
  const rt = await fetch(proxy.url + '/zq.runtime.min.js?v=1');
  assert.equal(rt.status, 200);
  assert.equal(rt.headers.get('referrer-policy'), null);
  assert.match(rt.headers.get('cache-control'), /immutable/);
  await rt.arrayBuffer();

  for (const u of [first, second]) {
    const id = await sessionOf(u);
    await clicks(u, 0, 50);
    assert.equal(await sessionOf(u), id, 'the same session all along');
    // ... the one its first page made: no reload on the way.
    assert.equal(id, u.firstSession);
    assert.equal(u.loads, 1);
    assert.deepEqual(u.dialogs, []);
    assert.deepEqual(u.callbacks, Array(50).fill(200));
  }
  assert.deepEqual(await processOfSession(await sessionOf(first), ports), [a.port]);
  assert.deepEqual(await processOfSession(await sessionOf(second), ports), [b.port]);

  // The first browser's process ends.
  const oldId = await sessionOf(first);
  await a.stop();
  running.splice(running.indexOf(a), 1);
  first.callbacks.length = 0;
  const reloaded = first.page.waitForEvent('load');
  await first.page.click('#BTNAJAX');
  await reloaded;
  assert.deepEqual(first.dialogs, [EXPIRED]);
  assert.deepEqual(first.callbacks, [410]);
  await first.page.locator('#LBLCLICKS').filter({ hasText: 'Not clicked yet' }).waitFor();
  const newId = await sessionOf(first);
  assert.ok(newId && newId !== oldId, 'a new session');
  assert.deepEqual(await processOfSession(newId, [b.port]), [b.port]);
  first.callbacks.length = 0;
  await clicks(first, 0, 5);
  assert.deepEqual(first.callbacks, Array(5).fill(200));

  // The other browser noticed nothing.
  second.callbacks.length = 0;
  await clicks(second, 50, 20);
  assert.deepEqual(second.callbacks, Array(20).fill(200));
  assert.deepEqual(second.dialogs, []);
  assert.deepEqual([...first.errors, ...second.errors], []);
  await stopAll();
});

test('the application under /app/ through the proxy: page, callbacks and files', async () => {
  const a = await app(['--url-base', '/app']);
  const b = await app(['--url-base', '/app']);
  const proxy = await startNginx({ site: 'nginx-app-path.conf', backends: [a.port, b.port], webRoot, prefix: path.join(tmp, 'ngx2') });
  running.push(proxy);
  const u = await user(proxy.url + '/app' + PAGE);
  const scripts = await u.page.$$eval('script[src]', (s) => s.map((x) => x.getAttribute('src')));
  assert.ok(scripts.length > 0 && scripts.every((s) => s.startsWith('/app/')), scripts.join(' '));
  // Files under /app/ are the web root's, served by nginx; outside it nothing.
  const rt = await fetch(proxy.url + scripts.find((s) => s.includes('zq.runtime')));
  assert.equal(rt.status, 200);
  assert.equal(rt.headers.get('referrer-policy'), null);
  assert.equal(await rt.text(), await readFile(path.join(webRoot, 'zq.runtime.min.js'), 'utf8'));
  assert.equal((await fetch(proxy.url + '/zq.runtime.min.js')).status, 404);
  assert.equal((await fetch(proxy.url + '/app/package.json')).status, 404);
  await clicks(u, 0, 3);
  assert.deepEqual(u.callbacks, [200, 200, 200]);
  assert.deepEqual(u.errors, []);
  await stopAll();
});
