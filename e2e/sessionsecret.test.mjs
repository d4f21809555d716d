// The session cookie's value is the session's secret: it is HttpOnly, and no
// page, script, callback reply or URL of the showcase carries it. Every page
// the demo lists is opened; the HTML, every script and every reply the
// browser fetched for it, every URL it requested and the document as it
// stands after its picture, signature and upload actions are searched for
// the value the browser holds in its cookie.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startAll, watchErrors } from './lib/harness.mjs';

let env;
let pages;
before(async () => {
  env = await startAll();
  const res = await fetch(env.demo.url + '/demo/pages.json');
  pages = (await res.json()).pages;
});
after(async () => { await env?.stop(); });

// What a page fetched: each URL and each text body.
function record(page) {
  const seen = { urls: [], bodies: [] };
  page.on('request', (req) => {
    seen.urls.push(req.url());
    const post = req.postData();
    if (post) seen.bodies.push({ what: `request body of ${req.url()}`, text: post });
  });
  page.on('response', async (res) => {
    const type = res.headers()['content-type'] || '';
    if (!/html|javascript|json|xml|text|css/.test(type)) return;
    try {
      seen.bodies.push({ what: `${type} ${res.url()}`, text: await res.text() });
    } catch { /* a reply the page dropped */ }
  });
  return seen;
}

async function sessionCookie() {
  const cookies = await env.context.cookies(env.demo.url);
  return cookies.find((c) => c.name === 'ZQSESSION');
}

// Actions that make the server write per-session URLs and save scripts.
const actions = {
  picture: ['#BTNIMAGECHANGE', '#BTNIMAGESAVE'],
  signature: ['#BTNSIGNSAVE'],
  upload: ['#BTNUPREFRESH'],
};

test('no page, script, reply or URL of the showcase carries the session cookie\'s value', async () => {
  assert.ok(pages.length > 5, 'the demo lists its pages');
  const labels = new Set();
  for (const { name } of pages) {
    const page = await env.context.newPage();
    const errors = watchErrors(page);
    const seen = record(page);
    await page.goto(`${env.demo.url}/demo/${encodeURIComponent(name)}`, { waitUntil: 'load' });
    for (const selector of actions[name] || []) {
      const done = page.waitForResponse((r) => r.url().includes('/$/callback'));
      await page.click(selector);
      await done;
    }
    await page.waitForTimeout(300);  // replies of scripts the actions ran
    const cookie = await sessionCookie();
    assert.ok(cookie, `${name}: the browser holds the session cookie`);
    assert.equal(cookie.httpOnly, true);
    assert.ok(cookie.value.length >= 32);
    const secret = cookie.value;
    const html = await page.content();
    assert.equal(html.includes(secret), false, `${name}: the document carries the session's secret`);
    for (const url of seen.urls)
      assert.equal(url.includes(secret), false, `${name}: requested ${url}`);
    assert.ok(seen.bodies.length > 0, `${name}: replies were read`);
    for (const { what, text } of seen.bodies)
      assert.equal(text.includes(secret), false, `${name}: ${what} carries the session's secret`);
    assert.equal(await page.evaluate(() => document.cookie.includes('ZQSESSION')), false);
    // the per-session image URLs carry a label instead
    for (const url of seen.urls) {
      const m = /\/userimgcache\/([^/]+)\//.exec(url);
      if (m) labels.add(m[1]);
    }
    await page.close();
    assert.deepEqual(errors.filter((e) => !/status of 500/.test(e)), [], `${name}: errors`);
  }
  assert.equal(labels.size, 1, 'one session, one label in its image URLs');
  const [label] = labels;
  assert.notEqual(label, (await sessionCookie()).value);
});

test('the label in a per-session URL reaches no one without the session\'s cookie', async () => {
  const page = await env.context.newPage();
  const seen = record(page);
  await page.goto(`${env.demo.url}/demo/picture`, { waitUntil: 'load' });
  const done = page.waitForResponse((r) => r.url().includes('/$/callback'));
  await page.click('#BTNIMAGECHANGE');
  await done;
  await page.waitForFunction(() => (document.getElementById('IMGCHANGED').getAttribute('src') || '').includes('/userimgcache/'));
  const src = await page.getAttribute('#IMGCHANGED', 'src');
  const own = await page.evaluate(async (u) => {
    const r = await fetch(u);
    return [r.status, r.headers.get('content-type')];
  }, src);
  assert.deepEqual(own, [200, 'image/png'], 'the session itself gets its image');
  const stranger = await fetch(env.demo.url + src);  // no cookie: only the URL
  const type = stranger.headers.get('content-type') || '';
  const bytes = Buffer.from(await stranger.arrayBuffer());
  assert.equal(/^image\//.test(type), false, `a stranger got ${stranger.status} ${type}`);
  assert.equal(bytes.subarray(1, 4).toString('latin1') === 'PNG', false, 'a stranger got the PNG');
  assert.ok(seen.urls.some((u) => u.includes('/userimgcache/')));
  await page.close();
});
