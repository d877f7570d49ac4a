// The browser tests' common ground: finds Chromium and playwright-core (or skips), starts
// maploom studio on a scene, opens headless Chromium on it, runs named tests and prints
// "N passed, N failed". Only loopback addresses are ever contacted; every wait is bounded,
// and the whole run ends by itself after `limitMs`.
//
//   node FILE.mjs --maploom BUILD/maploom --source SOURCE_DIR [--screenshot FILE]
//
// Exits 77 (skipped) with a message when Chromium or node_modules are missing, unless
// MAPLOOM_BROWSER_TESTS=1 demands them (CI), when it fails instead.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const arg = (name) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : undefined; };
export const maploom = path.resolve(arg('--maploom') || 'build/maploom');
export const source = path.resolve(arg('--source') || '.');
export const WAIT = { timeout: 10000 };

export function check(condition, message) { if (!condition) throw new Error(message); }

function skip(reason) {
  if (process.env.MAPLOOM_BROWSER_TESTS === '1') {
    console.error(`FAILED: ${reason} (MAPLOOM_BROWSER_TESTS=1 needs it)`);
    process.exit(1);
  }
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

// One raw request with the given headers (Host included), answering { status, body }.
export function rawRequest(url, headers = {}, method = 'GET', body = null) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = http.request({ host: '127.0.0.1', port: u.port, path: u.pathname + u.search, method, headers, timeout: 5000 }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, body: text, headers: res.headers }));
    });
    req.on('timeout', () => req.destroy(new Error('timed out')));
    req.on('error', reject);
    req.end(body);
  });
}

// Starts maploom studio on `scene` in `cwd`; answers its address and what it printed. The
// child goes into `studios`, which the harness ends at the finish.
function startStudio(scene, { cwd, args = [] } = {}, studios) {
  return new Promise((resolve, reject) => {
    const child = spawn(maploom, ['studio', scene, '--no-browser', ...args], { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    studios.push(child);
    const run = { child, out: '', err: '' };
    const timer = setTimeout(() => reject(new Error(`the studio printed no address in 20 s: ${run.out}${run.err}`)), 20000);
    child.stdout.on('data', (d) => {
      run.out += d;
      const m = run.out.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/);
      if (m && !run.address) {
        clearTimeout(timer);
        const u = new URL(m[0]);
        Object.assign(run, { address: m[0], origin: u.origin, port: u.port, token: u.searchParams.get('token') });
        resolve(run);
      }
    });
    child.stderr.on('data', (d) => { run.err += d; });
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('exit', (code) => { clearTimeout(timer); if (!run.address) reject(new Error(`the studio ended with ${code}: ${run.out}${run.err}`)); });
  });
}

// A headless Chromium with its own profile that reaches loopback addresses only; its
// page collects the script errors it raises in `page.errors`.
async function openBrowser(chromium, executablePath, profile, contexts, { width = 1280, height = 820, colorScheme = 'light' } = {}) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    chromiumSandbox: typeof process.getuid === 'function' && process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width, height },
    colorScheme,
  });
  contexts.push(context);
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.protocol === 'data:' || url.protocol === 'blob:' || url.hostname === '127.0.0.1' || url.hostname === 'localhost')
      return route.continue();
    return route.abort();
  });
  const page = context.pages()[0] || (await context.newPage());
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  return { context, page };
}

export async function harness({ limitMs = 240000 } = {}) {
  const chromiumPath = findChromium();
  if (!chromiumPath) skip('no chromium on PATH (scripts/deps.sh installs it with MAPLOOM_BROWSER_TESTS=1)');
  let chromium;
  try {
    ({ chromium } = await import(path.join(here, 'node_modules', 'playwright-core', 'index.mjs')));
  } catch (e) {
    skip(`playwright-core is not installed (run scripts/studio-test-deps.sh): ${e.message}`);
  }

  const folders = [];
  const studios = [];
  const contexts = [];
  let passed = 0, failed = 0;
  const cleanup = () => {
    for (const s of studios) if (s.exitCode === null && s.signalCode === null) s.kill('SIGTERM');
    for (const f of folders) fs.rmSync(f, { recursive: true, force: true });
  };
  const deadline = setTimeout(() => {
    console.error(`FAILED: the browser tests took longer than ${limitMs / 1000} s`);
    cleanup();
    process.exit(1);
  }, limitMs);

  const h = {
    tempFolder(prefix = 'maploom-studio-e2e-') {
      const f = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
      folders.push(f);
      return f;
    },

    startStudio: (scene, options) => startStudio(scene, options, studios),
    browser: (options) => openBrowser(chromium, chromiumPath, h.tempFolder('maploom-studio-profile-'), contexts, options),

    async test(name, body) {
      try {
        await body();
        passed++;
        console.log(`ok      ${name}`);
      } catch (e) {
        failed++;
        console.log(`FAILED  ${name}\n        ${String(e.stack || e).split('\n').slice(0, 5).join('\n        ')}`);
      }
    },

    fail(e) {
      failed++;
      console.log(`FAILED  setting up: ${e.stack || e}`);
    },

    async finish() {
      for (const c of contexts) await c.close().catch(() => {});
      cleanup();
      clearTimeout(deadline);
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed ? 1 : 0);
    },
  };
  return h;
}

// ---- What most tests do with the page.

// Waits until the panel is drawn from the host's first state.
export async function ready(page) {
  await page.waitForSelector('.rollup[data-title="Maploom"]', WAIT);
  await page.waitForFunction(() => Number(document.getElementById('viewports').dataset.drawn || 0) > 0, null, WAIT);
}

export const pickButton = (page) => page.locator('button.cust-button[data-id="1002"]');
export const box = (page, id) => page.locator(`input[type=checkbox][data-id="${id}"]`);

// The version of the image shown, once the newest announced one has loaded (or, with the
// window closed, the last one shown).
export async function imageVersion(page) {
  await page.waitForFunction(() => {
    const img = document.getElementById('image');
    const win = document.getElementById('image-window');
    return win.hidden || !win.dataset.version || (img.dataset.version === win.dataset.version && img.complete);
  }, null, WAIT);
  return Number(await page.locator('#image').getAttribute('data-version'));
}

// Waits until the image window shows a newer image than `after`, fully loaded, and no newer
// one has been announced.
export async function newImage(page, after) {
  await page.waitForFunction((v) => {
    const img = document.getElementById('image');
    return Number(img.dataset.version) > v && img.dataset.version === document.getElementById('image-window').dataset.version &&
      img.complete && img.naturalWidth > 0;
  }, after, WAIT);
}

// The box around the light wireframe pixels a view draws (geometric nodes are drawn light
// grey, other nodes blue), in CSS pixels; null when it draws none.
export async function wireframeBox(page, view) {
  return page.locator(`.view[data-view="${view}"] canvas`).evaluate((c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = 4 * (y * c.width + x);
        if (d[i + 3] > 200 && d[i] > 200 && d[i + 1] > 200 && d[i + 2] > 200) {
          x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
        }
      }
    const r = c.width / c.clientWidth;
    return x1 < 0 ? null : { x0: x0 / r, y0: y0 / r, x1: x1 / r, y1: y1 / r, width: (x1 - x0) / r, height: (y1 - y0) / r,
      viewWidth: c.clientWidth, viewHeight: c.clientHeight };
  });
}

export async function wireframeCentre(page, view) {
  const b = await wireframeBox(page, view);
  return b && { x: (b.x0 + b.x1) / 2, y: (b.y0 + b.y1) / 2 };
}

export async function startPicking(page) {
  await pickButton(page).click();
  await page.waitForSelector('.viewports.picking', WAIT);
}

export async function pickInView(page, view) {
  await startPicking(page);
  const centre = await wireframeCentre(page, view);
  check(centre, `the ${view} view draws no wireframe`);
  await page.locator(`.view[data-view="${view}"] canvas`).click({ position: centre });
}
