// The "Data" page in chromium: a grid of customers a page at a time, the
// selected customer's detail form of data-aware controls, the navigator and
// an action, over the demo's SQLite database. What the database holds after a post is read back by the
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
const input = (field) => `#EDITCUST_${field.toUpperCase()}_INPUT`;
const value = (page, field) => page.inputValue(input(field));
const editing = (field) => `#EDITCUST_${field.toUpperCase()}.zq-datalink-editing`;
const browsing = (field) => `#EDITCUST_${field.toUpperCase()}:not(.zq-datalink-editing)`;

// Types into a data-aware control and leaves it: the change goes to the
// server, which starts the edit when the dataset is browsing.
async function setField(page, field, text) {
  await page.fill(input(field), text);
  await page.dispatchEvent(input(field), 'change');
  await page.waitForSelector(editing(field));
}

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
  // Browsing leaves the detail open for typing, not yet editing.
  assert.equal(await page.isDisabled(input('name')), false);
  assert.equal(await page.locator('#PNLCUSTOMER .zq-datalink-editing').count(), 0);
  assert.match(await value(page, 'email'), /^[A-Z][a-zé]+\.4@example\.com$/);
  assert.match(await value(page, 'since'), /^20\d\d-\d\d-\d\d$/);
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

test('changing a field starts the edit, post changes the database; cancel restores the values', async () => {
  const { page, errors, callbacks, close } = await openSession();
  await selectRow(page, 5);
  const before = await value(page, 'name');
  const hostile = 'Zoë <b>bold</b> & "quoted" \'x\'; DROP TABLE customers;--';
  await setField(page, 'name', hostile);
  await page.waitForSelector(editing('city'));  // the whole form edits the row
  assert.equal(await page.isDisabled(nav('next')), true);
  await setField(page, 'city', 'Graz');
  await page.check(input('vip'));
  await setField(page, 'since', '2021-07-04');
  await press(page, 'post');
  const db = await stored(page, 'Zoë');
  assert.equal(db, `Stored: ${hostile} | ${await value(page, 'country')} | Graz | ${await value(page, 'balance')} | ` +
    `${await value(page, 'email')} | 2021-07-04 | 1`);
  await page.waitForSelector(browsing('name'));
  assert.equal(await page.textContent('#LBLCUSTVIP'), 'VIP customer');
  assert.equal(await cell(page, 5, 2), hostile);
  assert.equal(await page.locator(`${GRID} b`).count(), 0);
  assert.notEqual(before, hostile);

  await press(page, 'edit');
  await page.waitForSelector(editing('name'));
  await page.fill(input('name'), 'Never stored');
  await page.dispatchEvent(input('name'), 'change');
  await press(page, 'cancel');
  await page.waitForSelector(browsing('name'));
  await page.waitForFunction((v) => document.querySelector('#EDITCUST_NAME_INPUT').value === v, hostile);
  assert.equal(await cell(page, 5, 2), hostile);
  assert.ok(callbacks.every((s) => s === 200), String(callbacks));
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});

test('insert adds a customer and delete removes it; a refused value keeps the edit and says why', async () => {
  const { page, errors, close } = await openSession();
  await press(page, 'insert');
  await page.waitForSelector(editing('name'));
  assert.equal(await value(page, 'name'), '');
  await setField(page, 'name', 'Nora Inserted');
  await page.selectOption(input('country'), 'Austria');
  await page.waitForFunction(() => document.querySelector('#EDITCUST_COUNTRY_INPUT').value === 'Austria');
  await setField(page, 'balance', '-3');  // the balance control refuses it
  await press(page, 'post');
  // The post stops at the refused value instead of storing the default balance.
  await page.waitForSelector('#NAVCUSTOMERS .zq-dbcontrol-error');
  assert.match(await page.textContent('#NAVCUSTOMERS .zq-dbcontrol-error'), /^Balance: /);
  assert.equal(await page.locator(editing('name')).count(), 1);
  assert.equal(await value(page, 'name'), 'Nora Inserted');
  await setField(page, 'balance', '12.5');
  await press(page, 'post');
  assert.match(await stored(page, 'Nora Inserted'),
    /^Stored: Nora Inserted \| Austria \| \(null\) \| 12\.5 \| \(null\) \| \(null\) \| 0$/);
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
      await s.page.waitForSelector(editing('city'));
    }
    await setField(a.page, 'city', 'First city');
    await press(a.page, 'post');
    await stored(a.page, 'First city');
    await setField(b.page, 'city', 'Second city');
    await press(b.page, 'post');
    await b.page.waitForSelector('#NAVCUSTOMERS .zq-dbcontrol-error');
    assert.match(await b.page.textContent('#NAVCUSTOMERS .zq-dbcontrol-error'), /changed|deleted/i);
    // B keeps its edit; the database keeps A's value.
    assert.equal(await b.page.locator(editing('city')).count(), 1);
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
