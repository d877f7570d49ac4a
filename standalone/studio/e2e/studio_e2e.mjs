// maploom studio end to end: the page in headless Chromium, driven as a person drives it
// (clicks, typing, drags, the colour picker, the dialogs), against a studio started on the
// example scene. Only 127.0.0.1 is contacted; every wait is bounded.
//
//   node studio_e2e.mjs --maploom BUILD/maploom --source SOURCE_DIR [--screenshot FILE]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  WAIT, arg, box as boxOf, check, harness, imageVersion as versionOf, maploom, newImage as newImageOf,
  pickButton, pickInView as pickInViewOf, rawRequest, ready, source,
} from './harness.mjs';

const h = await harness();
const screenshotPath = arg('--screenshot');
const work = h.tempFolder();
const scene = path.join(source, 'examples', 'example.json');

try {
  const studio = await h.startStudio(scene, { cwd: work });
  const { address, origin, token, port } = studio;

  await h.test('a request without the token, from another origin or for another host is refused', async () => {
    const host = { Host: `127.0.0.1:${port}` };
    const cases = [
      [`${origin}/api/state`, host, 403],
      [`${origin}/api/state`, { ...host, Cookie: `maploom-studio-${port}=${token}` }, 403],  // no cookie is read
      [`${origin}/api/events`, host, 403],
      [`${origin}/api/image.png?ticket=${token.slice(0, 32)}`, host, 403],  // not a ticket the studio gave
      [`${origin}/api/state?token=${token}`, { ...host, Origin: 'http://evil.example' }, 403],
      [`${origin}/api/state?token=${token}`, { Host: `rebound.example:${port}` }, 403],
      [`${origin}/?token=${token}`, { Host: `rebound.example:${port}` }, 403],
      [`${origin}/api/state?token=wrong${token.slice(5)}`, host, 403],
      [`${origin}/api/state?token=${token}`, host, 200],
      [`${origin}/api/state`, { ...host, 'X-Maploom-Token': token }, 200],
      [`${origin}/api/state?token=${token}`, { Host: `localhost:${port}`, Origin: `http://localhost:${port}` }, 200],
      [`${origin}/`, host, 200],  // the page's own files hold no secret
    ];
    for (const [url, headers, status] of cases) {
      const got = (await rawRequest(url, headers)).status;
      check(got === status, `${JSON.stringify(headers).replace(token, 'TOKEN')} ${url.replace(token, 'TOKEN')}: ${got}, expected ${status}`);
    }
  });

  const { context, page } = await h.browser();
  await page.goto(address);

  const pick = pickButton(page);
  const box = (id) => boxOf(page, id);
  const imageWindow = page.locator('#image-window');
  const image = page.locator('#image');
  const dialog = page.locator('#message-box');
  const imageVersion = () => versionOf(page);
  const newImage = (after) => newImageOf(page, after);
  const pickInView = (view) => pickInViewOf(page, view);
  async function imageShot() {
    await page.locator('#image-zoom-1').click();
    return image.screenshot();
  }

  await h.test('the page draws the panel from the template with the host\'s first state', async () => {
    await ready(page);
    check((await pick.textContent()) === 'Pick Object', 'Pick Object caption');
    check(await box(1019).isChecked(), 'Texture Map Triangles ticked');
    check(await box(1015).isChecked() && await box(1015).isDisabled(), 'Use Mat ID ticked and disabled');
    check(!(await box(1021).isChecked()) && await box(1021).isEnabled(), 'Spline Blending clear and enabled');
    check((await page.locator('input.cust-edit[data-id="1028"]').inputValue()) === '640', 'width 640');
    check((await page.locator('input.swatch[data-id="1041"]').inputValue()) === '#ff0000', 'tick colour red');
    check(await imageWindow.isHidden(), 'no image window before a pick');
    check(await page.locator('#file-fields').isHidden(), 'no file name field outside the file dialog');
  });

  await h.test('right-click and Escape end the pick mode; clicking the node in a viewport picks it', async () => {
    await pick.click();
    await page.waitForSelector('.viewports.picking', WAIT);
    await page.locator('.view[data-view="Front"] canvas').click({ button: 'right', position: { x: 20, y: 20 } });
    await page.waitForSelector('.viewports:not(.picking)', WAIT);
    check(!(await pick.evaluate((b) => b.classList.contains('pressed'))), 'button released after right-click');
    await pick.click();
    await page.waitForSelector('.viewports.picking', WAIT);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.viewports:not(.picking)', WAIT);
    // An empty spot picks nothing and leaves the mode on.
    await pick.click();
    await page.waitForSelector('.viewports.picking', WAIT);
    await page.locator('.view[data-view="Top"] canvas').click({ position: { x: 3, y: 3 } });
    await page.waitForTimeout(300);
    check(await page.locator('.viewports.picking').count() === 1, 'still picking after a miss');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.viewports:not(.picking)', WAIT);

    await pickInView('Top');
    await page.waitForFunction(() => document.querySelector('button.cust-button[data-id="1002"]').textContent === 'Box', null, WAIT);
    await imageWindow.waitFor({ state: 'visible', ...WAIT });
    await newImage(0);
    check((await page.locator('#image-info').textContent()).startsWith('640 \u00d7 480'), 'a 640 x 480 image');
  });

  await h.test('ticking and unticking a box redraws the image, and the page shows the host\'s tick', async () => {
    const before = await imageShot();
    const v0 = await imageVersion();
    await box(1020).click();  // Overlay Wireframe
    await newImage(v0);
    check(await box(1020).isChecked(), 'Overlay Wireframe ticked by the host');
    const ticked = await imageShot();
    check(!ticked.equals(before), 'the image changed when the wireframe was laid over');
    const v1 = await imageVersion();
    await box(1020).click();
    await newImage(v1);
    check(!(await box(1020).isChecked()), 'Overlay Wireframe cleared');
    check((await imageShot()).equals(before), 'unticking draws the first image again');
    // A disabled box cannot be operated: Use Mat ID stays ticked.
    await box(1015).click({ force: true });
    await page.waitForTimeout(200);
    check(await box(1015).isChecked(), 'Use Mat ID unchanged');
  });

  await h.test('dragging the width spinner and typing a height resize the image', async () => {
    const spinner = page.locator('.spinner[data-id="1048"]');
    const r = await spinner.boundingBox();
    await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2 - 2 * i);
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector('input.cust-edit[data-id="1028"]').value === '650', null, WAIT);
    await page.waitForFunction(() => document.getElementById('image-info').textContent.startsWith('650 \u00d7 480'), null, WAIT);
    const height = page.locator('input.cust-edit[data-id="1030"]');
    await height.fill('300');
    await height.press('Enter');
    await page.waitForFunction(() => document.getElementById('image-info').textContent.startsWith('650 \u00d7 300'), null, WAIT);
    check((await height.inputValue()) === '300', 'height edit shows the host value');
  });

  await h.test('picking a colour redraws with it', async () => {
    const v = await imageVersion();
    await page.locator('input.swatch[data-id="1039"]').fill('#ff0000');
    await newImage(v);
    check((await page.locator('input.swatch[data-id="1039"]').inputValue()) === '#ff0000', 'background swatch red');
  });

  await h.test('the Time Warning: Cancel changes nothing, OK turns spline blending on', async () => {
    const v = await imageVersion();
    await box(1021).click();
    await dialog.waitFor({ state: 'visible', ...WAIT });
    check((await page.locator('#message-caption').textContent()) === 'Time Warning', 'caption');
    check((await page.locator('#message-text').textContent()).startsWith('Spline Image Mosiacing can take a few Minutes'), 'text');
    check(await page.locator('#file-fields').isHidden(), 'a message box shows no file name field');
    await dialog.locator('button', { hasText: 'Cancel' }).click();
    await dialog.waitFor({ state: 'hidden', ...WAIT });
    await page.waitForTimeout(300);
    check(!(await box(1021).isChecked()), 'still off after Cancel');
    check((await imageVersion()) === v, 'no redraw after Cancel');
    await box(1021).click();
    await dialog.waitFor({ state: 'visible', ...WAIT });
    await dialog.locator('button', { hasText: 'OK' }).click();
    await newImage(v);
    check(await box(1021).isChecked(), 'on after OK');
  });

  await h.test('closing the image window stops redraws until the next pick reopens it', async () => {
    await page.locator('#image-close').click();
    await imageWindow.waitFor({ state: 'hidden', ...WAIT });
    const v = await imageVersion();
    await box(1017).click();  // Mark open edges: off
    await page.waitForFunction(() => !document.querySelector('input[type=checkbox][data-id="1017"]').checked, null, WAIT);
    await page.waitForTimeout(300);
    check(await imageWindow.isHidden(), 'the window stays closed');
    check((await imageVersion()) === v, 'no redraw without a window');
    await pickInView('Front');
    await imageWindow.waitFor({ state: 'visible', ...WAIT });
    await newImage(v);
  });

  await h.test('Save Image writes what maploom render writes for the same settings, and says when it is done', async () => {
    await page.locator('button.cust-button[data-id="1003"]').click();
    await dialog.waitFor({ state: 'visible', ...WAIT });
    check((await page.locator('#message-caption').textContent()) === 'Select File', 'file dialog caption');
    check(await page.locator('#file-fields').isVisible(), 'the file dialog shows its name field');
    const name = page.locator('#file-name');
    await name.fill('../outside.png');
    await dialog.locator('button', { hasText: 'Save' }).click();
    await page.waitForFunction(() => document.getElementById('file-error').textContent.includes('outside'), null, WAIT);
    await name.fill('studio-saved.png');
    await dialog.locator('button', { hasText: 'Save' }).click();
    await dialog.waitFor({ state: 'hidden', ...WAIT });
    const saved = path.join(work, 'studio-saved.png');
    await page.locator('.notice.info', { hasText: 'Saved studio-saved.png (650 \u00d7 300)' }).waitFor(WAIT);
    check(fs.existsSync(saved), 'the file was written in the start folder when the page said so');
    check(!fs.existsSync(path.join(path.dirname(work), 'outside.png')), 'nothing written outside');
    const reference = path.join(work, 'reference.png');
    execFileSync(maploom, ['render', scene, '-o', reference, '--node', 'Box', '--width', '650', '--height', '300',
      '--background', '#ff0000', '--spline', '--yes', '--no-open-edges', '--as-written', '-q'], { timeout: 60000 });
    check(fs.readFileSync(saved).equals(fs.readFileSync(reference)), 'the saved file equals the rendered one');
  });

  await h.test('the image downloads as a 16-bit PNG', async () => {
    const [download] = await Promise.all([page.waitForEvent('download', WAIT), page.locator('#image-download').click()]);
    const png = fs.readFileSync(await download.path());
    check(png.readUInt32BE(12) === 0x49484452 && png[24] === 16, `bit depth ${png[24]}`);
  });

  await h.test('Help opens the shipped help page in a new tab', async () => {
    const [help] = await Promise.all([
      context.waitForEvent('page', WAIT),
      page.locator('button.cust-button[data-id="1004"]').click(),
    ]);
    await help.waitForLoadState('load', WAIT);
    check(new URL(help.url()).pathname === '/help/help.html', help.url());
    check(!help.url().includes(token), 'the help tab\'s address holds no token');
    check((await help.content()).length > 100, 'help page content');
    await help.close();
  });

  if (screenshotPath) await page.screenshot({ path: screenshotPath });

  await h.test('a second window is turned away while the first is open', async () => {
    const second = await context.newPage();
    await second.goto(address);
    await second.locator('#blocked').waitFor({ state: 'visible', timeout: 15000 });
    await second.close();
  });

  await h.test('the page raised no script errors', async () => {
    check(page.errors.length === 0, page.errors.join('; '));
  });
} catch (e) {
  h.fail(e);
}
await h.finish();
