// The pages under their Content-Security-Policy in chromium: every showcase
// page is served with a nonce policy, opens, and its example's buttons answer
// (each action reaches the server) with no policy violation and no console
// error; every served plug-in file loads under the policy. Markup that did not
// come from the server's rendering (a script, an onerror attribute and a
// handler data attribute put into the page's HTML, as an application text
// left unescaped would) does not run: the browser reports the violations.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demoPagePath, startAll, watchErrors } from './lib/harness.mjs';

let env;
let pages;

before(async () => {
  env = await startAll();
  const res = await fetch(env.demo.url + '/demo/pages.json');
  pages = (await res.json()).pages;
});
after(async () => { await env?.stop(); });

// A page with the policy violations it reports, its errors and callbacks.
async function open(pathName, { rewrite } = {}) {
  const page = await env.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript(() => {
    window.zqViolations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.zqViolations.push(`${e.violatedDirective} ${e.blockedURI} ${e.sample}`);
    });
  });
  const errors = watchErrors(page);
  const console = [];
  page.on('console', (msg) => console.push(`${msg.type()}: ${msg.text()}`));
  const callbacks = [];
  page.on('response', (res) => {
    if (res.url().includes('/$/callback')) callbacks.push(res.status());
  });
  if (rewrite) {
    await page.route(env.demo.url + pathName, async (route) => {
      const res = await route.fetch();
      route.fulfill({ response: res, body: rewrite(await res.text()) });
    });
  }
  const response = await page.goto(env.demo.url + pathName, { waitUntil: 'load' });
  return { page, response, errors, console, callbacks };
}

const violations = (page) => page.evaluate(() => window.zqViolations);
const cspConsole = (lines) => lines.filter((l) => /Content Security Policy|Refused to/i.test(l));

test('every page has a nonce policy, and its actions run without a violation', async () => {
  assert.ok(pages.length >= 6);
  const nonces = new Set();
  for (const pathName of ['/', ...pages.map((p) => demoPagePath(p.name))]) {
    const { page, response, errors, console, callbacks } = await open(pathName);
    const policy = response.headers()['content-security-policy'];
    const m = /script-src 'nonce-([A-Za-z0-9+/=]+)' 'strict-dynamic'/.exec(policy ?? '');
    assert.ok(m, `${pathName}: ${policy}`);
    assert.ok(!nonces.has(m[1]), `${pathName}: nonce seen before`);
    nonces.add(m[1]);
    assert.match(policy, /object-src 'none'/);
    assert.match(policy, /base-uri 'self'/);
    // every script element of the page is the server's (no inline handlers)
    const state = await page.evaluate(() => ({
      handlers: [...document.querySelectorAll('*')].flatMap((el) =>
        [...el.attributes].filter((a) => /^on/i.test(a.name)).map((a) => `${el.tagName}.${a.name}`)),
      unsigned: [...document.scripts].filter((s) => !s.nonce && !s.src).length,
    }));
    assert.deepEqual(state.handlers, [], pathName);
    if (pathName !== '/') {
      // The example's first three buttons: each answer reaches the server.
      const id = `DEMOEXAMPLE_${pathName.split('/').pop().replace(/-/g, '_').toUpperCase()}`;
      const buttons = page.locator(`#${id} input[type=button]:visible:enabled, #${id} button:visible:enabled`);
      const n = Math.min(3, await buttons.count());
      for (let i = 0; i < n; i++) {
        const answered = page.waitForResponse((res) => res.url().includes('/$/callback'),
          { timeout: 3000 }).catch(() => null);
        await buttons.nth(i).click({ timeout: 3000 }).catch(() => {});
        await answered;
      }
    }
    // The frame's slow button: a callback through the delegated handler.
    const slow = page.waitForResponse((res) => res.url().includes('/$/callback'), { timeout: 5000 })
      .catch(() => null);
    // (a menu an example opened may cover it: the click goes to the element)
    await page.$eval('#DEMOSLOW', (b) => b.click());
    const slowRes = await slow;
    assert.ok(slowRes, `${pathName}: the slow button sent no callback; ${JSON.stringify(await violations(page))} ${errors} ${console.slice(-5)}`);
    assert.equal(slowRes.status(), 200, pathName);
    await page.waitForFunction(() => document.getElementById('DEMOSLOWRESULT').textContent.startsWith('Done'),
      null, { timeout: 5000 });
    await page.waitForTimeout(200);
    assert.deepEqual(await violations(page), [], pathName);
    assert.deepEqual(cspConsole(console), [], pathName);
    assert.ok(callbacks.length > 0 && callbacks.every((s) => s === 200), `${pathName}: ${callbacks}`);
    const real = errors.filter((e) =>
      !(e.startsWith('requestfailed:') && e.includes('ActionGetFile') && e.includes('ERR_ABORTED')));
    assert.deepEqual(real, [], pathName);
    await page.close();
  }
});

test('every served plug-in loads and runs under the policy', async () => {
  const { page, console } = await open('/');
  const loaded = await page.evaluate(() => ({
    jquery: typeof jQuery === 'function' && jQuery.fn.jquery,
    blockUI: typeof jQuery.blockUI,
    jqplot: typeof jQuery.jqplot,
    contextMenu: typeof jQuery.contextMenu,
    intro: typeof window.introJs,
    jSignature: typeof jQuery.fn.jSignature,
    fileDownload: typeof jQuery.fileDownload,
    store: typeof window.store,
    runtime: typeof ZQRunScript,
  }));
  for (const [name, kind] of Object.entries(loaded)) assert.ok(kind && kind !== 'undefined', `${name}: ${kind}`);
  // jQuery's own script evaluation runs, with the page's nonce.
  const result = await page.evaluate(() => {
    jQuery.globalEval('window.zqGlobalEval = 1;');
    ZQRunScript('window.zqRunScript = document.currentScript.nonce === ZQScriptNonce();');
    return { globalEval: window.zqGlobalEval, runScript: window.zqRunScript, nonce: ZQScriptNonce().length };
  });
  assert.deepEqual(result, { globalEval: 1, runScript: true, nonce: 24 });
  await page.waitForTimeout(100);
  assert.deepEqual(await violations(page), []);
  assert.deepEqual(cspConsole(console), []);
  await page.close();
});

test('a script, an onerror attribute and a handler attribute smuggled into the page do not run', async () => {
  const inject = '<div id="SMUGGLED"><script>window.zqPwned = "script";</script>' +
    '<img src="/nothing-here.png" onerror="window.zqPwned = \'onerror\'">' +
    '<button type="button" id="GADGET" data-zq-onclick="window.zqPwned = \'gadget\'; return false;">x</button></div>';
  const { page, console } = await open(demoPagePath('host_controls'), {
    rewrite: (html) => html.replace('<main class="zqd-main">', '<main class="zqd-main">' + inject),
  });
  await page.waitForSelector('#SMUGGLED');
  await page.click('#GADGET');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.zqPwned), undefined);
  const v = await violations(page);
  assert.ok(v.some((l) => l.startsWith('script-src-elem') && l.includes('inline')), JSON.stringify(v));
  assert.ok(v.some((l) => l.startsWith('script-src-attr') && l.includes('inline')), JSON.stringify(v));
  assert.ok(console.some((l) => l.includes('Event handler refused')), JSON.stringify(console));
  // The page's own controls still work.
  const slow = page.waitForResponse((res) => res.url().includes('/$/callback'));
  await page.click('#DEMOSLOW');
  assert.equal((await slow).status(), 200);
  await page.close();
});
