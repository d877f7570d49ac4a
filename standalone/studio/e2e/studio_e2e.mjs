// maploom studio end to end: the page in headless Chromium, driven as a person drives it
// (clicks, typing, drags, the colour picker, the dialogs), against a studio started on the
// example scene. Only 127.0.0.1 is contacted; every wait is bounded.
//
//   node studio_e2e.mjs --maploom BUILD/maploom --source SOURCE_DIR [--screenshot FILE]
//
// Exits 77 (skipped) with a message when Chromium or node_modules are missing, unless
// MAPLOOM_BROWSER_TESTS=1 demands them (CI), when it fails instead.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const arg = (name) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : undefined; };
const maploom = path.resolve(arg('--maploom') || 'build/maploom');
const source = path.resolve(arg('--source') || '.');
const screenshotPath = arg('--screenshot');
const demanded = process.env.MAPLOOM_BROWSER_TESTS === '1';

function skip(reason) {
  if (demanded) { console.error(`FAILED: ${reason} (MAPLOOM_BROWSER_TESTS=1 needs it)`); process.exit(1); }
  console.log(`SKIPPED: ${reason}`);
  process.exit(77);
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  return null;
}

const chromiumPath = findChromium();
if (!chromiumPath) skip('no chromium on PATH (scripts/deps.sh installs it with MAPLOOM_BROWSER_TESTS=1)');
let chromium;
try {
  ({ chromium } = await import(path.join(here, 'node_modules', 'playwright-core', 'index.mjs')));
} catch (e) {
  skip('playwright-core is not installed (run scripts/studio-test-deps.sh)');
}

// The whole run is bounded: a hang anywhere ends it as a failure.
const deadline = setTimeout(() => { console.error('FAILED: the browser tests took longer than 240 s'); cleanup(); process.exit(1); }, 240000);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'maploom-studio-e2e-'));
const scene = path.join(source, 'examples', 'example.json');
let studio = null;
let context = null;

const folders = [work];
function cleanup() {
  if (studio && studio.exitCode === null) studio.kill('SIGTERM');
  for (const f of folders) fs.rmSync(f, { recursive: true, force: true });
}

// Starts maploom studio in the work folder and answers its address.
function startStudio() {
  return new Promise((resolve, reject) => {
    studio = spawn(maploom, ['studio', scene, '--no-browser'], { cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the studio printed no address in 20 s: ${out}`)), 20000);
    studio.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/);
      if (m) { clearTimeout(timer); resolve(m[0]); }
    });
    studio.stderr.on('data', (d) => process.stderr.write(`studio: ${d}`));
    studio.on('error', (e) => { clearTimeout(timer); reject(e); });
    studio.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the studio ended with ${code}: ${out}`)); });
  });
}

// One raw request with the given headers (Host included), answering the status.
function rawRequest(url, headers) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = http.request({ host: '127.0.0.1', port: u.port, path: u.pathname + u.search, headers, timeout: 5000 }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('timeout', () => req.destroy(new Error('timed out')));
    req.on('error', reject);
    req.end();
  });
}

let passed = 0;
let failed = 0;
async function test(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok      ${name}`);
  } catch (e) {
    failed++;
    console.log(`FAILED  ${name}\n        ${String(e.stack || e).split('\n').slice(0, 4).join('\n        ')}`);
  }
}
function check(condition, message) { if (!condition) throw new Error(message); }

const WAIT = { timeout: 10000 };

try {
  const address = await startStudio();
  const origin = new URL(address).origin;
  const token = new URL(address).searchParams.get('token');
  const port = new URL(address).port;

  await test('a request without the token, from another origin or for another host is refused', async () => {
    const cases = [
      [`${origin}/api/state`, { Host: `127.0.0.1:${port}` }, 403],
      [`${origin}/`, { Host: `127.0.0.1:${port}` }, 403],
      [`${origin}/api/state?token=${token}`, { Host: `127.0.0.1:${port}`, Origin: 'http://evil.example' }, 403],
      [`${origin}/api/state?token=${token}`, { Host: `rebound.example:${port}` }, 403],
      [`${origin}/api/state?token=wrong${token.slice(5)}`, { Host: `127.0.0.1:${port}` }, 403],
      [`${origin}/api/state?token=${token}`, { Host: `127.0.0.1:${port}` }, 200],
      [`${origin}/api/state?token=${token}`, { Host: `localhost:${port}`, Origin: `http://localhost:${port}` }, 200],
    ];
    for (const [url, headers, status] of cases) {
      const got = await rawRequest(url, headers);
      check(got === status, `${JSON.stringify(headers)} ${url.replace(token, 'TOKEN')}: ${got}, expected ${status}`);
    }
  });

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'maploom-studio-profile-'));
  folders.push(profile);
  context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    chromiumSandbox: typeof process.getuid === 'function' && process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 820 },
  });
  const page = context.pages()[0] || (await context.newPage());
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  // Nothing but the studio is ever contacted.
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.protocol === 'data:' || url.origin === origin) return route.continue();
    return route.abort();
  });
  await page.goto(address);

  const pick = page.locator('button.cust-button[data-id="1002"]');
  const box = (id) => page.locator(`input[type=checkbox][data-id="${id}"]`);
  const imageWindow = page.locator('#image-window');
  const image = page.locator('#image');
  const dialog = page.locator('#message-box');

  const imageVersion = async () => Number(await image.getAttribute('data-version'));
  // Waits until the image window shows a newer image than `after`, fully loaded.
  async function newImage(after) {
    await page.waitForFunction((v) => {
      const img = document.getElementById('image');
      return Number(img.dataset.version) > v && img.complete && img.naturalWidth > 0;
    }, after, WAIT);
  }
  async function imageShot() {
    await page.locator('#image-zoom-1').click();
    return image.screenshot();
  }
  // Where the viewport draws a geometric node: the middle of the light-grey wireframe
  // pixels in the Top view (other nodes are drawn in blue).
  async function wireframeCentre(view) {
    const canvas = page.locator(`.view[data-view="${view}"] canvas`);
    return canvas.evaluate((c) => {
      const g = c.getContext('2d');
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
      for (let y = 0; y < c.height; y++)
        for (let x = 0; x < c.width; x++) {
          const i = 4 * (y * c.width + x);
          if (d[i + 3] > 200 && d[i] > 200 && d[i + 1] > 200 && d[i + 2] > 200) {
            x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
          }
        }
      const ratio = c.width / c.clientWidth;
      return x1 < 0 ? null : { x: (x0 + x1) / 2 / ratio, y: (y0 + y1) / 2 / ratio };
    });
  }
  async function pickInView(view) {
    await pick.click();
    await page.waitForFunction(() => document.querySelector('button.cust-button[data-id="1002"]').classList.contains('pressed'), null, WAIT);
    const centre = await wireframeCentre(view);
    check(centre, `the ${view} view draws no wireframe`);
    await page.locator(`.view[data-view="${view}"] canvas`).click({ position: centre });
  }

  await test('the page draws the panel from the template with the host\'s first state', async () => {
    await page.waitForSelector('.rollup[data-title="Maploom"]', WAIT);
    check((await pick.textContent()) === 'Pick Object', 'Pick Object caption');
    check(await box(1019).isChecked(), 'Texture Map Triangles ticked');
    check(await box(1015).isChecked() && await box(1015).isDisabled(), 'Use Mat ID ticked and disabled');
    check(!(await box(1021).isChecked()) && await box(1021).isEnabled(), 'Spline Blending clear and enabled');
    check((await page.locator('input.cust-edit[data-id="1028"]').inputValue()) === '640', 'width 640');
    check((await page.locator('input.swatch[data-id="1041"]').inputValue()) === '#ff0000', 'tick colour red');
    check(await imageWindow.isHidden(), 'no image window before a pick');
    const tabOrder = await page.$$eval('.rollup[data-title="Maploom"] .control', (els) => els.map((e) => Number(e.dataset.id)));
    check(tabOrder.indexOf(1002) < tabOrder.indexOf(1028) && tabOrder.indexOf(1004) < tabOrder.indexOf(1018), 'template order kept');
  });

  await test('right-click and Escape end the pick mode; clicking the node in a viewport picks it', async () => {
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

  await test('ticking and unticking a box redraws the image, and the page shows the host\'s tick', async () => {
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

  await test('dragging the width spinner and typing a height resize the image', async () => {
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

  await test('picking a colour redraws with it', async () => {
    const v = await imageVersion();
    await page.locator('input.swatch[data-id="1039"]').fill('#ff0000');
    await newImage(v);
    check((await page.locator('input.swatch[data-id="1039"]').inputValue()) === '#ff0000', 'background swatch red');
  });

  await test('the Time Warning: Cancel changes nothing, OK turns spline blending on', async () => {
    const v = await imageVersion();
    await box(1021).click();
    await dialog.waitFor({ state: 'visible', ...WAIT });
    check((await page.locator('#message-caption').textContent()) === 'Time Warning', 'caption');
    check((await page.locator('#message-text').textContent()).startsWith('Spline Image Mosiacing can take a few Minutes'), 'text');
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

  await test('closing the image window stops redraws until the next pick reopens it', async () => {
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

  await test('Save Image writes what maploom render writes for the same settings', async () => {
    await page.locator('button.cust-button[data-id="1003"]').click();
    await dialog.waitFor({ state: 'visible', ...WAIT });
    check((await page.locator('#message-caption').textContent()) === 'Select File', 'file dialog caption');
    const name = page.locator('#file-name');
    await name.fill('../outside.png');
    await dialog.locator('button', { hasText: 'Save' }).click();
    await page.waitForFunction(() => document.getElementById('file-error').textContent.includes('outside'), null, WAIT);
    await name.fill('studio-saved.png');
    await dialog.locator('button', { hasText: 'Save' }).click();
    await dialog.waitFor({ state: 'hidden', ...WAIT });
    const saved = path.join(work, 'studio-saved.png');
    for (let i = 0; i < 50 && !fs.existsSync(saved); i++) await page.waitForTimeout(100);
    check(fs.existsSync(saved), 'the file was written in the start folder');
    check(!fs.existsSync(path.join(path.dirname(work), 'outside.png')), 'nothing written outside');
    const reference = path.join(work, 'reference.png');
    execFileSync(maploom, ['render', scene, '-o', reference, '--node', 'Box', '--width', '650', '--height', '300',
      '--background', '#ff0000', '--spline', '--yes', '--no-open-edges', '-q'], { timeout: 60000 });
    check(fs.readFileSync(saved).equals(fs.readFileSync(reference)), 'the saved file equals the rendered one');
  });

  await test('the image downloads as a 16-bit PNG', async () => {
    const href = await page.locator('#image-download').getAttribute('href');
    const response = await page.request.get(new URL(href, origin).href);
    check(response.status() === 200, `status ${response.status()}`);
    const png = await response.body();
    check(png.readUInt32BE(12) === 0x49484452 && png[24] === 16, `bit depth ${png[24]}`);
  });

  await test('Help opens the shipped help page in a new tab', async () => {
    const [help] = await Promise.all([
      context.waitForEvent('page', WAIT),
      page.locator('button.cust-button[data-id="1004"]').click(),
    ]);
    await help.waitForLoadState('load', WAIT);
    check(new URL(help.url()).pathname === '/help/help.html', help.url());
    check((await help.content()).length > 100, 'help page content');
    await help.close();
  });

  if (screenshotPath) await page.screenshot({ path: screenshotPath });

  await test('a second window is turned away while the first is open', async () => {
    const second = await context.newPage();
    await second.goto(address);
    await second.locator('#blocked').waitFor({ state: 'visible', timeout: 15000 });
    await second.close();
  });

  await test('the page raised no script errors', async () => {
    check(pageErrors.length === 0, pageErrors.join('; '));
  });
} catch (e) {
  failed++;
  console.log(`FAILED  setting up: ${e.stack || e}`);
} finally {
  if (context) await context.close().catch(() => {});
  cleanup();
  clearTimeout(deadline);
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
