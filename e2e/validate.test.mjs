// Validation on the input controls ("Forms" page) in chromium: the real
// jquery-validation plug-in shows each field's message beside it and takes it
// away once the value is good; an invalid form's "Sign up" sends nothing; a
// request that skips the browser's checks is refused by the server with the
// same messages; no console errors.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDemoPage, startAll } from './lib/harness.mjs';

let env;

before(async () => { env = await startAll(); });
after(async () => { await env?.stop(); });

const openForms = async () => {
  await env.context.clearCookies();
  return openDemoPage(env, 'forms');
};

// The plug-in's message label of a field (errorElement "label", for = id).
const messageOf = (page, id) => page.locator(`label.jquery-validation-error[for="${id}"]`);

async function leave(page) {
  await page.keyboard.press('Tab');
}

test('each field shows its message for a bad value and clears it for a good one', async () => {
  const { page, errors } = await openForms();
  assert.equal(await page.evaluate(() => typeof jQuery.fn.validate), 'function');
  const cases = [
    { id: 'FORMNAME_INPUT', bad: 'A', message: 'Your name has at least 2 characters.', good: 'Ada' },
    { id: 'FORMEMAIL_INPUT', bad: 'ada@', message: 'Please enter a valid email address.', good: 'ada@example.com' },
    // (0 keeps the input's own min attribute, the range rule says from 1)
    { id: 'FORMAMOUNT_INPUT', bad: '0', message: 'Please enter a value between 1 and 10000.', good: '25' },
    { id: 'FORMPASSWORD_INPUT', bad: 'short', message: 'Please enter at least 8 characters.', good: 'long enough' },
    { id: 'FORMCONFIRM_INPUT', bad: 'long enougH', message: 'The passwords differ.', good: 'long enough' },
    { id: 'FORMNOTES_INPUT', bad: 'x'.repeat(201), message: 'Please enter no more than 200 characters.', good: 'ok' },
  ];
  for (const c of cases) {
    await page.fill(`#${c.id}`, c.bad);
    await leave(page);
    const label = messageOf(page, c.id);
    await label.waitFor({ state: 'visible' });
    assert.equal(await label.textContent(), c.message, c.id);
    await page.fill(`#${c.id}`, c.good);
    await leave(page);
    await label.waitFor({ state: 'hidden' });
  }
  await page.close();
  assert.deepEqual(errors, []);
});

test('an invalid form is not sent: required fields show their messages, the terms and the country too', async () => {
  const { page, errors, callbacks } = await openForms();
  const sent = callbacks.length;
  await page.click('#BTNFORMSIGNUP');
  for (const [id, message] of [
    ['FORMNAME_INPUT', 'Please tell us your name.'],
    ['FORMEMAIL_INPUT', 'This field is required.'],
    ['FORMCOUNTRY_INPUT', 'Please choose a country.'],
    ['FORMTERMS_BOX', 'Please accept the terms.'],  // a check box's label is for its name
  ]) {
    const label = messageOf(page, id);
    await label.waitFor({ state: 'visible' });
    assert.equal(await label.textContent(), message, id);
  }
  await page.waitForTimeout(300);
  assert.equal(callbacks.length, sent, 'no callback for an invalid form');
  assert.equal(await page.textContent('#LBLFORMRESULT'), 'Nothing sent yet');
  // a good choice clears its message at once
  await page.check('#FORMTERMS_INPUT');
  await messageOf(page, 'FORMTERMS_BOX').waitFor({ state: 'hidden' });
  await page.selectOption('#FORMCOUNTRY_INPUT', { label: 'Kenya' });
  await messageOf(page, 'FORMCOUNTRY_INPUT').waitFor({ state: 'hidden' });
  await page.close();
  assert.deepEqual(errors, []);
});

test('a request that skips the browser is refused by the server with the messages', async () => {
  const { page, errors } = await openForms();
  const reply = await page.evaluate(async () => {
    const token = document.querySelector("input[name='ZQ_TOKEN']").value;
    const body = new URLSearchParams({
      FORMNAME: 'Ada', FORMEMAIL: 'not-an-email', FORMEMAIL_INPUT_ISVALID: 'true', FORMPASSWORD: 'long enough',
      FORMCONFIRM: 'different!', FORMTERMS: '1', FORMCOUNTRY: '2', FORMAMOUNT: '5', ZQ_TOKEN: token,
    });
    const r = await fetch(GZQCallbackUrl + '?callback=BTNFORMSIGNUP.DoOnAsyncClick', {
      method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body,
    });
    return { status: r.status, text: await r.text() };
  });
  assert.equal(reply.status, 200);
  assert.match(reply.text, /ZQInputs\.showErrors\("FORMNAME_INPUT",\{"FORMEMAIL":"Please enter a valid email address\.","FORMCONFIRM":"The passwords differ\."\}/);
  // the server's state: refused, with each field's message
  await page.reload();
  const text = await page.textContent('#LBLFORMRESULT');
  assert.equal(text, 'Refused:\nEmail: Please enter a valid email address.\nConfirm password: The passwords differ.\n');
  assert.equal(await page.getAttribute('#FORMEMAIL', 'class').then((c) => c.includes('zqinvalid')), true);
  await page.close();
  assert.deepEqual(errors, []);
});

test('the server\'s messages are shown in place when only the server refuses', async () => {
  const { page, errors } = await openForms();
  await page.fill('#FORMNAME_INPUT', 'Ada');
  await page.fill('#FORMEMAIL_INPUT', 'ada@example.com');
  await page.fill('#FORMPASSWORD_INPUT', 'long enough');
  await page.fill('#FORMCONFIRM_INPUT', 'long enough');
  await page.selectOption('#FORMCOUNTRY_INPUT', { label: 'Japan' });
  await page.check('#FORMTERMS_INPUT');
  // the browser's rule taken away (a client that does not check): the server still does
  await page.evaluate(() => jQuery('#FORMEMAIL_INPUT').rules('remove'));
  await page.fill('#FORMEMAIL_INPUT', 'nobody');
  await page.click('#BTNFORMSIGNUP');
  const label = messageOf(page, 'FORMEMAIL_INPUT');
  await label.waitFor({ state: 'visible' });
  assert.equal(await label.textContent(), 'Please enter a valid email address.');
  await page.waitForFunction(() => document.getElementById('LBLFORMRESULT').textContent.startsWith('Refused:'));
  // fixed: the server takes the message away and the handler gets the values
  await page.fill('#FORMEMAIL_INPUT', 'ada@example.com');
  // (the messages move the button while the field loses its focus: the click
  // is given to the button itself)
  await page.dispatchEvent('#BTNFORMSIGNUP', 'click');
  await page.waitForFunction(() => document.getElementById('LBLFORMRESULT').textContent.startsWith('Received:'));
  await label.waitFor({ state: 'hidden' });
  await page.close();
  assert.deepEqual(errors, []);
});
