// The "Data" page in chromium: a grid of customers a page at a time, the
// selected customer's detail, the navigator and an action, over the demo's
// SQLite database. What the database holds after a post is read back by the
// server on a connection of its own and shown in the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, saveScreenshot, startAll, watchErrors, demoPagePath } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

const GRID = '#GRIDCUSTOMERS';
const nav = (btn) => `#NAVCUSTOMERS button[data-btn="${btn}"]`;
const MENU = 'ul.context-menu-list.MENUCUSTOMER';

// A page in a browser of its own (a new session, on the first customer).
async function openSession() {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  const errors = watchErrors(page);
  const callbacks = [];
  page.on('response', (res) => {
    if (res.url().includes('/$/callback')) callbacks.push(res.status());
  });
  await page.goto(env.demo.url + demoPagePath('data'));
  await page.waitForSelector(`${GRID} tr[data-row="0"]`);
  return { page, errors, callbacks, close: () => browser.close() };
}

const cell = (page, row, col) => page.textContent(`${GRID} tr[data-row="${row}"] td:nth-child(${col})`);
const value = (page, field) => page.inputValue(`#EDITCUST_${field.toUpperCase()}`);

async function selectRow(page, row) {
  await page.click(`${GRID} tr[data-row="${row}"]`);
  await page.waitForSelector(`${GRID} tr[data-row="${row}"].zq-dbgrid-selected`);
}

async function press(page, btn) {
  await page.waitForSelector(`${nav(btn)}:not([disabled])`);
  await page.click(nav(btn));
}

async function stored(page, text) {
  await page.waitForFunction((t) => document.getElementById('LBLCUSTSTORED').textContent.includes(t), text,
    { timeout: 10000 });
  return page.textContent('#LBLCUSTSTORED');
}

test('selecting a row fills the detail; paging shows the next customers', async () => {
  const { page, errors, callbacks, close } = await openSession();
  assert.equal(await page.textContent(`${GRID} .zq-dbgrid-pageinfo`), 'Page 1 of 30');
  await selectRow(page, 3);
  assert.equal(await value(page, 'name'), await cell(page, 3, 2));
  assert.equal(await value(page, 'country'), await cell(page, 3, 3));
  assert.match(await page.textContent('#LBLCUSTORDERS'), /^Orders: [1-6], total \d+/);
  // Browsing leaves the detail closed for typing.
  assert.equal(await page.isDisabled('#EDITCUST_NAME'), true);
  await page.click(`${GRID} .zq-dbgrid-pager button[data-page="1"]`);
  await page.waitForSelector(`${GRID} tr[data-row="10"]`);
  assert.equal(await page.textContent(`${GRID} .zq-dbgrid-pageinfo`), 'Page 2 of 30');
  await selectRow(page, 14);
  assert.equal(await cell(page, 14, 1), '15');
  assert.equal(await value(page, 'name'), await cell(page, 14, 2));
  // The navigator moves the grid's page with the row.
  await press(page, 'last');
  await page.waitForSelector(`${GRID} tr[data-row="299"].zq-dbgrid-selected`);
  assert.equal(await page.isDisabled(nav('next')), true);
  assert.equal(await page.isDisabled(nav('first')), false);
  await saveScreenshot(page, 'data');
  assert.ok(callbacks.every((s) => s === 200), String(callbacks));
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});

test('edit and post change the database; cancel restores the values', async () => {
  const { page, errors, callbacks, close } = await openSession();
  await selectRow(page, 5);
  const before = await value(page, 'name');
  await press(page, 'edit');
  await page.waitForSelector('#EDITCUST_NAME:not([disabled])');
  assert.equal(await page.isDisabled(nav('next')), true);
  const hostile = 'Zoë <b>bold</b> & "quoted" \'x\'; DROP TABLE customers;--';
  await page.fill('#EDITCUST_NAME', hostile);
  await page.fill('#EDITCUST_CITY', 'Graz');
  await press(page, 'post');
  const db = await stored(page, 'Zoë');
  assert.equal(db, `Stored: ${hostile} | ${await value(page, 'country')} | Graz | ${await value(page, 'balance')}`);
  await page.waitForSelector('#EDITCUST_NAME[disabled]');
  assert.equal(await cell(page, 5, 2), hostile);
  assert.equal(await page.locator(`${GRID} b`).count(), 0);
  assert.notEqual(before, hostile);

  await press(page, 'edit');
  await page.waitForSelector('#EDITCUST_NAME:not([disabled])');
  await page.fill('#EDITCUST_NAME', 'Never stored');
  await press(page, 'cancel');
  await page.waitForSelector('#EDITCUST_NAME[disabled]');
  assert.equal(await value(page, 'name'), hostile);
  assert.equal(await cell(page, 5, 2), hostile);
  assert.ok(callbacks.every((s) => s === 200), String(callbacks));
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});

test('insert adds a customer and delete removes it; a refused value keeps the edit and says why', async () => {
  const { page, errors, close } = await openSession();
  await press(page, 'insert');
  await page.waitForSelector('#EDITCUST_NAME:not([disabled])');
  assert.equal(await value(page, 'name'), '');
  await page.fill('#EDITCUST_NAME', 'Nora Inserted');
  await page.fill('#EDITCUST_COUNTRY', 'Austria');
  await page.fill('#EDITCUST_BALANCE', '-3');  // the table's check refuses it
  await press(page, 'post');
  await page.waitForSelector('#NAVCUSTOMERS .zq-dbcontrol-error');
  assert.equal(await page.isDisabled('#EDITCUST_NAME'), false);
  assert.equal(await value(page, 'name'), 'Nora Inserted');
  await page.fill('#EDITCUST_BALANCE', '12.5');
  await press(page, 'post');
  assert.match(await stored(page, 'Nora Inserted'), /^Stored: Nora Inserted \| Austria \| \(null\) \| 12\.5$/);
  assert.equal(await page.locator('#NAVCUSTOMERS .zq-dbcontrol-error').count(), 0);
  const pages = await page.textContent(`${GRID} .zq-dbgrid-pageinfo`);
  assert.match(pages, / of 31$/);
  assert.equal(await value(page, 'name'), 'Nora Inserted');

  await press(page, 'delete');
  await page.waitForFunction(() => / of 30$/.test(document.querySelector('#GRIDCUSTOMERS .zq-dbgrid-pageinfo').textContent));
  assert.notEqual(await value(page, 'name'), 'Nora Inserted');
  assert.equal(await page.locator(`${GRID} td`, { hasText: 'Nora Inserted' }).count(), 0);
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});

test('two sessions edit one row: the second post is told the row changed', async () => {
  const a = await openSession();
  const b = await openSession();
  try {
    for (const s of [a, b]) {
      await selectRow(s.page, 7);
      await press(s.page, 'edit');
      await s.page.waitForSelector('#EDITCUST_CITY:not([disabled])');
    }
    await a.page.fill('#EDITCUST_CITY', 'First city');
    await press(a.page, 'post');
    await stored(a.page, 'First city');
    await b.page.fill('#EDITCUST_CITY', 'Second city');
    await press(b.page, 'post');
    await b.page.waitForSelector('#NAVCUSTOMERS .zq-dbcontrol-error');
    assert.match(await b.page.textContent('#NAVCUSTOMERS .zq-dbcontrol-error'), /changed|deleted/i);
    // B keeps its edit; the database keeps A's value.
    assert.equal(await b.page.isDisabled('#EDITCUST_CITY'), false);
    assert.equal(await value(b.page, 'city'), 'Second city');
    await press(b.page, 'cancel');
    await press(b.page, 'refresh');
    await b.page.waitForFunction(() =>
      document.querySelector('#GRIDCUSTOMERS tr[data-row="7"] td:nth-child(4)').textContent === 'First city');
    for (const s of [a, b]) assert.deepEqual(s.errors, []);
  } finally {
    await a.close();
    await b.close();
  }
});

test('the action drives two buttons and a context-menu item', async () => {
  const { page, errors, close } = await openSession();
  await selectRow(page, 2);
  const before = await page.textContent('#LBLCUSTVIP');
  const caption = await page.getAttribute('#BTNVIP1', 'value');
  assert.equal(await page.getAttribute('#BTNVIP2', 'value'), caption);
  assert.equal(caption, before === 'VIP customer' ? 'Remove the VIP mark' : 'Mark as VIP');
  await page.click('#BTNVIP2');
  await page.waitForFunction((b) => document.getElementById('LBLCUSTVIP').textContent !== b, before);
  const after1 = await page.getAttribute('#BTNVIP1', 'value');
  assert.notEqual(after1, caption);
  assert.equal(await page.getAttribute('#BTNVIP2', 'value'), after1);
  // While editing, the action is disabled everywhere.
  await press(page, 'edit');
  await page.waitForSelector('#BTNVIP1[disabled]');
  assert.equal(await page.isDisabled('#BTNVIP2'), true);
  await press(page, 'cancel');
  await page.waitForSelector('#BTNVIP1:not([disabled])');
  // The menu item carries the action's caption (as rendered with the page) and runs it.
  await page.reload();
  await page.waitForSelector(`${GRID} tr[data-row="2"].zq-dbgrid-selected`);
  await page.click('#PNLCUSTOMER', { button: 'right', position: { x: 300, y: 300 } });
  const item = page.locator(`${MENU} > li.context-menu-item`).first();
  await item.waitFor({ state: 'visible' });
  assert.equal(await item.textContent(), after1);
  await item.click();
  await page.waitForFunction((b) => document.getElementById('LBLCUSTVIP').textContent === b, before);
  assert.equal(await page.getAttribute('#BTNVIP1', 'value'), caption);
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});
