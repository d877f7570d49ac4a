// The warnings the command line would print for this scene and this render, with the same
// words: beside the image while the image window is open, else (the scene's own warnings
// from its loading) in a box over the views that the person may close.
const HEADINGS = { startup: 'The scene', import: 'The picked node', render: 'This image' };

export class Warnings {
  constructor() {
    this.beside = document.getElementById('image-warnings');
    this.floating = document.getElementById('scene-warnings');
    this.dismissed = '';
  }

  // list: [{ kind, text }]; imageOpen: whether the image window shows.
  show(list, imageOpen) {
    list = list || [];
    fill(this.beside, list);
    this.beside.hidden = !imageOpen || list.length === 0;
    const startup = list.filter((w) => w.kind === 'startup');
    const floatKey = JSON.stringify(startup);
    fill(this.floating, startup, () => { this.dismissed = floatKey; this.floating.hidden = true; });
    this.floating.hidden = imageOpen || startup.length === 0 || this.dismissed === floatKey;
  }
}

function fill(root, list, onDismiss) {
  const key = JSON.stringify(list);
  if (root.dataset.shown === key) return;
  root.dataset.shown = key;
  root.replaceChildren();
  if (onDismiss) {
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'dismiss';
    close.title = 'Close';
    close.textContent = '\u00d7';
    close.addEventListener('click', onDismiss);
    root.append(close);
  }
  let group = null;
  let kind = null;
  for (const w of list) {
    if (w.kind !== kind) {
      kind = w.kind;
      const h = document.createElement('h2');
      h.textContent = HEADINGS[kind] || 'Warning';
      group = document.createElement('ul');
      root.append(h, group);
    }
    const li = document.createElement('li');
    li.textContent = w.text;
    li.dataset.kind = w.kind;
    group.append(li);
  }
}
