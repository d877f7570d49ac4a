// maploom studio in headless Chromium with calibrated cameras (the crate and its twelve
// shipped photos): each camera drawn as a frustum in its label colour, on its own side of the
// crate; the Extras page's "Project from cameras" ticked and working as the other boxes; and
// after a pick the projection's report beside the image, its rows lighting their frustums.
//
//   node cameras_e2e.mjs --maploom BUILD/maploom --source SOURCE_DIR [--screenshot FILE]
import path from 'node:path';
import {
  WAIT, arg, box, check, harness, imageVersion, newImage, pickInView, rawRequest, ready, source, wireframeBox,
} from './harness.mjs';

const h = await harness();
const work = h.tempFolder();
const screenshotPath = arg('--screenshot');
const PROJECT_FROM_CAMERAS = 1509;

// The drawn pixels of a view nearest each camera colour (within a small distance; the
// wireframe is grey, the background transparent): per colour, how many and their centre, in
// CSS pixels.
async function colourPixels(page, view, colours) {
  return page.locator(`.view[data-view="${view}"] canvas`).evaluate((c, hex) => {
    const rgb = hex.map((s) => [1, 3, 5].map((i) => parseInt(s.slice(i, i + 2), 16)));
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const found = rgb.map(() => ({ count: 0, x: 0, y: 0 }));
    const r = c.width / c.clientWidth;
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = 4 * (y * c.width + x);
        if (d[i + 3] < 100) continue;
        let best = -1, bestDistance = 24;
        rgb.forEach((k, j) => {
          const distance = Math.hypot(d[i] - k[0], d[i + 1] - k[1], d[i + 2] - k[2]);
          if (distance < bestDistance) { best = j; bestDistance = distance; }
        });
        if (best < 0) continue;
        found[best].count++;
        found[best].x += x / r;
        found[best].y += y / r;
      }
    return found.map((f) => ({ count: f.count, x: f.x / (f.count || 1), y: f.y / (f.count || 1) }));
  }, colours);
}

// Zooms a view out with the wheel until the cameras, some 3.7 crate sides from it, are in.
async function zoomOut(page, view) {
  const r = await page.locator(`.view[data-view="${view}"] canvas`).boundingBox();
  await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
  for (let i = 0; i < 5; i++) await page.mouse.wheel(0, 300);
  await page.mouse.move(5, 5);
}

try {
  const studio = await h.startStudio(path.join(source, 'examples', 'models', 'crate.obj'), {
    cwd: work, args: ['--cameras', path.join(source, 'examples', 'cameras', 'crate', 'sparse')],
  });
  const api = async (route) => JSON.parse((await rawRequest(`${studio.origin}${route}`, { 'X-Maploom-Token': studio.token })).body);
  const { cameras } = await api('/api/scene');
  check(cameras.length === 12, `${cameras.length} cameras`);
  const colours = cameras.map((c) => c.colour);
  const { page } = await h.browser({ width: 1400, height: 900 });
  await page.goto(studio.address);
  await ready(page);

  await h.test('each camera is a frustum in its colour on its own side of the crate, the views framed on the crate', async () => {
    const crate = await wireframeBox(page, 'Top');
    check(crate && crate.width > 0.6 * Math.min(crate.viewWidth, crate.viewHeight),
      `the crate fills the Top view as without cameras: ${JSON.stringify(crate)}`);
    await zoomOut(page, 'Top');
    await zoomOut(page, 'Perspective');
    const small = await wireframeBox(page, 'Top');
    const middle = { x: (small.x0 + small.x1) / 2, y: (small.y0 + small.y1) / 2 };
    const drawn = await colourPixels(page, 'Top', colours);
    cameras.forEach((c, i) => {
      check(drawn[i].count > 20, `${c.name}: ${drawn[i].count} pixels of ${c.colour} in the Top view`);
      // Seen from the top (x right, y up), the frustum lies towards the camera from the crate.
      const toward = [c.centre[0] - 0.5, c.centre[1] - 0.5], length = Math.hypot(...toward);
      if (length < 1) return;  // nearly overhead
      const seen = [drawn[i].x - middle.x, -(drawn[i].y - middle.y)];
      const cos = (seen[0] * toward[0] + seen[1] * toward[1]) / (Math.hypot(...seen) * length);
      check(cos > 0.9, `${c.name} drawn at ${JSON.stringify(drawn[i])}, not towards (${toward}) from the crate at ${JSON.stringify(middle)}`);
    });
    const perspective = await colourPixels(page, 'Perspective', colours);
    check(perspective.filter((p) => p.count > 0).length >= 6, `the perspective view draws ${perspective.filter((p) => p.count > 0).length} frustums`);
  });

  await h.test('Project from cameras is ticked on the Extras page, and after a pick the report stands beside the image', async () => {
    const projection = box(page, PROJECT_FROM_CAMERAS);
    check(await projection.isVisible() && await projection.isChecked(), 'Project from cameras shows, ticked');
    await page.mouse.move(5, 300);  // over no view: Home frames them all
    await page.keyboard.press('Home');
    await pickInView(page, 'Top');
    const report = page.locator('#projection-report');
    await report.waitFor({ state: 'visible', ...WAIT });
    const reportBox = await report.boundingBox(), imageBox = await page.locator('#image-view').boundingBox();
    check(reportBox.x >= imageBox.x + imageBox.width - 1, 'the report stands beside the image');
    const { projection: figures } = await api('/api/state');
    const rows = await report.locator('tr[data-camera]').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    check(rows.length === 12, `${rows.length} camera rows`);
    rows.forEach((cells, i) => {
      check(cells[0] === figures.cameras[i].name && cells[1] === figures.cameras[i].texels.toLocaleString('en-US'),
        `row ${i}: ${cells.join(' | ')} vs ${JSON.stringify(figures.cameras[i])}`);
    });
    const text = await report.textContent();
    for (const want of [`${figures.facesUnseen} of ${figures.faces}`, figures.texelsUnseen.toLocaleString('en-US'),
      figures.seamStep.before.toFixed(2), figures.seamStep.after.toFixed(2), 'levelled', 'merge'])
      check(text.includes(want), `"${want}" not in the report: ${text}`);

    // Pointing at a row draws that camera's frustum bold.
    for (const name of ['Top', 'Right', 'Perspective']) await zoomOut(page, name);  // the image covers the others
    const before = (await colourPixels(page, 'Top', colours))[0].count;
    await report.locator('tr[data-camera="0"]').hover();
    const lit = (await colourPixels(page, 'Top', colours))[0].count;
    check(before > 0 && lit > 1.8 * before, `${cameras[0].name}: ${before} pixels, ${lit} when its row is pointed at`);
    await page.mouse.move(5, 5);
    if (screenshotPath) await page.screenshot({ path: screenshotPath });

    // Unticked, the image is drawn from the texture and has no report; ticked, again.
    for (const ticked of [false, true]) {
      const version = await imageVersion(page);
      await projection.click();
      await newImage(page, version);
      check(await projection.isChecked() === ticked, `Project from cameras ${ticked ? 'ticked' : 'unticked'}`);
      await page.waitForFunction((want) => document.getElementById('projection-report').hidden === !want, ticked, WAIT);
    }
    check(page.errors.length === 0, page.errors.join('; '));
  });
} catch (e) {
  h.fail(e);
}
await h.finish();
