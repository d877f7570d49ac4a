// maploom studio in headless Chromium: the tools around the panel on the example scene —
// framing the views (Home, double-click), the outliner, spinners from the keyboard and the
// wheel, tab order, the status line and progress bar, the image window's background and
// size, the light and dark schemes, folding and side-by-side pages.
//
//   node tools_e2e.mjs --maploom BUILD/maploom --source SOURCE_DIR
import path from 'node:path';
import {
  WAIT, box, check, harness, imageVersion, newImage, pickButton, pickInView, ready, source, startPicking, wireframeBox,
} from './harness.mjs';

const h = await harness();
const work = h.tempFolder();
const scene = path.join(source, 'examples', 'example.json');
const near = (a, b, tolerance = 1.5) => Math.abs(a - b) <= tolerance;

// Every text the status line shows and whether the progress bar was ever shown, from the
// page's first moment.
function watchActivity() {
  window.statusTexts = [];
  window.progressShown = false;
  window.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    const bar = document.getElementById('progress');
    new MutationObserver(() => { if (status.textContent) window.statusTexts.push(status.textContent); })
      .observe(status, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => { if (!bar.hidden) window.progressShown = true; }).observe(bar, { attributes: true });
  });
}

try {
  const studio = await h.startStudio(scene, { cwd: work });
  const { page } = await h.browser();
  await page.addInitScript(watchActivity);
  await page.goto(studio.address);
  await ready(page);
  const view = (name) => page.locator(`.view[data-view="${name}"] canvas`);

  await h.test('the views are framed on the geometric nodes, not on the camera and the light', async () => {
    // The example: a 2 x 1.5 x 1 box at the origin, a camera at (5, -5, 4), a light at (0, 0, 10).
    // Framed on the box alone, it spans 80 % of the Top view along its limiting side.
    const b = await wireframeBox(page, 'Top');
    check(b, 'the Top view draws the box');
    const scale = 0.8 * Math.min(b.viewWidth / 2, b.viewHeight / 1.5);
    check(near(b.width, 2 * scale, 2) && near(b.height, 1.5 * scale, 2),
      `box ${b.width.toFixed(1)} x ${b.height.toFixed(1)} px, expected ${(2 * scale).toFixed(1)} x ${(1.5 * scale).toFixed(1)}`);
  });

  await h.test('Home and a double-click frame a view again after zooming and panning', async () => {
    const fitted = {};
    for (const name of ['Top', 'Front', 'Perspective']) fitted[name] = await wireframeBox(page, name);
    const disturb = async (name) => {
      const r = await view(name).boundingBox();
      await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
      await page.mouse.wheel(0, -400);
      await page.mouse.down();
      await page.mouse.move(r.x + r.width / 2 + 40, r.y + r.height / 2 + 25, { steps: 4 });
      await page.mouse.up();
      const moved = await wireframeBox(page, name);
      check(!moved || !near(moved.x0, fitted[name].x0) || !near(moved.width, fitted[name].width), `${name} did not move`);
    };
    const same = async (name, how) => {
      const b = await wireframeBox(page, name);
      check(b && near(b.x0, fitted[name].x0) && near(b.y0, fitted[name].y0) && near(b.width, fitted[name].width),
        `${name} after ${how}: ${JSON.stringify(b)} vs ${JSON.stringify(fitted[name])}`);
    };
    // Home frames the view under the pointer only.
    await disturb('Top');
    await disturb('Front');
    const r = await view('Top').boundingBox();
    await page.mouse.move(r.x + 5, r.y + 5);
    await page.keyboard.press('Home');
    await same('Top', 'Home');
    const front = await wireframeBox(page, 'Front');
    check(!front || !near(front.width, fitted.Front.width), 'Home over Top left Front alone');
    // A double-click frames that view; Home over no view frames them all.
    await view('Front').dblclick({ position: { x: 5, y: 5 } });
    await same('Front', 'a double-click');
    await disturb('Perspective');
    await disturb('Top');
    await page.mouse.move(5, 300);  // over the panel
    await page.keyboard.press('Home');
    await same('Perspective', 'Home over the panel');
    await same('Top', 'Home over the panel');
  });

  await h.test('the outliner lists the nodes and picks by name through the pick mode and its filter', async () => {
    const item = (name) => page.locator('#outliner-list button', { hasText: name });
    const names = await page.locator('#outliner-list button').allTextContents();
    check(JSON.stringify(names) === JSON.stringify(['Box', 'Camera', 'Sun']), names.join(', '));
    // Finding by name.
    await page.locator('#outliner-find').fill('CA');
    check(await item('Camera').isVisible() && await item('Box').isHidden() && await item('Sun').isHidden(), 'find "CA"');
    await page.locator('#outliner-find').fill('');
    // Pointing at a name lights the node up in the views.
    await item('Box').hover();
    const lit = await view('Top').evaluate((c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let i = 0; i < d.length; i += 4) if (d[i] > 240 && d[i + 1] > 180 && d[i + 1] < 220 && d[i + 2] < 40) return true;
      return false;
    });
    check(lit, 'Box drawn in the highlight colour');
    // Outside the pick mode a name picks nothing (it is marked unavailable; clicked all the same).
    await item('Box').click({ force: true });
    await page.waitForTimeout(300);
    check((await pickButton(page).textContent()) === 'Pick Object' && await page.locator('#image-window').isHidden(), 'no pick outside the pick mode');
    // The filter turns the camera away; the box is picked, as by a click in a view.
    await startPicking(page);
    check((await item('Camera').getAttribute('aria-disabled')) === 'true', 'Camera unavailable');
    await item('Camera').click({ force: true });
    await page.waitForTimeout(300);
    check(await page.locator('.viewports.picking').count() === 1, 'still picking after the camera');
    await item('Box').click();
    await page.waitForFunction(() => document.querySelector('button.cust-button[data-id="1002"]').textContent === 'Box', null, WAIT);
    await page.locator('#image-window').waitFor({ state: 'visible', ...WAIT });
    await page.waitForSelector('.viewports:not(.picking)', WAIT);
    await newImage(page, 0);
  });

  await h.test('spinners step from the arrow keys, Page Up/Down and the mouse wheel', async () => {
    const width = page.locator('input.cust-edit[data-id="1028"]');
    const shows = (value) => page.waitForFunction((v) => document.querySelector('input.cust-edit[data-id="1028"]').value === v, value, WAIT);
    const cases = [['ArrowUp', '641'], ['PageUp', '651'], ['ArrowDown', '650'], ['PageDown', '640']];
    await width.focus();
    for (const [key, value] of cases) {
      await page.keyboard.press(key);
      await shows(value);
    }
    // Presses quicker than the host's answers add up.
    for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowUp');
    await shows('645');
    await page.waitForFunction(() => document.getElementById('image-info').textContent.startsWith('645 \u00d7 480'), null, WAIT);
    // The wheel over the spinner, and over its edit box.
    const spinner = page.locator('.spinner[data-id="1048"]');
    await spinner.hover();
    await page.mouse.wheel(0, 100);
    await shows('644');
    await width.hover();
    await page.mouse.wheel(0, -100);
    await shows('645');
    // The Extras' line width (1 to 16) from its box: the steps stop at its ends.
    const lineWidth = page.locator('input.cust-edit[data-id="1514"]');
    await lineWidth.focus();
    for (const [key, value] of [['PageDown', '1'], ['ArrowDown', '1'], ['PageUp', '11'], ['PageUp', '16'], ['ArrowUp', '16'], ['PageDown', '6']]) {
      await page.keyboard.press(key);
      await page.waitForTimeout(150);
      await page.waitForFunction((v) => document.querySelector('input.cust-edit[data-id="1514"]').value === v, value, WAIT);
    }
    await lineWidth.fill('1');
    await lineWidth.press('Enter');
    await page.waitForFunction(() => document.querySelector('input.cust-edit[data-id="1514"]').value === '1', null, WAIT);
  });

  await h.test('Tab moves through the controls top to bottom as drawn', async () => {
    await page.locator('.rollup[data-title="Maploom"] .rollup-title').focus();
    const tops = [];
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press('Tab');
      const at = await page.evaluate(() => {
        const el = document.activeElement?.closest('.control');
        const rollup = el?.closest('.rollup');
        return rollup?.dataset.title === 'Maploom'
          ? { id: el.dataset.id, top: el.getBoundingClientRect().top, left: el.getBoundingClientRect().left } : null;
      });
      if (!at) break;
      tops.push(at);
    }
    check(tops.length >= 15, `only ${tops.length} stops`);
    for (let i = 1; i < tops.length; i++)
      check(tops[i].top > tops[i - 1].top - 1 || (near(tops[i].top, tops[i - 1].top, 6) && tops[i].left > tops[i - 1].left),
        `stop ${i} (${tops[i].id}) above stop ${i - 1} (${tops[i - 1].id})`);
    check(tops[0].id === '1028' && tops.at(-1).id === '1004', `first ${tops[0].id}, last ${tops.at(-1).id}`);
  });

  await h.test('the status line names what is done in words, and the bar follows the host\'s progress', async () => {
    await page.evaluate(() => { window.statusTexts.length = 0; window.progressShown = false; });
    const v = await imageVersion(page);
    await box(page, 1020).click();  // Overlay Wireframe
    await newImage(page, v);
    await box(page, 1020).click();
    await newImage(page, v + 1);
    const texts = await page.evaluate(() => window.statusTexts);
    check(texts.some((t) => t.includes('Overlay Wireframe')), `no status naming the box: ${texts.join(' | ')}`);
    check(!texts.some((t) => /\b\d{4}\b/.test(t)), `an internal id in the status: ${texts.join(' | ')}`);
    check(await page.evaluate(() => window.progressShown), 'the progress bar was never shown');
  });

  await h.test('the image window shows the background colour or the checkerboard', async () => {
    const imageView = page.locator('#image-view');
    const backdrop = page.locator('#image-backdrop');
    await page.locator('input.swatch[data-id="1039"]').fill('#3366cc');
    await page.waitForFunction(() => document.querySelector('input.swatch[data-id="1039"]').value === '#3366cc', null, WAIT);
    check(await imageView.evaluate((e) => e.classList.contains('checkerboard')), 'checkerboard first');
    await backdrop.click();
    check(!(await imageView.evaluate((e) => e.classList.contains('checkerboard'))), 'no checkerboard');
    // The colour comes back with the state of the swatch's change, which may still be on its way.
    await page.waitForFunction(
      () => getComputedStyle(document.querySelector('#image-view')).backgroundColor === 'rgb(51, 102, 204)', null, WAIT)
      .catch(() => {});
    check((await imageView.evaluate((e) => getComputedStyle(e).backgroundColor)) === 'rgb(51, 102, 204)', 'background colour shown');
    check((await backdrop.getAttribute('aria-pressed')) === 'true', 'toggle pressed');
    await backdrop.click();
    check(await imageView.evaluate((e) => e.classList.contains('checkerboard')), 'checkerboard again');
  });

  await h.test('the image window stays inside a smaller window and keeps a fitted image whole', async () => {
    const inside = async (size) => {
      const win = await page.locator('#image-window').boundingBox();
      const viewBox = await page.locator('#image-view').boundingBox();
      const img = await page.locator('#image').boundingBox();
      check(win.x >= 0 && win.y >= 0 && win.x + win.width <= size.width + 1 && win.y + win.height <= size.height + 1,
        `window ${JSON.stringify(win)} outside ${JSON.stringify(size)}`);
      check(img.x >= viewBox.x - 1 && img.y >= viewBox.y - 1 && img.x + img.width <= viewBox.x + viewBox.width + 1 &&
        img.y + img.height <= viewBox.y + viewBox.height + 1, `image ${JSON.stringify(img)} not whole in ${JSON.stringify(viewBox)}`);
    };
    await page.locator('#image-fit').click();
    // Moved to the right-hand edge by its title bar, then the window shrinks.
    const bar = await page.locator('.image-title .image-caption').boundingBox();
    await page.mouse.move(bar.x + 5, bar.y + 5);
    await page.mouse.down();
    await page.mouse.move(bar.x + 200, bar.y + 300, { steps: 5 });
    await page.mouse.up();
    for (const size of [{ width: 900, height: 600 }, { width: 700, height: 480 }]) {
      await page.setViewportSize(size);
      await page.waitForTimeout(200);
      await inside(size);
    }
    await page.setViewportSize({ width: 1280, height: 820 });
  });

  await h.test('pages fold away, and on a wide window stand side by side', async () => {
    const extras = page.locator('.rollup[data-title="Maploom Extras"]');
    const main = page.locator('.rollup[data-title="Maploom"]');
    await main.locator('.rollup-title').click();
    check(await main.locator('.rollup-body').isHidden(), 'Maploom folded');
    check((await main.locator('.rollup-title').getAttribute('aria-expanded')) === 'false', 'aria-expanded');
    const folded = await extras.locator('.rollup-body').boundingBox();
    check(folded && folded.y < 120, `Extras page at ${folded?.y}`);
    await main.locator('.rollup-title').click();
    check(await main.locator('.rollup-body').isVisible(), 'Maploom open again');
    // On a wide window both pages are open beside each other, without scrolling.
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.waitForTimeout(200);
    const a = await main.boundingBox(), b = await extras.boundingBox();
    check(b.x >= a.x + a.width && near(a.y, b.y, 2), `side by side: ${JSON.stringify(a)} ${JSON.stringify(b)}`);
    check(await extras.locator('input[type=checkbox][data-id="1501"]').isVisible(), 'Extras controls visible');
    check((await extras.locator('input[type=checkbox][data-id="1501"]').boundingBox()).y < 900, 'reachable without scrolling');
    await page.screenshot({ path: path.join(work, 'wide.png') });
    await page.setViewportSize({ width: 1280, height: 820 });
  });

  await h.test('a light and a dark scheme, the system\'s first and the chosen one kept', async () => {
    const back = () => page.evaluate(() => getComputedStyle(document.querySelector('.side')).backgroundColor);
    const light = await back();
    await page.locator('#scheme').click();
    check((await page.evaluate(() => document.documentElement.dataset.scheme)) === 'dark', 'dark chosen');
    const dark = await back();
    check(light !== dark, `panel ${light} in both schemes`);
    await page.reload();
    await ready(page);
    check((await back()) === dark, 'the choice is kept over a reload');
    await page.locator('#scheme').click();
    check((await back()) === light, 'back to light');
    // A browser that prefers dark opens dark.
    const other = await h.browser({ colorScheme: 'dark' });
    await other.page.goto(`${studio.origin}/`);
    await other.page.waitForSelector('.side');
    check((await other.page.evaluate(() => getComputedStyle(document.querySelector('.side')).backgroundColor)) === dark, 'dark by the system');
  });

  await h.test('the page raised no script errors', async () => {
    check(page.errors.length === 0, page.errors.join('; '));
  });
} catch (e) {
  h.fail(e);
}
await h.finish();
