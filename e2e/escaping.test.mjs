// Hostile text in chromium, on the showcase page /demo/escaping: one text
// (markup, an onerror payload, "</script" and "<!--<script" included) goes
// through every text of every component: chart title, axis labels (HTML and
// canvas), ticks, categories and slice names from the data, legend, point
// labels, highlighter tooltip, context-menu caption, tour text, lock message,
// upload texts. Each shows the literal text, once escaped (no "&amp;"), no
// script runs, the rest of the page is there, and the console stays clean.
// Then random texts built from the sequences that switch the HTML parser's
// state arrive unchanged in every place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { saveScreenshot, startAll, watchErrors } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

const HOSTILE = '<img src=x onerror=window.zqXss=1>&<>"\' </script><!--<script>';

// A fresh session (the page is built once per session) on the page with the text.
async function openWith(text) {
  await env.context.clearCookies();
  const page = await env.context.newPage();
  const errors = watchErrors(page);
  const query = text === undefined ? '' : `?text=${encodeURIComponent(text)}`;
  await page.goto(`${env.demo.url}/demo/escaping${query}`);
  // The last control of the page is there: the page parsed to its end.
  await page.waitForSelector('#ESCUPLOAD .ui-button span', { state: 'attached', timeout: 15000 });
  await page.waitForSelector('#ESCCHARTPIE .jqplot-table-legend-label', { state: 'attached', timeout: 15000 });
  await page.waitForSelector('#ESCCHARTMETER .jqplot-meterGauge-label', { state: 'attached', timeout: 15000 });
  return { page, errors };
}

// Every text shown without a click: [place, text] pairs.
function shownTexts(page) {
  return page.evaluate(() => {
    const text = (sel) => document.querySelector(sel)?.textContent ?? null;
    const texts = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent);
    const canvas = window.ESCCHARTCANVASJQObj;
    const canvasTick = () => canvas?.axes.xaxis._ticks.find((t) => t.label);
    return {
      label: text('#LBLESCTEXT'),
      title: text('#ESCCHARTHTML .jqplot-title'),
      axisLabel: text('#ESCCHARTHTML .jqplot-xaxis-label'),
      category: text('#ESCCHARTHTML .jqplot-xaxis-tick'),
      legend: text('#ESCCHARTHTML .jqplot-table-legend-label'),
      pointLabels: texts('#ESCCHARTHTML .jqplot-point-label'),
      pieLegend: text('#ESCCHARTPIE .jqplot-table-legend-label'),
      pieLabel: text('#ESCCHARTSLICES .jqplot-data-label'),
      meterLabel: text('#ESCCHARTMETER .jqplot-meterGauge-label'),
      // Canvas renderers draw these texts as they are.
      canvasLabel: canvas?.axes.xaxis._label.label ?? null,
      // (a category axis has blank ticks between the categories)
      canvasTick: canvasTick()?.label ?? null,
      canvasTickElem: canvasTick()?._elem?.[0]?.nodeName ?? null,
      uploadButton: text('#ESCUPLOAD .ui-button span'),
      uploadDrop: text('#ESCUPLOAD .qq-upload-drop-area span'),
      xss: window.zqXss ?? null,
      images: document.querySelectorAll('img[src="x"]').length,
    };
  });
}

function assertShown(s, text, what) {
  for (const k of ['label', 'title', 'axisLabel', 'category', 'legend', 'pieLegend', 'pieLabel', 'meterLabel', 'canvasLabel',
    'canvasTick', 'uploadButton', 'uploadDrop']) {
    assert.equal(s[k], text, `${what}: ${k}`);
  }
  assert.deepEqual(s.pointLabels, [text, text], `${what}: point labels`);
  assert.equal(s.canvasTickElem, 'CANVAS', `${what}: the tick is drawn on a canvas`);
  assert.equal(s.xss, null, `${what}: a script ran`);
  assert.equal(s.images, 0, `${what}: an image element was made from the text`);
}

test('the hostile text is shown as text in every component, and nothing runs', async () => {
  const { page, errors } = await openWith(undefined);  // the page's own hostile default
  assertShown(await shownTexts(page), HOSTILE, 'default text');
  await saveScreenshot(page, 'escaping');

  // Highlighter tooltip: hover the first point.
  const at = await page.evaluate(() => {
    const plot = window.ESCCHARTHTMLJQObj;
    const r = plot.eventCanvas._elem[0].getBoundingClientRect();
    const [x, y] = plot.series[0].gridData[0];
    return { x: r.left + x, y: r.top + y };
  });
  await page.mouse.move(at.x, at.y);
  const tip = page.locator('#ESCCHARTHTML .jqplot-highlighter-tooltip');
  await tip.waitFor({ state: 'visible' });
  assert.equal(await tip.textContent(), HOSTILE);

  // Context-menu caption.
  await page.click('#ESCMENUBOX', { button: 'right', position: { x: 20, y: 20 } });
  const caption = page.locator('ul.context-menu-list.ESCMENU > li.context-menu-item > span').first();
  await caption.waitFor({ state: 'visible' });
  assert.equal(await caption.textContent(), HOSTILE);
  await page.keyboard.press('Escape');

  // Tour text.
  await page.click('#BTNESCTOUR');
  const tour = page.locator('.introjs-tooltiptext');
  await tour.waitFor({ state: 'visible' });
  assert.equal(await tour.textContent(), HOSTILE);
  await page.click('.introjs-skipbutton');
  await page.waitForSelector('.introjs-overlay', { state: 'detached' });

  // Lock message.
  await page.click('#BTNESCLOCK');
  const msg = page.locator('#ESCPANEL_LOCKMSG');
  await msg.waitFor({ state: 'visible' });
  assert.equal(await msg.textContent(), HOSTILE);

  assert.equal(await page.evaluate(() => window.zqXss ?? null), null, 'a script ran');
  await page.close();
  assert.deepEqual(errors, []);
});

// Pieces that end a script block, switch the parser into its escaped states,
// end a CDATA section, or are not plain ASCII.
const PIECES = ['<', '>', '/', '!', '-', '--', '<!--', '-->', '<script>', '</script', '</script>',
  '<SCRIPT', '</sCrIpT ', '<!-- <script>', ']]>', '&', '&amp;', '&lt;', '"', "'", '`', '\\', '\\u003c',
  '\u2028', '\u2029', 'é', '€', '😀', ' ', 'a', 'onerror=', '<img src=x onerror=window.zqXss=1>', '{', '}'];

function randomText(rand) {
  let s = 'x';
  const n = 3 + Math.floor(rand() * 8);
  for (let i = 0; i < n; i++) s += PIECES[Math.floor(rand() * PIECES.length)];
  return s + 'y';  // no blank at either end: the legend and the ticks keep it as given
}

// A small seeded generator: the texts of a failing run can be made again.
function generator(seed) {
  let x = seed >>> 0;
  return () => {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    return x / 4294967296;
  };
}

test('random texts with the script and comment sequences arrive unchanged everywhere', async () => {
  const seed = Number(process.env.ZQ_ESCAPING_SEED || 20261213);
  const rand = generator(seed);
  for (let round = 0; round < 8; round++) {
    const text = randomText(rand);
    const what = `seed ${seed}, round ${round}: ${JSON.stringify(text)}`;
    const { page, errors } = await openWith(text);
    assertShown(await shownTexts(page), text, what);
    await page.close();
    assert.deepEqual(errors, [], what);
  }
});
