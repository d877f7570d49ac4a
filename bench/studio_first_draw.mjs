// The studio's views on the generated grids: how long from opening the page to the views'
// first draw (10k, 100k and 1M triangles), what the geometry weighs on the wire, and the
// studio's peak memory. Headless Chromium through the browser tests' harness; medians of
// several page loads per grid, each in a fresh studio. The grids are written once into the
// folder (bench/make_grid_obj.py).
//
//   node bench/studio_first_draw.mjs --maploom build/maploom --source . [--folder DIR] [--runs N]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { arg, harness, ready, source } from '../standalone/studio/e2e/harness.mjs';

const folder = path.resolve(arg('--folder') || '/tmp/maploom-studio-bench');
const runs = Number(arg('--runs') || 3);
const grids = [['10k', 100, 50], ['100k', 500, 100], ['1M', 1000, 500]];
fs.mkdirSync(folder, { recursive: true });

const h = await harness({ limitMs: 30 * 60 * 1000 });
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const peakKb = (pid) => Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] || 0);

try {
  for (const [name, columns, rows] of grids) {
    const grid = path.join(folder, `grid${name}.obj`);
    if (!fs.existsSync(grid))
      execFileSync('python3', [path.join(source, 'bench', 'make_grid_obj.py'), grid, '--columns', String(columns), '--rows', String(rows)]);
    const draws = [], scenes = [], bins = [], fetched = [], decodes = [], paints = [];
    let bytes = 0, memory = 0;
    for (let i = 0; i < runs; i++) {
      const studio = await h.startStudio(grid, { cwd: folder });
      const { context, page } = await h.browser();
      await page.goto(studio.address);
      await ready(page);
      const t = await page.evaluate(() => {
        const mark = (name) => performance.getEntriesByName(name)[0]?.startTime;
        const drawn = performance.getEntriesByName('maploom-views-drawn')[0];
        const of = (p) => performance.getEntriesByType('resource').find((r) => new URL(r.name).pathname === p);
        const scene = of('/api/scene'), bin = of('/api/scene.bin');
        return { drawn: drawn.startTime, scene: scene?.duration, bin: bin?.duration, bytes: (scene?.encodedBodySize || 0) + (bin?.encodedBodySize || 0),
          fetched: mark('maploom-scene-fetched'), decode: mark('maploom-scene-decoded') - mark('maploom-scene-fetched'),
          draw: drawn.startTime - mark('maploom-scene-decoded') };
      });
      draws.push(t.drawn);
      scenes.push(t.scene || 0);
      bins.push(t.bin || 0);
      fetched.push(t.fetched);
      decodes.push(t.decode);
      paints.push(t.draw);
      bytes = t.bytes;
      memory = Math.max(memory, peakKb(studio.child.pid));
      await context.close();
      studio.child.kill('SIGTERM');
      await new Promise((r) => studio.child.once('exit', r));
    }
    console.log(`${name.padStart(4)} triangles: views drawn ${median(draws).toFixed(0)} ms after the page opened ` +
      `(runs: ${draws.map((d) => d.toFixed(0)).join(', ')}); /api/scene ${median(scenes).toFixed(0)} ms, ` +
      `/api/scene.bin ${median(bins).toFixed(0)} ms, ${(bytes / 1e6).toFixed(2)} MB on the wire; geometry in at ${median(fetched).toFixed(0)} ms, ` +
      `decoded in ${median(decodes).toFixed(0)} ms, five views drawn in ${median(paints).toFixed(0)} ms; studio peak ${(memory / 1024).toFixed(0)} MB`);
  }
} catch (e) {
  h.fail(e);
}
await h.finish();
