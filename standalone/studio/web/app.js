// Maploom Studio's page: follows the host's event stream and shows its state (panel,
// pick mode, image window, warnings, dialogs); sends the person's actions one at a time,
// in order.
import { post, getJson, getBytes, withTicket, setSession } from './api.js';
import { CommandPanel } from './panel.js';
import { Viewports } from './viewport.js';
import { Outliner } from './outliner.js';
import { ImageWindow } from './image_window.js';
import { Warnings } from './warnings.js';
import { ProjectionReport } from './projection_report.js';
import { Dialogs } from './dialogs.js';
import { sceneFromBinary, sceneFromJson } from './scene_data.js';
import { Activity } from './activity.js';
import { setupScheme } from './scheme.js';

let lastSeq = 0;
let state = null;

const activity = new Activity();
setupScheme(document.getElementById('scheme'));

export function notice(text, kind = 'error') {
  const el = document.createElement('div');
  el.className = `notice ${kind}`;
  el.textContent = text;
  document.getElementById('notices').append(el);
  setTimeout(() => el.remove(), kind === 'error' ? 12000 : 8000);
}

// ---- Actions: one in flight at a time; a newer spinner or colour value replaces a queued one.
const queue = [];
let running = false;

function enqueue(path, body, key, what) {
  if (key) {
    const queued = queue.find((q) => q.key === key);
    if (queued) { queued.body = body; return queued.promise; }
  }
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  queue.push({ path, body, key, what, resolve, promise });
  pump();
  return promise;
}

async function pump() {
  if (running) return;
  running = true;
  while (queue.length) {
    const job = queue.shift();
    activity.started(job.what);
    const reply = await post(job.path, job.body);
    activity.finished();
    if (reply.state) apply(reply.state);
    // A refused value (400) is said; a control the panel ignored (409 with a state) is not.
    if (reply.error && (reply.status === 400 || reply.status === 503 || (reply.status === 409 && !reply.state))) notice(reply.error);
    job.resolve(reply);
  }
  running = false;
}

const panel = new CommandPanel(document.getElementById('command-panel'), (action, page, id, value, coalesce) =>
  enqueue('/api/action', { page, id, action, value: value ?? 0 }, coalesce ? `${action}:${page}:${id}` : null,
    panel.describe(action, page, id)));

const viewports = new Viewports(document.getElementById('viewports'), {
  onClick: (view, x, y, matrix) => enqueue('/api/viewport/click', { x, y, view: matrix }, null, 'Picking'),
  onEndPick: () => enqueue('/api/pick-mode/end', {}),
});

const outliner = new Outliner(document.getElementById('outliner'), {
  onPick: (node) => enqueue('/api/viewport/pick-node', { node: node.index }, null, `Picking ${node.name}`).then((reply) => {
    if (reply.status === 200 && !reply.picked) notice(`${node.name} cannot be picked.`, 'info');
  }),
  onPoint: (index) => viewports.highlight(index),
});

const imageWindow = new ImageWindow({ onClose: () => enqueue('/api/image/close', {}, null, 'Closing the image window') });
const warnings = new Warnings();
const projectionReport = new ProjectionReport(document.getElementById('projection-report'), {
  onPointCamera: (index) => viewports.highlightCamera(index),
});
const dialogs = new Dialogs((dialog, answer, file) => post('/api/answer', { dialog, answer, file }));

document.getElementById('real-defaults').addEventListener('click', async () => {
  const reply = await enqueue('/api/defaults', {}, null, 'Setting the defaults for real models');
  if (reply.status !== 200) return;
  const changed = (reply.applied || []).map((a) => a.label);
  notice(changed.length ? `Set for real models: ${changed.join(', ')}.` : 'The pages already hold the defaults for real models.', 'info');
});

document.addEventListener('keydown', (e) => {
  if (e.key === 'Escape' && state && state.pickMode && !state.dialog) enqueue('/api/pick-mode/end', {});
});

const staleText = () => 'Out of date: the scene file was loaded again. Pick the node again to draw it.';

let sceneFileShown = 'loaded';
function showSceneFile(file) {
  if (!file || file.status === sceneFileShown) return;
  sceneFileShown = file.status;
  if (file.text) notice(file.text, file.status === 'reloaded' ? 'info' : 'error');
}

function apply(next) {
  if (!next || typeof next.seq !== 'number' || next.seq <= lastSeq) return;
  lastSeq = next.seq;
  state = next;
  document.getElementById('scene-name').textContent = next.scene || '';
  panel.render(next.pages);
  viewports.setPicking(next.pickMode);
  outliner.setPicking(next.pickMode);
  imageWindow.show(next.image, panel.backgroundColor());
  imageWindow.setStale(next.image?.stale ? staleText() : '');
  warnings.show(next.warnings, !!next.image?.open);
  projectionReport.show(next.projection || null, !!next.image?.open);
  document.getElementById('image-side').hidden = warnings.beside.hidden && projectionReport.root.hidden;
  showSceneFile(next.sceneFile);
  dialogs.show(next.dialog, next.saveFolder, next.saveExtensions);
  document.body.dataset.seq = next.seq;
  activity.cursor(next.cursor === 'wait');
}

// The geometry comes in two parts: the nodes, then their vertices and edges in binary.
let sceneLoads = 0;
async function loadScene() {
  const load = ++sceneLoads;
  viewports.setLoading('Loading the scene\u2019s geometry\u2026');
  try {
    const json = await getJson('/api/scene');
    const bytes = json.version >= 2 ? await getBytes('/api/scene.bin') : null;
    performance.mark('maploom-scene-fetched');  // the steps of the first draw, for bench/studio_first_draw.mjs
    const scene = bytes ? sceneFromBinary(json, bytes) : sceneFromJson(json);
    performance.mark('maploom-scene-decoded');
    if (load !== sceneLoads) return;
    viewports.setScene(scene);
    outliner.setScene(scene.nodes);
    viewports.setLoading('');
  } catch (e) {
    if (load === sceneLoads) viewports.setLoading('');
    notice(`the scene could not be read: ${e.message}`);
  }
}

// ---- The event stream, opened with a one-time ticket. A stream that breaks is closed and
// opened again with a new ticket (its own would be refused, being spent). A page that
// reloads may find its predecessor's stream still open for a moment, so a refusal is tried
// again a few times before it is shown.
let refusals = 0;
let source = null;
async function connect() {
  let url;
  try {
    url = await withTicket('/api/events');
  } catch (e) {
    return retry(e.message);
  }
  source = new EventSource(url);
  source.addEventListener('session', (e) => {
    refusals = 0;
    setSession(JSON.parse(e.data).id);
    document.getElementById('blocked').hidden = true;
    activity.reconnected();
    // The scene may have changed while the stream was down; the first time it is on its way.
    if (sessions++ > 0) loadScene();
  });
  source.addEventListener('state', (e) => apply(JSON.parse(e.data)));
  source.addEventListener('progress', (e) => activity.progress(JSON.parse(e.data)));
  source.addEventListener('saved', (e) => {
    const s = JSON.parse(e.data);
    notice(`Saved ${s.file} (${s.width} \u00d7 ${s.height}).`, 'info');
  });
  source.addEventListener('show-page', async (e) => {
    const { url: page } = JSON.parse(e.data);
    window.open(page.startsWith('/') ? await withTicket(page) : page, '_blank', 'noopener');
  });
  source.addEventListener('notice', (e) => {
    const n = JSON.parse(e.data);
    for (const text of n.errors || []) notice(text);
    if (n.text) notice(n.text, 'info');
  });
  source.addEventListener('scene', () => loadScene());
  source.onerror = () => {
    source.close();
    source = null;
    activity.lost();
    retry();
  };
}

function retry(reason) {
  if (++refusals <= 6) { setTimeout(connect, 700); return; }
  const blocked = document.getElementById('blocked');
  document.getElementById('blocked-text').textContent = reason && /403/.test(reason)
    ? 'This page has no key to the studio: open the address the studio printed.'
    : 'The studio is open in another window, or has ended. Close the other window, then try again.';
  blocked.hidden = false;
}
document.getElementById('blocked-retry').addEventListener('click', () => { refusals = 0; connect(); });
// The geometry needs only the token: it comes while the event stream opens.
let sessions = 0;
loadScene();
connect();
