// The data-aware detail form of the "Data" page in chromium: the country
// lookup narrows its list as you type (terms with quotes, %, _, ";" and
// comments are taken literally) and stores the chosen country; a value the
// control refuses is shown in it; the form fits a 390x844 phone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, startAll, watchErrors, demoPagePath } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

const GRID = '#GRIDCUSTOMERS';
const SEARCH = '#EDITCUST_COUNTRY_SEARCH';
const SELECT = '#EDITCUST_COUNTRY_INPUT';

async function openSession(viewport) {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  const errors = watchErrors(page);
  const callbacks = [];
  page.on('response', (res) => {
    if (res.url().includes('/$/callback')) callbacks.push(res.status());
  });
  await page.goto(env.demo.url + demoPagePath('data'));
  await page.waitForSelector(`${GRID} tr[data-row="0"]`);
  return { page, errors, callbacks, close: () => browser.close() };
}

// The entries of the lookup's list (not the "none" line, not the note), and
// the note.
const entries = (page) => page.$$eval(`${SELECT} option`, (os) =>
  os.filter((o) => o.value !== '' && !o.disabled).map((o) => o.value));
const note = (page) => page.$$eval(`${SELECT} option[data-zq-note]`, (os) => os.map((o) => o.textContent));

// Types a term and waits for the server's answer (the list is refilled).
async function typeTerm(page, term) {
  const before = await page.evaluate((s) => document.querySelector(s).getAttribute('data-zq-filled') || '0', SELECT);
  await page.evaluate((s) => {
    const sel = document.querySelector(s);
    const fill = window.ZQDBLookupFill;
    window.ZQDBLookupFill = function (...args) {
      fill.apply(this, args);
      sel.setAttribute('data-zq-filled', String(Number(sel.getAttribute('data-zq-filled') || '0') + 1));
      window.ZQDBLookupFill = fill;
    };
  }, SELECT);
  await page.fill(SEARCH, term);
  await page.waitForFunction(([s, b]) => (document.querySelector(s).getAttribute('data-zq-filled') || '0') !== b,
    [SELECT, before]);
}

test('the country lookup narrows as you type and stores the chosen country', async () => {
  const { page, errors, callbacks, close } = await openSession();
  await page.click(`${GRID} tr[data-row="2"]`);
  await page.waitForSelector(`${GRID} tr[data-row="2"].zq-dbgrid-selected`);
  const current = await page.inputValue(SELECT);
  assert.ok(current.length > 0);
  // The whole list is longer than the control shows at once.
  assert.equal((await entries(page)).filter((e) => e !== current).length >= 7, true);
  assert.deepEqual(await note(page), ['More rows: type to narrow the list']);

  await typeTerm(page, 'ger');
  const narrowed = (await entries(page)).filter((e) => e !== current);
  assert.deepEqual(narrowed, ['Germany']);
  assert.deepEqual(await note(page), []);
  // The row's own country stays chosen while the list is narrowed.
  assert.equal(await page.inputValue(SELECT), current);
  await typeTerm(page, 'LAND');  // case does not matter
  assert.deepEqual((await entries(page)).filter((e) => e !== current),
    ['Finland', 'Iceland', 'Ireland', 'Netherlands', 'Poland', 'Switzerland'].filter((e) => e !== current));
  // Hostile terms match literally: no country holds them.
  for (const term of ["'", '%', '_', ';', '--', '/*', "' OR '1'='1", 'x"); DELETE FROM countries; --']) {
    await typeTerm(page, term);
    assert.deepEqual((await entries(page)).filter((e) => e !== current), [], term);
  }
  const [term, target] = current === 'Norway' ? ['swe', 'Sweden'] : ['nor', 'Norway'];
  await typeTerm(page, term);
  await page.selectOption(SELECT, target);
  await page.waitForSelector('#EDITCUST_COUNTRY.zq-datalink-editing');
  await page.click('#NAVCUSTOMERS button[data-btn="post"]:not([disabled])');
  await page.waitForFunction(() => document.getElementById('LBLCUSTSTORED').textContent.startsWith('Stored:'));
  assert.ok((await page.textContent('#LBLCUSTSTORED')).includes(` | ${target} | `));
  await page.waitForFunction((t) => document.querySelector('#GRIDCUSTOMERS tr[data-row="2"] td:nth-child(3)')
    .textContent === t, target);
  assert.ok(callbacks.every((s) => s === 200), String(callbacks));
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});

test('a value the control refuses is shown in it and leaves the row unchanged', async () => {
  const { page, errors, close } = await openSession();
  await page.click(`${GRID} tr[data-row="1"]`);
  await page.waitForSelector(`${GRID} tr[data-row="1"].zq-dbgrid-selected`);
  const since = await page.inputValue('#EDITCUST_SINCE_INPUT');
  await page.fill('#EDITCUST_SINCE_INPUT', '2024-02-30');
  await page.dispatchEvent('#EDITCUST_SINCE_INPUT', 'change');
  await page.waitForSelector('#EDITCUST_SINCE .zq-dbinput-error');
  assert.equal(await page.textContent('#EDITCUST_SINCE .zq-dbinput-error'), 'Please enter a valid date (yyyy-mm-dd).');
  assert.equal(await page.getAttribute('#EDITCUST_SINCE_INPUT', 'aria-invalid'), 'true');
  // Nothing was written: the dataset is still browsing.
  assert.equal(await page.isDisabled('#NAVCUSTOMERS button[data-btn="post"]'), true);
  await page.fill('#EDITCUST_SINCE_INPUT', since);
  await page.dispatchEvent('#EDITCUST_SINCE_INPUT', 'change');
  await page.waitForFunction(() => !document.querySelector('#EDITCUST_SINCE .zq-dbinput-error'));
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});

test('the detail form fits a phone', async () => {
  const { page, errors, close } = await openSession({ width: 390, height: 844 });
  await page.click(`${GRID} tr[data-row="0"]`);
  for (const field of ['NAME', 'EMAIL', 'CITY', 'BALANCE', 'COUNTRY', 'SINCE', 'VIP']) {
    const box = await page.locator(`#EDITCUST_${field}_INPUT`).boundingBox();
    assert.ok(box && box.width > 0, field);
    await page.locator(`#EDITCUST_${field}_INPUT`).scrollIntoViewIfNeeded();
    const seen = await page.locator(`#EDITCUST_${field}_INPUT`).boundingBox();
    assert.ok(seen.x >= 0 && seen.x + seen.width <= 390, `${field} ${JSON.stringify(seen)}`);
  }
  await typeTerm(page, 'swe');
  assert.ok((await entries(page)).includes('Sweden'));
  await page.close();
  await close();
  assert.deepEqual(errors, []);
});
