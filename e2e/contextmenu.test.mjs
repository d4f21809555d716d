// Context menu in chromium on the real jQuery contextMenu plug-in: a right
// click opens the menu with its items, a sub-menu opens on hover, a chosen
// item reaches its server handler with its key and the values of the input
// items, the server opens the menu at a point and hides it, hiding item 1
// during a callback hides that item while item 0 has a sub-menu, a select
// option with quotes renders, the keyboard drives the menu, items show their
// own icons (a jQuery UI icon and a picture, pixels checked), on a touch
// phone a long press opens the menu (a short tap does not), and the console
// stays clean.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, demoPagePath, openDemoPage, saveScreenshot, startAll, watchErrors } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

const MENU = 'ul.context-menu-list.DEMOCONTEXTMENU';
const visibleMenu = (page) => page.locator(`${MENU}:visible`);
const item = (page, text) => page.locator(`${MENU} > li.context-menu-item`, { hasText: text }).first();

async function openMenu(page) {
  await page.click('#PNLCONTEXTMENU', { button: 'right', position: { x: 60, y: 60 } });
  await visibleMenu(page).waitFor({ state: 'visible', timeout: 10000 });
  // The keyboard drives the menu once its show animation is over.
  await page.waitForFunction((m) => !window.jQuery(m).is(':animated'), MENU, { timeout: 10000 });
}

async function result(page, prefix) {
  await page.waitForFunction((p) => document.getElementById('LBLCMRESULT').textContent.startsWith(p), prefix,
    { timeout: 15000 });
  return page.evaluate(() => document.getElementById('LBLCMRESULT').textContent);
}

test('right click shows the menu, the sub-menu opens on hover, the item reaches the server with its key', async () => {
  const { page, errors, callbacks } = await openDemoPage(env, 'contextmenu');
  await openMenu(page);
  const names = await page.$$eval(`${MENU} > li.context-menu-item > span`, (s) => s.map((e) => e.textContent));
  for (const n of ['Open', 'Copy', 'Send values', 'Hide Copy']) assert.ok(names.includes(n), JSON.stringify(names));
  // The select option with quotes is there as text.
  const options = await page.$$eval(`${MENU} select option`, (o) => o.map((e) => [e.value, e.textContent]));
  assert.deepEqual(options, [['red', 'Red'], ['night blue', 'Dark "night" blue']]);

  await item(page, 'Open').hover();
  const sub = page.locator(`${MENU} li.context-menu-submenu ul.context-menu-list li`, { hasText: 'In a window' });
  await sub.waitFor({ state: 'visible', timeout: 10000 });
  await saveScreenshot(page, 'contextmenu-open');
  await sub.click();
  // The label may still show an earlier page's choice (one session): wait for this one.
  const text = await result(page, 'key=DEMOCONTEXTMENU_0_1 ');
  assert.match(text, /^key=DEMOCONTEXTMENU_0_1 /);
  await visibleMenu(page).waitFor({ state: 'hidden' });
  assert.ok(callbacks.length > 0 && callbacks.every((s) => s === 200), String(callbacks));
  await page.close();
  assert.deepEqual(errors, []);
});

test('input values reach the server', async () => {
  const { page, errors } = await openDemoPage(env, 'contextmenu');
  await openMenu(page);
  const input = page.locator(`${MENU} input[type=text]`);
  await input.fill('Zoë "Q"');
  await page.locator(`${MENU} input[type=checkbox]`).uncheck();
  await page.locator(`${MENU} input[type=radio][value=large]`).check();
  await page.locator(`${MENU} select`).selectOption('night blue');
  await item(page, 'Send values').click();
  const text = await result(page, 'key=DEMOCONTEXTMENU_8');
  const values = JSON.parse(text.slice(text.indexOf('values=') + 7));
  assert.equal(values.DEMOCONTEXTMENU_7, 'Zoë "Q"');
  assert.equal(values.DEMOCONTEXTMENU_3, false);
  assert.equal(values.size, 'large');
  assert.equal(values.DEMOCONTEXTMENU_6, 'night blue');
  await page.close();
  assert.deepEqual(errors, []);
});

test('the server opens the menu at a point and hides it', async () => {
  const { page, errors } = await openDemoPage(env, 'contextmenu');
  await page.click('#BTNCMSHOWAT');
  await visibleMenu(page).waitFor({ state: 'visible', timeout: 10000 });
  const box = await visibleMenu(page).boundingBox();
  // 200 leaves room below for the whole menu in a 720 px high window (the
  // plug-in moves a menu up that would pass the window's bottom).
  assert.ok(Math.abs(box.x - 400) <= 10 && Math.abs(box.y - 200) <= 10, JSON.stringify(box));
  // The plug-in's layer covers the page while the menu is open: the button
  // is pressed through its element, not through the layer.
  await page.evaluate(() => document.getElementById('BTNCMHIDE').click());
  await visibleMenu(page).waitFor({ state: 'hidden', timeout: 10000 });
  await page.close();
  assert.deepEqual(errors, []);
});

test('hiding item 1 in a callback hides that item although item 0 has a sub-menu', async () => {
  const { page, errors } = await openDemoPage(env, 'contextmenu');
  await openMenu(page);
  await item(page, 'Hide Copy').click();
  await result(page, 'key=DEMOCONTEXTMENU_9');
  await openMenu(page);
  assert.equal(await item(page, 'Copy').isVisible(), false);
  assert.equal(await item(page, 'Open').isVisible(), true);
  assert.equal(await page.locator(`${MENU} li`, { hasText: 'In a tab' }).first().evaluate(
    (li) => li.classList.contains('ui-helper-hidden')), false);
  await item(page, 'Show Copy').click();
  await result(page, 'key=DEMOCONTEXTMENU_10');
  await openMenu(page);
  assert.equal(await item(page, 'Copy').isVisible(), true);
  await page.keyboard.press('Escape');
  await page.close();
  assert.deepEqual(errors, []);
});

test('keyboard: arrows move, Enter chooses, Escape closes', async () => {
  const { page, errors } = await openDemoPage(env, 'contextmenu');
  await openMenu(page);
  await page.keyboard.press('Escape');
  await visibleMenu(page).waitFor({ state: 'hidden', timeout: 10000 });
  await openMenu(page);
  await page.keyboard.press('ArrowDown');  // Open
  await page.keyboard.press('ArrowDown');  // Copy
  const hovered = await page.locator(`${MENU} > li.context-menu-hover > span`).first().textContent();
  assert.equal(hovered, 'Copy');
  await page.keyboard.press('Enter');
  const text = await result(page, 'key=DEMOCONTEXTMENU_1 ');
  assert.match(text, /^key=DEMOCONTEXTMENU_1 /);
  await page.close();
  assert.deepEqual(errors, []);
});

test('a menu chosen by two panels opens on both', async () => {
  const { page, errors } = await openDemoPage(env, 'contextmenu');
  for (const id of ['#PNLSHARED1', '#PNLSHARED2']) {
    await page.click(id, { button: 'right', position: { x: 40, y: 60 } });
    const shared = page.locator('ul.context-menu-list.SHAREDCONTEXTMENU:visible');
    await shared.waitFor({ state: 'visible', timeout: 10000 });
    assert.match(await shared.textContent(), /Shared item/);
    await page.keyboard.press('Escape');
    await shared.waitFor({ state: 'hidden', timeout: 10000 });
  }
  await page.close();
  assert.deepEqual(errors, []);
});

test('items show their own icons: a jQuery UI icon and a picture', async () => {
  const { page, errors } = await openDemoPage(env, 'contextmenu');
  await openMenu(page);
  const icon = (text) => item(page, text).locator('> span.zq-cm-icon');
  await icon('Starred').waitFor({ state: 'visible', timeout: 10000 });
  const star = await icon('Starred').evaluate((e) => {
    const cs = getComputedStyle(e);
    return { cls: e.className, bg: cs.backgroundImage, w: e.offsetWidth, h: e.offsetHeight };
  });
  assert.match(star.cls, /\bui-icon\b/);
  assert.match(star.cls, /\bui-icon-star\b/);
  // The theme's icon sheet is drawn (not an empty span).
  assert.notEqual(star.bg, 'none', JSON.stringify(star));
  assert.ok(star.w > 0 && star.h > 0, JSON.stringify(star));
  const pic = await icon('Pictured').evaluate((e) => {
    const cs = getComputedStyle(e);
    return { bg: cs.backgroundImage, w: e.offsetWidth, h: e.offsetHeight };
  });
  assert.match(pic.bg, /^url\("data:image\/png;base64,/, JSON.stringify(pic));
  assert.equal(pic.w, 16);
  assert.equal(pic.h, 16);
  // The picture's pixels are on screen: a shot of the icon shows the
  // chequered red and blue.
  const shot = (await icon('Pictured').screenshot()).toString('base64');
  // The element may sit on a fraction of a pixel: count the pixels near
  // each of the two colours rather than read fixed places.
  const counts = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const near = (i, rgb) => rgb.every((v, k) => Math.abs(d[i + k] - v) <= 40);
    let red = 0, blue = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (near(i, [200, 30, 30])) red++;
      if (near(i, [30, 30, 200])) blue++;
    }
    return { w: img.width, h: img.height, red, blue };
  }, shot);
  assert.ok(counts.w >= 16 && counts.w <= 17 && counts.h >= 16 && counts.h <= 17, JSON.stringify(counts));
  assert.ok(counts.red >= 40 && counts.blue >= 40, JSON.stringify(counts));
  await saveScreenshot(page, 'contextmenu-icons');
  await page.keyboard.press('Escape');
  await page.close();
  assert.deepEqual(errors, []);
});

// A finger held on the point (x, y) of the window for AMs milliseconds.
async function press(cdp, x, y, ms) {
  const points = [{ x, y, radiusX: 4, radiusY: 4, force: 1, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
  await new Promise((r) => setTimeout(r, ms));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('on a touch phone a long press opens the menu where it was pressed and an item reaches the server', async () => {
  // A phone of its own: touch events, no mouse, 390x844.
  const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs, headless: true });
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const errors = watchErrors(page);
    await page.goto(env.demo.url + demoPagePath('contextmenu'));
    await page.waitForSelector('#PNLCONTEXTMENU');
    await page.locator('#PNLCONTEXTMENU').scrollIntoViewIfNeeded();
    const box = await page.locator('#PNLCONTEXTMENU').boundingBox();
    const x = Math.round(box.x + 60), y = Math.round(box.y + 70);
    const cdp = await context.newCDPSession(page);

    // A short tap opens nothing.
    await press(cdp, x, y, 80);
    await page.waitForTimeout(700);
    assert.equal(await visibleMenu(page).count(), 0, 'a tap opened the menu');

    // Held: the menu opens at the finger, its items fit the screen.
    await press(cdp, x, y, 700);
    await visibleMenu(page).waitFor({ state: 'visible', timeout: 10000 });
    await page.waitForFunction((m) => !window.jQuery(m).is(':animated'), MENU, { timeout: 10000 });
    const menu = await visibleMenu(page).boundingBox();
    assert.ok(Math.abs(menu.x - x) < 40 || menu.x + menu.width <= 390, `menu ${JSON.stringify(menu)} from ${x},${y}`);
    // Still open after the finger is lifted; a tap on an item chooses it.
    await page.waitForTimeout(300);
    assert.equal(await visibleMenu(page).count(), 1, 'the menu closed when the finger was lifted');
    await item(page, 'Copy').tap();
    await page.waitForFunction(() => document.getElementById('LBLCMRESULT').textContent.startsWith('key=DEMOCONTEXTMENU_1 '),
      null, { timeout: 15000 });
    await visibleMenu(page).waitFor({ state: 'hidden' });
    await page.close();
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
