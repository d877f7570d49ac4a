// maploom studio in headless Chromium: what the page says about the scene and its image —
// the command line's warnings beside the image (the scene's own from the start too), the
// "Defaults for real models" button, an image marked out of date after a --watch reload
// until the node is picked again, a notice for a deleted scene file, and the loading
// notice while a larger mesh's compact geometry comes.
//
//   node scene_e2e.mjs --maploom BUILD/maploom --source SOURCE_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  WAIT, box, check, harness, imageVersion, maploom, newImage, pickButton, pickInView, ready, source, wireframeBox,
} from './harness.mjs';

const h = await harness();

// A square whose four UVs are one point, with a texture that is not there:
//
//   4 ---- 3     every vt = (0.5, 0.5): the layout has no area
//   |  /   |     usemtl gone: map_Kd missing-texture.png (no such file)
//   1 ---- 2
function writeFlatSquare(folder) {
  fs.writeFileSync(path.join(folder, 'flat.obj'), ['mtllib flat.mtl', 'o Flat',
    'v 0 0 0', 'v 1 0 0', 'v 1 1 0', 'v 0 1 0', 'vt 0.5 0.5', 'vt 0.5 0.5', 'vt 0.5 0.5', 'vt 0.5 0.5',
    'usemtl gone', 'f 1/1 2/2 3/3', 'f 1/1 3/3 4/4', ''].join('\n'));
  fs.writeFileSync(path.join(folder, 'flat.mtl'), 'newmtl gone\nmap_Kd missing-texture.png\n');
  return path.join(folder, 'flat.obj');
}

// The command line's warnings for a render (or `maploom info`) of the scene, without their
// "maploom: warning: ".
function commandLineWarnings(scene, cwd, command = 'render') {
  const args = command === 'render' ? ['render', scene, '-o', path.join(cwd, 'cli.png')] : ['info', scene];
  const run = spawnSync(maploom, args, { cwd, encoding: 'utf8', timeout: 60000 });
  return run.stderr.split('\n').filter((l) => l.startsWith('maploom: warning: ')).map((l) => l.slice('maploom: warning: '.length));
}

const listed = (page, where) => page.locator(`${where} li`).allTextContents();

try {
  await h.test('the scene\'s warnings show from the start, and the render\'s beside the image, in the command line\'s words', async () => {
    const work = h.tempFolder();
    const scene = writeFlatSquare(work);
    const cli = commandLineWarnings(scene, work);
    const info = commandLineWarnings(scene, work, 'info');
    const imported = info.find((w) => w.endsWith('"missing-texture.png" not found'));
    check(imported && cli.some((w) => w.includes('have no area')), [...info, ...cli].join('\n'));
    const studio = await h.startStudio(scene, { cwd: work });
    const { page } = await h.browser();
    await page.goto(studio.address);
    await ready(page);
    // Before any pick: the import's warning, over the views.
    await page.locator('#scene-warnings').waitFor({ state: 'visible', ...WAIT });
    const startup = await listed(page, '#scene-warnings');
    check(startup.includes(imported), `"${imported}" not in: ${startup.join(' | ')}`);
    // After the pick: the render's checks beside the image, with the same words as far as
    // they name no flag.
    await pickInView(page, 'Top');
    await page.locator('#image-warnings').waitFor({ state: 'visible', ...WAIT });
    check(await page.locator('#scene-warnings').isHidden(), 'the floating box gives way to the image window');
    const beside = await listed(page, '#image-warnings');
    const noArea = cli.find((w) => w.includes('have no area'));
    check(beside.includes(noArea), `"${noArea}" not in: ${beside.join(' | ')}`);
    const stayEmpty = beside.find((w) => w.includes('stay empty'));
    check(stayEmpty && stayEmpty.includes('Overlay Wireframe') && !stayEmpty.includes('--no-overlay-wireframe'),
      `the missing texture's line names the flag, not the box, or is absent: ${stayEmpty}`);
    const besideBox = await page.locator('#image-warnings').boundingBox();
    const viewBox = await page.locator('#image-view').boundingBox();
    check(besideBox.x >= viewBox.x + viewBox.width - 1, 'the warnings stand beside the image');

    // Defaults for real models: the command line's own, on both pages.
    check(!(await box(page, 1501).isChecked()), 'Bake mirrored faces starts off');
    await page.locator('#real-defaults').click();
    await page.waitForFunction(() => document.querySelector('input[type=checkbox][data-id="1501"]').checked, null, WAIT);
    const note = await page.locator('.notice.info').last().textContent();
    check(note.includes('Bake mirrored faces'), `notice: ${note}`);
    check(await box(page, 1020).isChecked(), 'Overlay Wireframe on for the missing texture');
    check(page.errors.length === 0, page.errors.join('; '));
  });

  await h.test('after a --watch reload the image is marked out of date until the node is picked again; a deleted file is said', async () => {
    const work = h.tempFolder();
    const scene = path.join(work, 'scene.json');
    fs.copyFileSync(path.join(source, 'examples', 'example.json'), scene);
    fs.cpSync(path.join(source, 'examples', 'photos'), path.join(work, 'photos'), { recursive: true });
    const studio = await h.startStudio(scene, { cwd: work, args: ['--watch'] });
    const { page } = await h.browser();
    await page.goto(studio.address);
    await ready(page);
    await pickInView(page, 'Top');
    await page.locator('#image-window').waitFor({ state: 'visible', ...WAIT });
    await newImage(page, 0);
    check(await page.locator('#image-stale').isHidden(), 'fresh image unmarked');
    const drawn = Number(await page.locator('#viewports').getAttribute('data-drawn'));
    // The box is renamed: the file changes.
    const text = fs.readFileSync(scene, 'utf8');
    check(text.includes('"name": "Box"'), 'the example names its box');
    fs.writeFileSync(`${scene}.new`, text.replace('"name": "Box"', '"name": "Crate"'));
    fs.renameSync(`${scene}.new`, scene);
    await page.locator('#image-stale').waitFor({ state: 'visible', ...WAIT });
    check(/pick/i.test(await page.locator('#image-stale').textContent()), 'the mark says to pick again');
    await page.waitForFunction((n) => Number(document.getElementById('viewports').dataset.drawn) > n, drawn, WAIT);
    // The outliner follows the new scene.
    await page.locator('#outliner-list button', { hasText: 'Crate' }).waitFor(WAIT);
    // A tick changes nothing on an out-of-date image; a new pick ends the mark.
    await box(page, 1020).click();
    await page.waitForTimeout(300);
    check(await page.locator('#image-stale').isVisible(), 'still out of date after a tick');
    const v = await imageVersion(page);
    await pickInView(page, 'Top');
    await page.waitForFunction(() => document.querySelector('button.cust-button[data-id="1002"]').textContent === 'Crate', null, WAIT);
    await newImage(page, v);
    await page.locator('#image-stale').waitFor({ state: 'hidden', ...WAIT });

    fs.rmSync(scene);
    await page.locator('.notice', { hasText: /scene\.json .*(deleted|moved)/ }).first().waitFor(WAIT);
    check(page.errors.length === 0, page.errors.join('; '));
  });

  await h.test('a larger mesh comes in its compact form behind a loading notice and is drawn whole', async () => {
    const work = h.tempFolder();
    const grid = path.join(work, 'grid.obj');
    // 100 x 50 quads: 10,000 triangles, 1 x 0.5 in the xy plane.
    execFileSync('python3', [path.join(source, 'bench', 'make_grid_obj.py'), grid, '--columns', '100', '--rows', '50'], { timeout: 60000 });
    const studio = await h.startStudio(grid, { cwd: work });
    const { page } = await h.browser();
    await page.addInitScript(() => {
      window.loadingSeen = '';
      window.addEventListener('DOMContentLoaded', () => {
        const views = document.getElementById('viewports');
        new MutationObserver(() => {
          const n = views.querySelector('.views-loading');
          if (n && !n.hidden && n.textContent) window.loadingSeen = n.textContent;
        }).observe(views, { subtree: true, attributes: true, childList: true, characterData: true });
      });
    });
    const sceneBin = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/scene.bin', WAIT);
    await page.goto(studio.address);
    await ready(page);
    check((await sceneBin).status() === 200, 'the geometry came as /api/scene.bin');
    check(/loading/i.test(await page.evaluate(() => window.loadingSeen)), 'no loading notice was shown');
    check(await page.locator('.views-loading').isHidden(), 'the notice goes once drawn');
    const scene = await page.evaluate(async () => (await fetch('/api/scene', { headers: { 'X-Maploom-Token': sessionStorage.getItem('maploom-studio-token') } })).json());
    const [x0, y0, , x1, y1] = scene.bounds;
    const b = await wireframeBox(page, 'Top');
    check(b && Math.abs(b.width / b.height - (x1 - x0) / (y1 - y0)) < 0.03, `Top view box ${JSON.stringify(b)} for bounds ${scene.bounds}`);
    const names = await page.locator('#outliner-list button').allTextContents();
    check(names.length === scene.nodes.length, `outliner ${names.length} names for ${scene.nodes.length} nodes`);
    check(page.errors.length === 0, page.errors.join('; '));
  });
} catch (e) {
  h.fail(e);
}
await h.finish();
