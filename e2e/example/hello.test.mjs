// examples/hello in chromium, built against the installed package: on a phone
// (390x844) and on a desktop (1366x900) the page has the viewport meta, links
// the jQuery UI theme, its button is dressed (computed style differs from the
// browser's own button), nothing scrolls sideways, the chart is drawn and a
// click reaches the server. Run by scripts/check-install.sh (`make example`),
// which sets ZQ_DEMO_BIN to the hello it built and ZQ_WEBROOT to the
// installed web root.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, startDemo, watchErrors } from '../lib/harness.mjs';

let app;
let browser;

before(async () => {
  app = await startDemo();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  const status = await app?.stop();
  // SIGTERM stops it cleanly, logged through the logging hook.
  assert.deepEqual(status, { code: 0, signal: null });
  assert.match(app.output(), /hello: stopped after \d+ requests/);
});

// The browser's own look of a button, on a page without any stylesheet.
async function defaultButtonStyle() {
  const page = await browser.context.newPage();
  await page.setContent('<input type="button" value="x">');
  const s = await page.$eval('input', (b) => {
    const c = getComputedStyle(b);
    return { bg: c.backgroundColor, border: c.borderTopColor, radius: c.borderTopLeftRadius, font: c.fontFamily };
  });
  await page.close();
  return s;
}

for (const [width, height] of [[390, 844], [1366, 900]]) {
  test(`hello at ${width}x${height}: look, layout and a click that reaches the server`, async () => {
    const plain = await defaultButtonStyle();
    const page = await browser.context.newPage();
    await page.setViewportSize({ width, height });
    const errors = watchErrors(page);
    await page.goto(app.url + '/');
    assert.equal(await page.title(), 'Hello, zqjq');
    assert.equal(await page.$eval('meta[name=viewport]', (m) => m.content), 'width=device-width, initial-scale=1');
    assert.match(await page.$eval('link#zq-theme', (l) => l.href), /\/ui-themes\/base\/jquery-ui\.min\.css/);
    // The theme's stylesheet applied (its widget rules reach the button).
    await page.waitForFunction(() => document.getElementById('BTNHELLO').classList.contains('ui-button'));
    const dressed = await page.$eval('#BTNHELLO', (b) => {
      const c = getComputedStyle(b);
      return { bg: c.backgroundColor, border: c.borderTopColor, radius: c.borderTopLeftRadius, font: c.fontFamily };
    });
    assert.notDeepEqual(dressed, plain);
    assert.notEqual(dressed.radius, plain.radius);
    // Nothing reaches past the viewport's width.
    const widths = await page.evaluate(() => ({
      doc: document.documentElement.scrollWidth, view: window.innerWidth,
      widest: Math.max(...[...document.querySelectorAll('body *')].map((e) => e.getBoundingClientRect().right)),
    }));
    assert.ok(widths.doc <= widths.view, JSON.stringify(widths));
    assert.ok(widths.widest <= widths.view, JSON.stringify(widths));
    // The chart drew its bars on its canvases, inside the page.
    await page.waitForSelector('#CHARTHELLO canvas.jqplot-series-canvas');
    const inked = await page.$eval('#CHARTHELLO canvas.jqplot-series-canvas', (c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
      return n;
    });
    assert.ok(inked > 500, `the chart drew ${inked} pixels`);
    // The button can be clicked where it is (nothing lies over it), and the
    // click reaches the server, whose answer changes the label.
    await page.click('#BTNHELLO', { trial: true, timeout: 5000 });
    await page.click('#BTNHELLO');
    await page.waitForFunction(() => /^Hello #\d+ from the server$/.test(document.getElementById('LBLHELLO').textContent));
    await page.close();
    assert.deepEqual(errors, []);
  });
}
