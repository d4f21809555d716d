// How the charts look, read from their pixels in chromium: the bars of the
// showcase's "Orders" chart stand apart, the line chart's x ticks are the
// whole quarter numbers and its last tick label lies inside the chart, the
// gallery's ticks are whole numbers, "Copy to image" holds every legend
// swatch where the legend shows it (at a device pixel ratio of 1 and 2), a
// dark jQuery UI theme gives a dark plot area, and a chart draws again at its
// container's width after a resize (a phone's 390 px included).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDemoPage, saveScreenshot, startAll, watchErrors, demoPagePath } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

async function openCharts(setup) {
  const page = await env.context.newPage();
  const errors = watchErrors(page);
  if (setup) await setup(page);
  await page.goto(env.demo.url + demoPagePath('chart'));
  await page.waitForFunction(() =>
    typeof CHARTLINEJQObj !== 'undefined' && CHARTLINEJQObj && CHARTBARJQObj && CHARTREMOTEJQObj);
  return { page, errors };
}

// The columns of the series canvas that hold a bar's colour, as runs of
// adjacent columns [from, to] (device pixels), read along a row near the
// canvas's bottom (every bar reaches down to 0 there).
function barRuns(page, id) {
  return page.evaluate((id) => {
    const c = document.querySelector(`#${id} canvas.jqplot-series-canvas`);
    const ctx = c.getContext('2d');
    const row = c.height - Math.max(2, Math.round(c.height * 0.03));
    const d = ctx.getImageData(0, row, c.width, 1).data;
    const runs = [];
    let from = -1;
    for (let x = 0; x <= c.width; x++) {
      const on = x < c.width && d[x * 4 + 3] > 200;
      if (on && from < 0) from = x;
      if (!on && from >= 0) { runs.push([from, x - 1]); from = -1; }
    }
    return { runs, width: c.width };
  }, id);
}

test('the Orders bars stand side by side, each as wide as the others, on whole-number ticks', async () => {
  const { page, errors } = await openCharts();
  const { runs, width } = await barRuns(page, 'CHARTBAR');
  assert.equal(runs.length, 4, `four separate bars: ${JSON.stringify(runs)}`);
  const widths = runs.map(([a, b]) => b - a + 1);
  // Bar 3 (the smallest value) is as wide as the others, none is a sliver.
  for (const w of widths) assert.ok(Math.abs(w - widths[0]) <= 2 && w > width / 20, `widths ${widths}`);
  for (let i = 1; i < runs.length; i++) assert.ok(runs[i][0] > runs[i - 1][1] + 2, 'gaps between bars');
  const x = await page.$$eval('#CHARTBAR .jqplot-xaxis-tick', (els) => els.map((e) => e.textContent));
  assert.deepEqual(x, ['1', '2', '3', '4']);
  const y = await page.$$eval('#CHARTBAR .jqplot-yaxis-tick', (els) => els.map((e) => e.textContent));
  for (const t of y) assert.match(t, /^\d+$/, `y tick "${t}"`);
  await page.close();
  assert.deepEqual(errors, []);
});

// Every tick label of the element lies inside its box.
function ticksOutside(page, id) {
  return page.evaluate((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return [...document.querySelectorAll(`#${id} .jqplot-xaxis-tick, #${id} .jqplot-yaxis-tick`)]
      .filter((e) => e.textContent !== '')
      .filter((e) => {
        const r = e.getBoundingClientRect();
        return r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5;
      })
      .map((e) => e.textContent);
  }, id);
}

test('the line chart ticks are the quarters and whole numbers, every label inside the chart', async () => {
  const { page, errors } = await openCharts();
  const x = await page.$$eval('#CHARTLINE .jqplot-xaxis-tick', (els) => els.map((e) => e.textContent));
  assert.deepEqual(x, ['1', '2', '3', '4']);
  const y = await page.$$eval('#CHARTLINE .jqplot-yaxis-tick', (els) => els.map((e) => e.textContent));
  assert.equal(y[0], '0');
  assert.equal(y[y.length - 1], '12');
  for (const t of y) assert.match(t, /^\d+$/);
  for (const id of ['CHARTLINE', 'CHARTBAR', 'CHARTREMOTE']) assert.deepEqual(await ticksOutside(page, id), [], id);
  // Remote data (known once fetched) gets whole-number ticks too.
  await page.waitForFunction(() => CHARTREMOTEJQObj.series[0].data.length === 5);
  const rx = await page.$$eval('#CHARTREMOTE .jqplot-xaxis-tick', (els) => els.map((e) => e.textContent));
  assert.ok(rx.length >= 3 && rx.every((t) => /^\d+$/.test(t)), String(rx));
  await page.close();
  assert.deepEqual(errors, []);
});

test('the gallery: whole-number ticks where the data are whole, date labels apart and inside', async () => {
  const page = await env.context.newPage();
  const errors = watchErrors(page);
  await page.goto(env.demo.url + demoPagePath('chartgallery'));
  await page.waitForFunction(() => typeof GALDATEJQObj !== 'undefined' && GALDATEJQObj && GALTHEMEJQObj);
  for (const id of ['GALBAR', 'GALSTACKED', 'GALZOOM', 'GALTREND', 'GALLEGEND', 'GALTHEME', 'GALDRAG']) {
    const ticks = await page.$$eval(`#${id} .jqplot-yaxis-tick`, (els) => els.map((e) => e.textContent));
    assert.ok(ticks.length >= 2, id);
    for (const t of ticks) assert.match(t, /^-?\d+$/, `${id} y tick "${t}"`);
  }
  for (const id of ['GALDATE', 'GALZOOM', 'GALTREND', 'GALOVERLAY']) {
    assert.deepEqual(await ticksOutside(page, id), [], id);
    const overlaps = await page.$$eval(`#${id} .jqplot-xaxis-tick`, (els) => {
      const r = els.filter((e) => e.textContent !== '').map((e) => e.getBoundingClientRect());
      let n = 0;
      for (let i = 1; i < r.length; i++) if (r[i].left < r[i - 1].right) n++;
      return n;
    });
    assert.equal(overlaps, 0, `${id} x labels overlap`);
  }
  await page.close();
  assert.deepEqual(errors, []);
});

// Copies the line chart into the image and reads, in the copied image, the
// pixel at the centre of each legend swatch (where the page shows it, scaled
// by the device pixel ratio): each is its series' colour.
async function swatchesInImage(page) {
  await page.click('#BTNCHARTIMAGE');
  await page.waitForFunction(() => (document.getElementById('CHARTIMAGE_IMG')?.src || '').startsWith('data:image/png'));
  return page.evaluate(async () => {
    const img = new Image();
    img.src = document.getElementById('CHARTIMAGE_IMG').src;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    // The image's origin: the chart and whatever hangs out of it.
    const el = document.getElementById('CHARTLINE');
    let { left, top } = el.getBoundingClientRect();
    for (const e of el.querySelectorAll('*')) {
      const r = e.getBoundingClientRect();
      const s = getComputedStyle(e);
      if (r.width && r.height && s.display !== 'none' && s.visibility !== 'hidden') {
        left = Math.min(left, r.left); top = Math.min(top, r.top);
      }
    }
    const ratio = window.devicePixelRatio;
    const hex = (c) => { const m = /^#(..)(..)(..)$/.exec(c); return m ? m.slice(1).map((h) => parseInt(h, 16)) : null; };
    const swatches = [...el.querySelectorAll('div.jqplot-table-legend-swatch')];
    return {
      ratio,
      width: c.width,
      chartWidth: el.getBoundingClientRect().width,
      found: swatches.map((s, i) => {
        const r = s.getBoundingClientRect();
        const x = Math.round((r.left + r.width / 2 - left) * ratio), y = Math.round((r.top + r.height / 2 - top) * ratio);
        const [R, G, B] = ctx.getImageData(x, y, 1, 1).data;
        return { want: hex(CHARTLINEJQObj.series[i].color), got: [R, G, B] };
      }),
    };
  });
}

for (const ratio of [1, 2]) {
  test(`copy to image holds every legend swatch where the legend shows it (device pixel ratio ${ratio})`, async () => {
    const { page, errors } = await openCharts(async (p) => {
      const cdp = await p.context().newCDPSession(p);
      await cdp.send('Emulation.setDeviceMetricsOverride',
        { width: 1280, height: 900, deviceScaleFactor: ratio, mobile: false });
    });
    const got = await swatchesInImage(page);
    assert.equal(got.ratio, ratio);
    assert.ok(got.width >= Math.floor(got.chartWidth * ratio), `image ${got.width}px for ${got.chartWidth}px`);
    assert.equal(got.found.length, 3);
    for (const { want, got: pixel } of got.found) {
      assert.ok(want, 'series colour');
      for (let k = 0; k < 3; k++) assert.ok(Math.abs(pixel[k] - want[k]) <= 8, `swatch ${want} in the image: ${pixel}`);
    }
    await page.close();
    assert.deepEqual(errors, []);
  });
}

test('a chart draws again at its container width: a narrower window, and a phone at 390x844', async () => {
  const { page, errors } = await openCharts();
  const width = () => page.evaluate(() => ({
    el: document.getElementById('CHARTLINE').clientWidth,
    grid: document.querySelector('#CHARTLINE canvas.jqplot-grid-canvas').getBoundingClientRect().width,
    plot: CHARTLINEJQObj._width,
  }));
  const wide = await width();
  assert.equal(wide.el, 420);
  assert.equal(wide.plot, 420);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => CHARTLINEJQObj._width < 400 && CHARTBARJQObj._width <= 390);
  const narrow = await width();
  assert.ok(narrow.el < 390 && Math.abs(narrow.plot - narrow.el) <= 1, JSON.stringify(narrow));
  assert.ok(narrow.grid <= narrow.el + 1, JSON.stringify(narrow));
  // Nothing passes the screen's width, the ticks are still inside.
  const over = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.ok(over <= 1, `${over}px past the screen`);
  for (const id of ['CHARTLINE', 'CHARTBAR']) assert.deepEqual(await ticksOutside(page, id), [], id);
  const { runs } = await barRuns(page, 'CHARTBAR');
  assert.equal(runs.length, 4);
  await saveScreenshot(page, 'chart-phone');
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.waitForFunction(() => CHARTLINEJQObj._width === 420);
  await saveScreenshot(page, 'chart');
  await page.close();
  assert.deepEqual(errors, []);
});

test('the gallery at 390x844: charts one below the other, none past the screen', async () => {
  const page = await env.context.newPage();
  const errors = watchErrors(page);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto(env.demo.url + demoPagePath('chartgallery'));
  await page.waitForFunction(() => typeof GALTHEMEJQObj !== 'undefined' && GALTHEMEJQObj);
  const boxes = await page.$$eval('.jqplot-target', (els) => els.map((e) => {
    const r = e.getBoundingClientRect();
    return { id: e.id, l: r.left, r: r.right, t: r.top + scrollY, b: r.bottom + scrollY };
  }));
  assert.ok(boxes.length >= 20);
  for (const b of boxes) assert.ok(b.r <= 390, `${b.id} reaches ${b.r}`);
  for (let i = 0; i < boxes.length; i++)
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], b = boxes[j];
      const w = Math.min(a.r, b.r) - Math.max(a.l, b.l), h = Math.min(a.b, b.b) - Math.max(a.t, b.t);
      assert.ok(w <= 0 || h <= 0, `${a.id} and ${b.id} overlap`);
    }
  await saveScreenshot(page, 'chartgallery-phone');
  await page.close();
  assert.deepEqual(errors, []);
});

// Last: the theme choice is kept in the browser's storage; put back after.
test('a dark jQuery UI theme gives a dark plot area and light tick labels', async () => {
  const { page, errors } = await openCharts();
  const look = () => page.evaluate(() => {
    const c = document.querySelector('#CHARTBAR canvas.jqplot-grid-canvas');
    const p = CHARTBARJQObj._gridPadding, ratio = window.devicePixelRatio;
    // A point of the plot area between the grid lines, left of the first bar.
    const d = c.getContext('2d').getImageData(Math.round((p.left + 4) * ratio), Math.round((p.top + 4) * ratio), 1, 1).data;
    const tick = getComputedStyle(document.querySelector('#CHARTBAR .jqplot-yaxis-tick')).color;
    return { plot: (d[0] + d[1] + d[2]) / 3, tick: tick.match(/\d+/g).slice(0, 3).reduce((a, b) => a + +b, 0) / 3 };
  });
  const light = await look();
  assert.ok(light.plot > 200, `light theme plot ${light.plot}`);
  try {
    await page.selectOption('#zqd-theme', 'ui-darkness');
    await page.waitForFunction(() => {
      const c = document.querySelector('#CHARTBAR canvas.jqplot-grid-canvas');
      const p = CHARTBARJQObj._gridPadding, ratio = window.devicePixelRatio;
      const d = c.getContext('2d').getImageData(Math.round((p.left + 4) * ratio), Math.round((p.top + 4) * ratio), 1, 1).data;
      return d[0] + d[1] + d[2] < 150;
    });
    const dark = await look();
    assert.ok(dark.plot < 50, `dark theme plot ${dark.plot}`);
    assert.ok(dark.tick > 150, `dark theme tick text ${dark.tick}`);
    // A page opened with the dark theme already chosen draws dark at once.
    const again = await openCharts();
    await again.page.waitForFunction(() => {
      const c = document.querySelector('#CHARTLINE canvas.jqplot-grid-canvas');
      const p = CHARTLINEJQObj._gridPadding, ratio = window.devicePixelRatio;
      const d = c.getContext('2d').getImageData(Math.round((p.left + 40) * ratio), Math.round((p.top + 60) * ratio), 1, 1).data;
      return d[0] + d[1] + d[2] < 150;
    });
    await saveScreenshot(again.page, 'chart-dark');
    await again.page.close();
    assert.deepEqual(again.errors, []);
  } finally {
    await page.evaluate(() => window.localStorage.removeItem('zqdemo.theme'));
  }
  await page.close();
  assert.deepEqual(errors, []);
});
