// The "Forms" page in chromium: the phone mask and the date picker work by
// keyboard and mouse (and their fields' rules show and clear their
// messages), the clear button empties the notes and the server hears of it,
// the server receives typed values (or refuses what it cannot read), and the
// page logs no console errors. Screenshots at 1366x900 and 390x844.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDemoPage, saveScreenshot, startAll } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

// Each test in a session of its own: the server keeps a session's form, and
// with it the values an earlier test typed.
const openForms = async () => {
  await env.context.clearCookies();
  return openDemoPage(env, 'forms');
};
const resultText = (page) => page.textContent('#LBLFORMRESULT');

// Focus, let the field's plug-ins settle (the mask places the caret after a
// moment), then type key by key as a user does.
async function typeInto(page, selector, text) {
  await page.click(selector);
  await page.waitForTimeout(100);
  await page.keyboard.type(text, { delay: 20 });
}

// Every field valid (the browser sends nothing while a rule is broken).
async function fillValid(page) {
  await page.fill('#FORMNAME_INPUT', 'Ada');
  await page.fill('#FORMEMAIL_INPUT', 'ada@example.com');
  await page.fill('#FORMPASSWORD_INPUT', 's3cret!!x');
  await page.fill('#FORMCONFIRM_INPUT', 's3cret!!x');
  await page.selectOption('#FORMCOUNTRY_INPUT', { label: 'Japan' });
  await page.check('#FORMTERMS_INPUT');
}

// A request past the browser's checks: the form's callback posted by fetch.
async function postRaw(page, fields) {
  return page.evaluate(async (f) => {
    const body = new URLSearchParams(f);
    body.append('ZQ_TOKEN', document.querySelector("input[name='ZQ_TOKEN']").value);
    const r = await fetch(GZQCallbackUrl + '?callback=BTNFORMSIGNUP.DoOnAsyncClick', {
      method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body,
    });
    return { status: r.status, text: await r.text() };
  }, fields);
}

const messageOf = (page, id) => page.locator(`label.jquery-validation-error[for="${id}"]`);

async function signUp(page) {
  const before = await resultText(page);
  await page.click('#BTNFORMSIGNUP');
  await page.waitForFunction((old) => document.getElementById('LBLFORMRESULT').textContent !== old, before);
  return resultText(page);
}

test('the mask shapes the phone typed by keyboard, the real plug-in is loaded', async () => {
  const { page, errors } = await openForms();
  assert.equal(await page.evaluate(() => typeof jQuery.fn.mask), 'function');
  await typeInto(page, '#FORMPHONE_INPUT', '5551234567');
  assert.equal(await page.inputValue('#FORMPHONE_INPUT'), '(555) 123-4567');
  await page.close();
  assert.deepEqual(errors, []);
});

test('the date picker opens on a click, a day is picked by mouse, a date can be typed', async () => {
  const { page, errors } = await openForms();
  await page.click('#FORMBIRTHDAY_INPUT');
  await page.waitForSelector('#ui-datepicker-div', { state: 'visible' });
  await page.click('#ui-datepicker-div a.ui-state-default:text-is("15")');
  const picked = await page.inputValue('#FORMBIRTHDAY_INPUT');
  assert.match(picked, /^\d{4}-\d{2}-15$/);
  // keyboard: type a date; Escape closes the picker
  await page.fill('#FORMBIRTHDAY_INPUT', '');
  await page.click('#FORMBIRTHDAY_INPUT');
  await page.keyboard.type('2000-02-29');
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#FORMBIRTHDAY_INPUT'), '2000-02-29');
  await page.close();
  assert.deepEqual(errors, []);
});

test('the phone and the birthday show their rule\'s message and clear it', async () => {
  const { page, errors } = await openForms();
  // a number the mask takes but the phone rule refuses (exchange 123), then a good one
  await typeInto(page, '#FORMPHONE_INPUT', '5551234567');
  await page.keyboard.press('Tab');  // to the birthday, whose picker opens:
  await page.keyboard.press('Escape');  // closed again
  const phone = messageOf(page, 'FORMPHONE_INPUT');
  await phone.waitFor({ state: 'visible' });
  assert.equal(await phone.textContent(), 'Please specify a valid phone number.');
  await page.fill('#FORMPHONE_INPUT', '');
  await typeInto(page, '#FORMPHONE_INPUT', '5552345678');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Escape');
  await phone.waitFor({ state: 'hidden' });
  // a typed date that does not exist, then one picked with the mouse
  await page.click('#FORMBIRTHDAY_INPUT');
  await page.keyboard.type('2000-13-45');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  const birthday = messageOf(page, 'FORMBIRTHDAY_INPUT');
  await birthday.waitFor({ state: 'visible' });
  assert.equal(await birthday.textContent(), 'Please enter a valid date.');
  await page.fill('#FORMBIRTHDAY_INPUT', '');
  await page.click('#FORMBIRTHDAY_INPUT');
  await page.waitForSelector('#ui-datepicker-div', { state: 'visible' });
  await page.click('#ui-datepicker-div a.ui-state-default:text-is("15")');
  await birthday.waitFor({ state: 'hidden' });
  await page.close();
  assert.deepEqual(errors, []);
});

test('sign up sends the form by ajax and the server shows the typed values', async () => {
  const { page, errors, callbacks } = await openForms();
  await fillValid(page);
  await page.fill('#FORMNAME_INPUT', 'Ada "<b>" Lovelace');
  await typeInto(page, '#FORMPHONE_INPUT', '5552345678');
  await page.fill('#FORMBIRTHDAY_INPUT', '1990-12-10');
  await page.keyboard.press('Escape');
  await page.fill('#FORMAMOUNT_INPUT', '1234.5');
  await page.fill('#FORMNOTES_INPUT', 'line one\nline two');
  const text = await signUp(page);
  assert.equal(text, [
    'Received:',
    'name = "Ada "<b>" Lovelace"',
    'email = "ada@example.com"',
    'phone = "(555) 234-5678"',
    'birthday = 1990-12-10',
    'amount = 1234.5',
    'password = 9 characters',
    'country = Japan',
    'terms = true',
    'notes = "line one\nline two"',
  ].join('\n'));
  // the name was shown as text, not markup
  assert.equal(await page.locator('#LBLFORMRESULT b').count(), 0);
  // the password never came back into the page
  assert.equal((await page.content()).includes('s3cret!!x'), false);
  assert.ok(callbacks.length > 0 && callbacks.every((s) => s === 200), String(callbacks));
  await page.close();
  assert.deepEqual(errors, []);
});

test('values the server cannot read are refused with their reason', async () => {
  const { page, errors } = await openForms();
  // a hostile client: a day that does not exist, an option the list does not have
  const reply = await postRaw(page, {
    FORMNAME: 'Ada', FORMEMAIL: 'ada@example.com', FORMPASSWORD: 's3cret!!x', FORMCONFIRM: 's3cret!!x',
    FORMTERMS: '1', FORMBIRTHDAY: '2023-02-30', FORMCOUNTRY: '99',
  });
  assert.equal(reply.status, 200);
  await page.reload();
  const text = await resultText(page);
  assert.match(text, /^Refused:/);
  assert.match(text, /Birthday: Please enter a valid date \(yyyy-mm-dd\)\./);
  assert.match(text, /Country: Please choose from the listed items\./);
  assert.doesNotMatch(text, /Name:|Email:|Confirm password:/);
  await page.close();
  assert.deepEqual(errors, []);
});

test('the clear button empties the notes and the server sees the change', async () => {
  const { page, errors } = await openForms();
  await page.click('#FORMNOTES_INPUT');
  await page.keyboard.type('Please call after six');
  await page.click('#FORMNAME_INPUT');  // leaving the notes sends their change
  await page.waitForFunction(() =>
    document.getElementById('LBLFORMNOTESINFO').textContent === 'Notes changed: 21 characters');
  const button = page.locator('#FORMNOTES .zq-clearbtn');
  await button.waitFor({ state: 'visible' });
  await button.click();
  assert.equal(await page.inputValue('#FORMNOTES_INPUT'), '');
  await page.waitForFunction(() =>
    document.getElementById('LBLFORMNOTESINFO').textContent === 'Notes changed: 0 characters');
  await fillValid(page);
  const text = await signUp(page);
  assert.match(text, /notes = ""$/);
  await page.close();
  assert.deepEqual(errors, []);
});

test('the watermark and the help popup box', async () => {
  const { page, errors } = await openForms();
  // drawn by the plug-in (not native) over the empty field, never as its value
  const hint = page.locator('#FORMNOTES .watermark');
  await hint.waitFor({ state: 'visible' });
  assert.equal(await hint.textContent(), 'Anything we should know?');
  assert.equal(await page.inputValue('#FORMNOTES_INPUT'), '');
  await page.click('#FORMNOTES_INPUT');
  await hint.waitFor({ state: 'hidden' });
  await page.click('#FORMHELP');
  await page.waitForSelector('#FORMHELPTEXT', { state: 'visible' });
  await page.click('#LBLFORMHELPCLOSE');
  await page.waitForSelector('#FORMHELPTEXT', { state: 'hidden' });
  await page.setViewportSize({ width: 1366, height: 900 });
  await saveScreenshot(page, 'forms');
  await page.close();
  assert.deepEqual(errors, []);
});
