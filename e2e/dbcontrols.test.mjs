// The navigator and the grid on the "Data" page in chromium: the buttons
// follow the dataset's state, the server refuses forged clicks the state does
// not allow, the grid pages and shows hostile text as text, and the orders
// chart follows the selected customer. Another process writes to the demo's
// database (python3's sqlite3, values bound), as a second application would.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { demoPagePath, launchBrowser, saveScreenshot, startAll, watchErrors } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

const GRID = '#GRIDCUSTOMERS';
const NAV = '#NAVCUSTOMERS';
const nav = (btn) => `${NAV} button[data-btn="${btn}"]`;
const BUTTONS = ['first', 'prior', 'next', 'last', 'insert', 'delete', 'edit', 'post', 'cancel', 'refresh'];

const database = () => path.join(os.tmpdir(), `zqjq-demo-${env.demo.proc.pid}.db`);
const python = (script, ...args) => execFileSync('python3', ['-c', script, ...args.map(String)], { encoding: 'utf8' });

// Orders per month of a customer, counted from the database by python.
function ordersPerMonth(id) {
  return JSON.parse(python(`
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
counts = [0] * 12
for (day,) in db.execute("SELECT ordered FROM orders WHERE customer_id = ?", (int(sys.argv[2]),)):
    counts[int(day.split("-")[1]) - 1] += 1
print(json.dumps(counts))`, database(), id));
}

// A page in a browser of its own: a new session, on the first customer.
async function open() {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  const errors = watchErrors(page);
  const callbacks = [];
  page.on('response', (res) => { if (res.url().includes('/$/callback')) callbacks.push(res.status()); });
  page.on('close', () => { browser.close(); });
  await page.goto(env.demo.url + demoPagePath('data'));
  await page.waitForSelector(`${GRID} tr[data-row="0"].zq-dbgrid-selected`);
  return { page, errors, callbacks };
}

// Which buttons are enabled, by name.
async function enabled(page) {
  return page.$$eval(`${NAV} button[data-btn]`, (bs) =>
    Object.fromEntries(bs.map((b) => [b.getAttribute('data-btn'), !b.disabled])));
}
const only = (...names) => Object.fromEntries(BUTTONS.map((b) => [b, names.includes(b)]));

// Runs a callback as a forged request would (not through a button) and waits for its answer.
async function forge(page, control, query) {
  const answered = page.waitForResponse((r) => r.url().includes('/$/callback'));
  await page.evaluate(([sel, q]) => {
    const cb = document.querySelector(sel).getAttribute(sel.includes('GRID') ? 'data-zq-dbgrid' : 'data-zq-dbnav');
    executeAjaxEvent(q, null, cb, true, null, true);
  }, [control, query]);
  assert.equal((await answered).status(), 200);
  await page.waitForFunction(() => !window.jQuery || jQuery.active === 0);
}

test('the navigator\'s buttons follow the dataset\'s state', async () => {
  const { page, errors, callbacks } = await open();
  const browseMiddle = only('first', 'prior', 'next', 'last', 'insert', 'delete', 'edit', 'refresh');
  assert.deepEqual(await enabled(page), only('next', 'last', 'insert', 'delete', 'edit', 'refresh'));
  await page.click(nav('next'));
  await page.waitForSelector(`${GRID} tr[data-row="1"].zq-dbgrid-selected`);
  assert.deepEqual(await enabled(page), browseMiddle);
  // Editing: only post and cancel.
  await page.click(nav('edit'));
  await page.waitForSelector(`${nav('post')}:not([disabled])`);
  assert.deepEqual(await enabled(page), only('post', 'cancel'));
  await page.click(nav('cancel'));
  await page.waitForSelector(`${nav('post')}[disabled]`);
  assert.deepEqual(await enabled(page), browseMiddle);
  await page.click(nav('last'));
  await page.waitForSelector(`${GRID} tr[data-row="299"].zq-dbgrid-selected`);
  assert.deepEqual(await enabled(page), only('first', 'prior', 'insert', 'delete', 'edit', 'refresh'));
  assert.equal(await page.textContent(`${GRID} .zq-dbgrid-pageinfo`), 'Page 30 of 30');
  assert.ok(callbacks.every((s) => s === 200), String(callbacks));
  assert.deepEqual(errors, []);
  await page.close();
});

test('the server refuses forged clicks the dataset\'s state does not allow', async () => {
  const { page, errors } = await open();
  // A disabled button made clickable in the page: the server still says no.
  await page.$eval(nav('prior'), (b) => { b.disabled = false; });
  await forge(page, NAV, '&btn=prior');
  await forge(page, NAV, '&btn=post');
  await forge(page, NAV, '&btn=cancel');
  await forge(page, NAV, '&btn=%3Cscript%3E');
  // Nothing moved and no edit started; a refresh draws the buttons as the
  // server has them (the page's own change to "prior" goes).
  assert.equal(await page.getAttribute(`${GRID} tr[data-row="0"]`, 'aria-selected'), 'true');
  assert.equal(await page.isDisabled(nav('post')), true);
  await page.click(nav('refresh'));
  await page.waitForSelector(`${nav('prior')}[disabled]`);
  assert.deepEqual(await enabled(page), only('next', 'last', 'insert', 'delete', 'edit', 'refresh'));
  // While editing, moving and deleting are refused: the row stays, still edited.
  await page.click(nav('edit'));
  await page.waitForSelector(`${nav('post')}:not([disabled])`);
  await forge(page, NAV, '&btn=delete');
  await forge(page, NAV, '&btn=next');
  await forge(page, NAV, '&btn=refresh');
  assert.deepEqual(await enabled(page), only('post', 'cancel'));
  assert.equal(await page.textContent(`${GRID} tr[data-row="0"] td:nth-child(1)`), '1');
  assert.equal(await page.getAttribute(`${GRID} tr[data-row="0"]`, 'aria-selected'), 'true');
  await page.click(nav('cancel'));
  await page.waitForSelector(`${nav('post')}[disabled]`);
  python(`
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
assert db.execute("SELECT COUNT(*) FROM customers WHERE id = 1").fetchone()[0] == 1`, database());
  // Rows and pages outside the grid: nothing moves, the page is clamped.
  await forge(page, GRID, '&row=300');
  await forge(page, GRID, '&row=-1');
  await forge(page, GRID, '&row=1e3');
  assert.equal(await page.getAttribute(`${GRID} tr[data-row="0"]`, 'aria-selected'), 'true');
  await forge(page, GRID, '&page=9999');
  await page.waitForSelector(`${GRID} tr[data-row="290"]`);
  assert.equal(await page.textContent(`${GRID} .zq-dbgrid-pageinfo`), 'Page 30 of 30');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the grid pages without moving the row and shows hostile text as text', async () => {
  const { page, errors } = await open();
  const pager = (p) => `${GRID} .zq-dbgrid-pager button[data-page="${p}"]`;
  assert.equal(await page.isDisabled(pager(-1)), true);
  await page.click(pager(1));
  await page.waitForSelector(`${GRID} tr[data-row="10"]`);
  assert.deepEqual(await page.$$eval(`${GRID} tbody tr`, (rs) => rs.map((r) => r.getAttribute('data-row'))),
    ['10', '11', '12', '13', '14', '15', '16', '17', '18', '19']);
  assert.equal(await page.textContent(`${GRID} .zq-dbgrid-pageinfo`), 'Page 2 of 30');
  // Paging moved the view only: the dataset is still on the first row.
  assert.equal(await page.isDisabled(nav('prior')), true);
  // Another application writes markup into a name; the grid shows it after a refresh.
  const hostile = '<img src=x id=pwned onerror="window.__pwned=1"></td></tr><script>window.__pwned=2</script> & "q" \'s\'';
  python(`
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
db.execute("UPDATE customers SET name = ? WHERE id = ?", (sys.argv[2], 12))
db.commit()`, database(), hostile);
  await page.click(nav('refresh'));
  await page.waitForFunction((h) => {
    const td = document.querySelector('#GRIDCUSTOMERS tr[data-row="11"] td:nth-child(2)');
    return td && td.textContent === h;
  }, hostile);
  assert.equal(await page.$('#pwned'), null);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.$$eval(`${GRID} tr[data-row="11"] td`, (tds) => tds.length), 5);
  // The pager steps one page at a time, to the last page and no further.
  for (let p = 2; p < 30; ++p) {
    await page.click(pager(p));
    await page.waitForSelector(`${GRID} tr[data-row="${p * 10}"]`);
  }
  await page.waitForSelector(`${GRID} tr[data-row="299"]`);
  assert.equal(await page.textContent(`${GRID} .zq-dbgrid-pageinfo`), 'Page 30 of 30');
  assert.equal(await page.isDisabled(pager(30)), true);
  assert.equal(await page.isDisabled(nav('prior')), true);  // still on the first row
  assert.deepEqual(errors, []);
  await page.close();
});

test('the orders chart follows the selected customer', async () => {
  const { page, errors, callbacks } = await open();
  await page.waitForFunction(() => window.CHARTORDERSJQObj && CHARTORDERSJQObj.series.length === 1);
  const shown = () => page.evaluate(() => CHARTORDERSJQObj.series[0].data.map((p) => p[1]));
  const follows = async (id) => {
    const want = ordersPerMonth(id);
    assert.ok(want.reduce((a, b) => a + b) > 0);  // every demo customer has orders
    await page.waitForFunction((w) => JSON.stringify(CHARTORDERSJQObj.series[0].data.map((p) => p[1])) === w,
      JSON.stringify(want), { timeout: 10000 });
    assert.deepEqual(await shown(), want);
  };
  await follows(1);
  // The month names are the categories.
  const ticks = await page.$$eval('#CHARTORDERS .jqplot-xaxis-tick', (ts) => ts.map((t) => t.textContent));
  assert.deepEqual(ticks, ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']);
  // A row chosen in the grid, then the navigator.
  await page.click(`${GRID} tr[data-row="3"]`);
  await page.waitForSelector(`${GRID} tr[data-row="3"].zq-dbgrid-selected`);
  await follows(4);
  await page.click(nav('next'));
  await page.waitForSelector(`${GRID} tr[data-row="4"].zq-dbgrid-selected`);
  await follows(5);
  await page.click(nav('last'));
  await page.waitForSelector(`${GRID} tr[data-row="299"].zq-dbgrid-selected`);
  await follows(300);
  // The bars are drawn: the series canvas has painted pixels.
  const painted = await page.$eval('#CHARTORDERS canvas.jqplot-series-canvas', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
    return n;
  });
  assert.ok(painted > 100, `painted pixels: ${painted}`);
  await saveScreenshot(page, 'dbcontrols');
  // At phone size the navigator still works.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.click(nav('first'));
  await page.waitForSelector(`${GRID} tr[data-row="0"].zq-dbgrid-selected`);
  await follows(1);
  assert.ok(callbacks.every((s) => s === 200), String(callbacks));
  assert.deepEqual(errors, []);
  await page.close();
});
