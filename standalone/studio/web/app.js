// Maploom Studio's page: follows the host's event stream and shows its state (panel,
// pick mode, image window, dialogs); sends the person's actions one at a time, in order.
import { post, getJson, eventsUrl, setSession } from './api.js';
import { CommandPanel } from './panel.js';
import { Viewports } from './viewport.js';
import { ImageWindow } from './image_window.js';
import { Dialogs } from './dialogs.js';

let lastSeq = 0;
let state = null;
let hostBusy = false;
let pending = 0;

const status = document.getElementById('status');

function notice(text, kind = 'error') {
  const el = document.createElement('div');
  el.className = `notice ${kind}`;
  el.textContent = text;
  document.getElementById('notices').append(el);
  setTimeout(() => el.remove(), 8000);
}

function showBusy() {
  const busy = hostBusy || (state && state.cursor === 'wait');
  document.body.classList.toggle('busy', !!busy);
  if (!busy) status.textContent = '';
}

// ---- Actions: one in flight at a time; a newer spinner or colour value replaces a queued one.
const queue = [];
let running = false;

function enqueue(path, body, key) {
  if (key) {
    const queued = queue.find((q) => q.key === key);
    if (queued) { queued.body = body; return queued.promise; }
  }
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  queue.push({ path, body, key, resolve, promise });
  pump();
  return promise;
}

async function pump() {
  if (running) return;
  running = true;
  while (queue.length) {
    const job = queue.shift();
    pending++;
    const reply = await post(job.path, job.body);
    pending--;
    if (reply.state) apply(reply.state);
    if (reply.status === 409 && reply.error && !reply.state) notice(reply.error);
    job.resolve(reply);
  }
  running = false;
}

const panel = new CommandPanel(document.getElementById('command-panel'), (action, page, id, value, coalesce) =>
  enqueue('/api/action', { page, id, action, value: value ?? 0 }, coalesce ? `${action}:${page}:${id}` : null));

const viewports = new Viewports(document.getElementById('viewports'), {
  onClick: (view, x, y, matrix) => enqueue('/api/viewport/click', { x, y, view: matrix }),
  onEndPick: () => enqueue('/api/pick-mode/end', {}),
});

const imageWindow = new ImageWindow({ onClose: () => enqueue('/api/image/close', {}) });
const dialogs = new Dialogs((dialog, answer, file) => post('/api/answer', { dialog, answer, file }));

document.addEventListener('keydown', (e) => {
  if (e.key === 'Escape' && state && state.pickMode && !state.dialog) enqueue('/api/pick-mode/end', {});
});

function apply(next) {
  if (!next || typeof next.seq !== 'number' || next.seq <= lastSeq) return;
  lastSeq = next.seq;
  state = next;
  document.getElementById('scene-name').textContent = next.scene || '';
  panel.render(next.pages);
  viewports.setPicking(next.pickMode);
  imageWindow.show(next.image);
  dialogs.show(next.dialog, next.saveFolder, next.saveExtensions);
  document.body.dataset.seq = next.seq;
  showBusy();
}

async function loadScene() {
  try {
    viewports.setScene(await getJson('/api/scene'));
  } catch (e) {
    notice(`the scene could not be read: ${e.message}`);
  }
}

// ---- The event stream. A page that reloads may find its predecessor's stream still open
// for a moment, so a refusal is tried again a few times before it is shown.
let refusals = 0;
function connect() {
  const source = new EventSource(eventsUrl());
  source.addEventListener('session', (e) => {
    refusals = 0;
    setSession(JSON.parse(e.data).id);
    document.getElementById('blocked').hidden = true;
    loadScene();
  });
  source.addEventListener('state', (e) => apply(JSON.parse(e.data)));
  source.addEventListener('progress', (e) => {
    const p = JSON.parse(e.data);
    hostBusy = !!p.busy;
    if (p.text) status.textContent = p.text;
    if (p.cursor === 'wait') status.textContent = 'Blending\u2026';
    showBusy();
  });
  source.addEventListener('show-page', (e) => window.open(JSON.parse(e.data).url, '_blank', 'noopener'));
  source.addEventListener('notice', (e) => {
    const n = JSON.parse(e.data);
    for (const text of n.errors || []) notice(text);
    if (n.text) notice(n.text, 'info');
  });
  source.addEventListener('scene', () => loadScene());
  source.onerror = () => {
    if (source.readyState !== EventSource.CLOSED) {
      status.textContent = 'Connection to the studio lost; trying again\u2026';
      return;
    }
    source.close();
    if (++refusals <= 6) { setTimeout(connect, 700); return; }
    const blocked = document.getElementById('blocked');
    document.getElementById('blocked-text').textContent =
      'The studio is open in another window, or has ended. Close the other window, then try again.';
    blocked.hidden = false;
  };
}
document.getElementById('blocked-retry').addEventListener('click', () => { refusals = 0; connect(); });
connect();
