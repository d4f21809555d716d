// Every showcase page on a phone (390x844) and a desktop (1366x900): no two
// visible controls overlap (unless one contains the other), nothing reaches
// past the viewport's width, and every button of the page can be clicked
// where it is (nothing lies over its centre) — the tour's Next button
// included. Saves docs/screenshots/<name>-layout-phone.png and
// <name>-layout-desktop.png of each page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { demoPagePath, startAll, watchErrors } from './lib/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shots = path.join(here, '..', 'docs', 'screenshots');
const sizes = [
  { name: 'phone', width: 390, height: 844 },
  { name: 'desktop', width: 1366, height: 900 },
];

let env;
let pages;

before(async () => {
  env = await startAll();
  pages = (await (await fetch(env.demo.url + '/demo/pages.json')).json()).pages;
  await mkdir(shots, { recursive: true });
});
after(async () => { await env?.stop(); });

// What is wrong with the page's layout, as texts (none: fine). Controls are
// the elements of the live examples with the host's ids (upper case).
function layoutFaults() {
  const faults = [];
  const shown = (e) => {
    const s = getComputedStyle(e);
    if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0) return false;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && e.offsetParent !== null;
  };
  const controls = [...document.querySelectorAll('.zqd-live [id], .zqd-bar [id]')]
    .filter((e) => /^[A-Z][A-Z0-9_]*$/.test(e.id) && shown(e));
  const view = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > view + 1)
    faults.push(`the page is ${document.documentElement.scrollWidth}px wide in a ${view}px viewport`);
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { l: r.left + scrollX, t: r.top + scrollY, r: r.right + scrollX, b: r.bottom + scrollY };
  };
  const boxes = controls.map((e) => ({ e, ...box(e) }));
  for (const b of boxes) if (b.r > view + 1) faults.push(`#${b.e.id} reaches ${Math.round(b.r)}px, past ${view}px`);
  const inside = (a, b) => a.l >= b.l - 1 && a.t >= b.t - 1 && a.r <= b.r + 1 && a.b <= b.b + 1;
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], b = boxes[j];
      if (a.e.contains(b.e) || b.e.contains(a.e) || inside(a, b) || inside(b, a)) continue;
      const w = Math.min(a.r, b.r) - Math.max(a.l, b.l);
      const h = Math.min(a.b, b.b) - Math.max(a.t, b.t);
      if (w > 2 && h > 2) faults.push(`#${a.e.id} and #${b.e.id} overlap (${Math.round(w)}x${Math.round(h)}px)`);
    }
  }
  return faults;
}

// The buttons of the page whose centre is covered by something else.
async function unclickable(page, selector) {
  // Each element gets a number of its own, also across calls.
  const ids = await page.$$eval(selector, (els) => {
    let n = document.querySelectorAll('[data-zqlayout]').length;
    return els
      .filter((e) => e.getBoundingClientRect().width > 0 && getComputedStyle(e).visibility !== 'hidden')
      .map((e) => { if (!e.dataset.zqlayout) e.dataset.zqlayout = String(n++); return e.dataset.zqlayout; });
  });
  const faults = [];
  for (const id of ids) {
    const sel = `[data-zqlayout="${id}"]`;
    const hit = await page.$eval(sel, (e) => {
      e.scrollIntoView({ block: 'center', inline: 'center' });
      const r = e.getBoundingClientRect();
      const x = r.left + r.width / 2, y = r.top + r.height / 2;
      const at = document.elementFromPoint(x, y);
      const name = e.id || e.value || e.textContent.trim();
      if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) return `"${name}" lies off the screen`;
      return at && (at === e || e.contains(at)) ? '' : `"${name}" is covered by ${at ? at.tagName + '#' + at.id + '.' + at.className : 'nothing'}`;
    });
    if (hit) faults.push(hit);
  }
  return faults;
}

for (const size of sizes) {
  test(`every showcase page at ${size.width}x${size.height}: no overlap, nothing past the width, every button clickable`, async () => {
    const all = [];
    for (const p of pages) {
      const page = await env.context.newPage();
      await page.setViewportSize({ width: size.width, height: size.height });
      const errors = watchErrors(page);
      await page.goto(env.demo.url + demoPagePath(p.name));
      await page.waitForLoadState('networkidle');
      const faults = await page.evaluate(layoutFaults);
      faults.push(...await unclickable(page, '.zqd-main input[type=button], .zqd-main button, .zqd-main input[type=submit]'));
      if (p.name === 'intro') {
        // Every step of the tour: its tooltip inside the window, its buttons
        // clickable; Next leads to the following step.
        await page.click('#BTNTOURSTART');
        await page.waitForSelector('.introjs-nextbutton');
        for (let step = 1; step <= 3; step++) {
          await page.waitForFunction((n) => document.querySelector('.introjs-helperNumberLayer')?.textContent === String(n), step);
          await page.waitForTimeout(400);  // the tooltip settles
          const tip = await page.$eval('.introjs-tooltip', (e) => {
            const r = e.getBoundingClientRect();
            return { l: Math.round(r.left), r: Math.round(r.right), w: document.documentElement.clientWidth };
          });
          if (tip.l < 0 || tip.r > tip.w + 1) faults.push(`the tour's step ${step} lies at x ${tip.l}..${tip.r} in ${tip.w}px`);
          faults.push(...(await unclickable(page, '.introjs-tooltipbuttons a, .introjs-tooltipbuttons button'))
            .map((f) => `tour step ${step}: ${f}`));
          if (step < 3) await page.click('.introjs-nextbutton');
        }
      }
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: path.join(shots, `${p.name}-layout-${size.name}.png`), fullPage: true });
      await page.close();
      for (const f of faults) all.push(`${p.name}: ${f}`);
      for (const e of errors) all.push(`${p.name}: ${e}`);
    }
    assert.deepEqual(all, []);
  });
}
