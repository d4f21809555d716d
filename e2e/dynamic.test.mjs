// Parts of a page made by the server during a callback, in chromium: a panel
// added by a handler holds a chart that draws and whose point click reaches
// the server, a context menu that opens and answers, and an upload button
// whose file arrives; twenty add/replace/remove cycles leave no extra DOM
// nodes, plug-in instances or event handlers; replaced edit boxes post their
// new values once; the lazy page loads each chart file once, only when the
// first chart comes; the console stays clean.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDemoPage, saveScreenshot, startAll } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

async function labelStartsWith(page, id, prefix) {
  await page.waitForFunction(([i, p]) => document.getElementById(i)?.textContent.startsWith(p), [id, prefix],
    { timeout: 15000 });
  return page.evaluate((i) => document.getElementById(i).textContent, id);
}

function seriesPixels(page, id) {
  return page.$$eval(`#${id} canvas.jqplot-series-canvas`, (canvases) => canvases.reduce((sum, c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] !== 0) n++;
    return sum + n;
  }, 0));
}

// Adds the panel; the session counts the panels it has made (one session for
// every test of the file).
async function addPanel(page) {
  await page.click('#BTNDYNADD');
  await page.waitForFunction(() => /^panel \d+ added$/.test(document.getElementById('LBLDYNSTATUS').textContent),
    null, { timeout: 15000 });
  await page.waitForFunction(() => typeof DYNLINEJQObj !== 'undefined' && DYNLINEJQObj &&
    document.querySelector('#DYNLINE canvas.jqplot-series-canvas'), null, { timeout: 15000 });
}

// What the page holds: element count, plug-in instances and jQuery handlers.
function census(page) {
  return page.evaluate(() => {
    const handlers = (el) => Object.values(jQuery._data(el, 'events') || {}).reduce((n, a) => n + a.length, 0);
    let all = handlers(document) + handlers(window) + handlers(document.body);
    for (const el of document.querySelectorAll('*')) all += handlers(el);
    return {
      nodes: document.getElementsByTagName('*').length,
      plots: document.querySelectorAll('.jqplot-target').length,
      menus: document.querySelectorAll('ul.context-menu-list').length,
      uploaders: document.querySelectorAll('.qq-uploader').length,
      handlers: all,
      panels: document.querySelectorAll('#DYNPANEL').length,
    };
  });
}

test('an added panel: its chart draws and answers clicks, its menu opens, its upload arrives', async () => {
  const { page, errors, callbacks } = await openDemoPage(env, 'dynamic');
  assert.equal(await page.$('#DYNPANEL'), null);
  await addPanel(page);
  assert.ok(await seriesPixels(page, 'DYNLINE') > 100, 'the added chart is blank');

  // A point click reaches the server with its index and value.
  const [x, y] = await page.evaluate(() => {
    const p = DYNLINEJQObj;
    const off = $('#DYNLINE .jqplot-event-canvas').offset();
    return [off.left + p.axes.xaxis.series_u2p(2), off.top + p.axes.yaxis.series_u2p(5)];
  });
  await page.mouse.click(x, y);
  assert.equal(await labelStartsWith(page, 'LBLDYNCLICK', 'line point'), 'line point 1, value 5');

  // The context menu of the panel opens and its command reaches the server.
  await page.click('#DYNPANEL', { button: 'right', position: { x: 700, y: 200 } });
  const menu = page.locator('ul.context-menu-list.DYNMENU:visible');
  await menu.waitFor({ state: 'visible', timeout: 10000 });
  await saveScreenshot(page, 'dynamic');
  await page.locator('ul.context-menu-list.DYNMENU > li.context-menu-item', { hasText: 'Ping the server' }).click();
  assert.match(await labelStartsWith(page, 'LBLDYNMENU', 'menu '), /^menu DYNMENU_0 on panel \d+$/);

  // The upload button of the panel sends a file that arrives whole.
  const body = Buffer.from('dynamic upload ' + 'x'.repeat(1000));
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#DYNUPLOAD .ui-button')]);
  await chooser.setFiles({ name: 'dyn.txt', mimeType: 'text/plain', buffer: body });
  assert.equal(await labelStartsWith(page, 'LBLDYNSTATUS', 'received dyn.txt'), `received dyn.txt (${body.length} bytes)`);

  // The chart is replaced by one of another type.
  await page.click('#BTNDYNREPLACE');
  await labelStartsWith(page, 'LBLDYNSTATUS', 'bar chart');
  await page.waitForFunction(() => document.querySelector('#DYNBARS canvas.jqplot-series-canvas'), null, { timeout: 15000 });
  assert.equal(await page.$('#DYNLINE'), null);
  assert.ok(await seriesPixels(page, 'DYNBARS') > 100, 'the bar chart is blank');
  await page.click('#BTNDYNREMOVE');
  await labelStartsWith(page, 'LBLDYNSTATUS', 'no panel');
  await page.waitForFunction(() => !document.getElementById('DYNPANEL'));
  assert.ok(callbacks.length > 0 && callbacks.every((s) => s === 200), String(callbacks));
  await page.close();
  assert.deepEqual(errors, []);
});

test('twenty add, replace and remove cycles leave nothing behind', async () => {
  const { page, errors } = await openDemoPage(env, 'dynamic');
  // One cycle first: the plug-ins' files and their one-time page handlers come with it.
  const cycle = async () => {
    await addPanel(page);
    await page.click('#BTNDYNREPLACE');
    await labelStartsWith(page, 'LBLDYNSTATUS', 'bar chart');
    await page.waitForFunction(() => document.querySelector('#DYNBARS canvas.jqplot-series-canvas'), null,
      { timeout: 15000 });
    await page.click('#DYNPANEL', { button: 'right', position: { x: 700, y: 200 } });
    await page.locator('ul.context-menu-list.DYNMENU:visible').waitFor({ state: 'visible', timeout: 10000 });
    await page.keyboard.press('Escape');
    await page.locator('ul.context-menu-list.DYNMENU').waitFor({ state: 'hidden', timeout: 10000 });
    await page.click('#BTNDYNREMOVE');
    await labelStartsWith(page, 'LBLDYNSTATUS', 'no panel');
    await page.waitForFunction(() => !document.getElementById('DYNPANEL'));
  };
  await cycle();
  const first = await census(page);
  assert.equal(first.panels, 0);
  for (let i = 0; i < 20; i++) await cycle();
  const last = await census(page);
  assert.deepEqual(last, first, JSON.stringify(await page.evaluate(() =>
    [...document.querySelectorAll('*')].slice(-40).map((e) => e.tagName + '#' + e.id + '.' + e.className))));
  // No menu of a removed panel is left.
  assert.equal(await page.evaluate(() => document.querySelectorAll('ul.context-menu-list.DYNMENU').length), 0);
  // No client object of a freed control is left.
  const stale = await page.evaluate(() => ['DYNLINEJQObj', 'DYNBARSJQObj'].filter((n) => window[n]));
  assert.deepEqual(stale, []);
  await page.close();
  assert.deepEqual(errors, []);
});

test('replaced edit boxes post their new values once', async () => {
  const { page, errors } = await openDemoPage(env, 'dynamic');
  await page.fill('#DYNEDIT1', 'typed by hand');
  await page.click('#BTNDYNEDITS');
  await page.waitForFunction(() => document.getElementById('DYNEDIT1')?.value.startsWith('server'));
  const round = await page.evaluate(() => document.getElementById('DYNEDIT1').value);
  assert.match(round, /^server \d+\.1$/);
  const n = round.slice('server '.length, round.indexOf('.'));
  assert.equal(await page.evaluate(() => document.querySelectorAll('[name=DYNEDIT1]').length), 1);
  assert.equal(await page.evaluate(() => document.querySelectorAll('[name=DYNEDIT2]').length), 1);
  await page.click('#BTNDYNVALUES');
  assert.equal(await labelStartsWith(page, 'LBLDYNVALUES', 'received '), `received server ${n}.1 | server ${n}.2`);
  // What is typed into the new box reaches the server.
  await page.fill('#DYNEDIT2', 'then <typed>');
  await page.click('#BTNDYNVALUES');
  assert.equal(await labelStartsWith(page, 'LBLDYNVALUES', `received server ${n}.1 | then`),
    `received server ${n}.1 | then <typed>`);
  await page.close();
  assert.deepEqual(errors, []);
});

test('the lazy page loads each chart file once, when the first chart comes', async () => {
  const { page, errors } = await openDemoPage(env, 'lazy');
  const requested = [];
  page.on('request', (req) => { if (/jqplot/i.test(req.url())) requested.push(req.url()); });
  assert.equal(await page.evaluate(() => typeof jQuery.jqplot), 'undefined');
  await page.click('#BTNLAZYADD');
  await page.waitForFunction(() => window.ZQLazyCharts === 1, null, { timeout: 15000 });
  assert.ok(requested.length > 0, 'no chart file was loaded');
  assert.ok(await seriesPixels(page, 'LAZYCHART1') > 50, 'the lazy chart is blank');
  const afterFirst = requested.length;
  await page.click('#BTNLAZYADD');
  await page.waitForFunction(() => window.ZQLazyCharts === 2, null, { timeout: 15000 });
  assert.ok(await seriesPixels(page, 'LAZYCHART2') > 50, 'the second lazy chart is blank');
  assert.equal(requested.length, afterFirst, requested.join('\n'));
  assert.equal(new Set(requested).size, requested.length, requested.join('\n'));
  await page.close();
  assert.deepEqual(errors, []);
});

test('a file asked for twice while it loads is fetched once, and both wait for it', async () => {
  const { page, errors } = await openDemoPage(env, 'lazy');
  const url = '/jq/jquery.tabbable.js';
  assert.equal(await page.evaluate((u) => document.querySelectorAll(`script[src*="${u}"]`).length, url), 0);
  const requested = [];
  page.on('request', (req) => { if (req.url().includes(url)) requested.push(req.url()); });
  const seen = await page.evaluate((u) => new Promise((resolve) => {
    const out = [];
    const done = (who) => () => {
      out.push([who, typeof jQuery.tabNext]);
      if (out.length === 3) resolve(out);
    };
    LazyLoad.js([u], done('first'));
    const filtered = ZQFilterLoadedFiles([u], false);
    LazyLoad.js(filtered, done('second'));
    LazyLoad.js([u], done('third'));
  }), url);
  assert.deepEqual(seen.map(([, t]) => t), ['function', 'function', 'function']);
  assert.equal(requested.length, 1, requested.join('\n'));
  assert.deepEqual(await page.evaluate((u) => ZQFilterLoadedFiles([u], false), url), []);
  await page.close();
  assert.deepEqual(errors, []);
});
