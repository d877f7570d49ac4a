// The command panel: each rollup page drawn from its dialog template (kinds, captions, ids
// and pixel positions as the host sends them), its state always the host's. The controls
// come from the makers in controls.js; they are laid in the page top to bottom as drawn,
// so that Tab moves through them in that order. A page's title folds it away.
import { MAKERS } from './controls.js';

export { packColor } from './controls.js';

function place(el, c) {
  el.style.left = `${c.x}px`;
  el.style.top = `${c.y}px`;
  el.style.width = `${c.width}px`;
  el.style.height = `${c.height}px`;
}

// Top to bottom, then left to right: the order a person reads the page in.
const drawnOrder = (a, b) => a.c.y - b.c.y || a.c.x - b.c.x;

export class CommandPanel {
  // act(kind, page, id, value, coalesce) sends an action; answers a promise.
  constructor(root, act) {
    this.root = root;
    this.act = act;
    this.signature = '';
    this.controls = new Map(); // "page:index" -> made control
    this.folded = new Set();   // titles of the pages the person folded away
    this.pages = [];
  }

  render(pages) {
    this.pages = pages;
    const signature = JSON.stringify(pages.map((p) => [p.title, p.width, p.height,
      p.controls.map((c) => [c.kind, c.id, c.x, c.y, c.width, c.height])]));
    if (signature !== this.signature) this.build(pages, signature);
    for (const page of pages)
      page.controls.forEach((c, i) => this.controls.get(`${page.index}:${i}`)?.update(c));
  }

  // Words for what an action does, for the status line: the control's caption, or the
  // label drawn left of it on its row (an edit box's, for its spinner).
  describe(action, page, id) {
    const c = this.controlById(page, id);
    if (!c) return '';
    if (action === 'color') return `Setting the ${(c.colorName || 'colour').toLowerCase()}`;
    if (c.text && c.kind !== 'edit') return c.text;
    const label = this.labelOf(page, c.kind === 'spinner' && c.edit ? this.controlById(page, c.edit) || c : c);
    return label ? `Setting ${label}` : 'Setting a value';
  }

  // The colour of the swatch the host names the background colour.
  backgroundColor() {
    for (const page of this.pages)
      for (const c of page.controls) if (c.kind === 'swatch' && /background/i.test(c.colorName || '')) return c.color;
    return null;
  }

  controlById(page, id) {
    return this.pages.find((p) => p.index === page)?.controls.find((c) => c.id === id) || null;
  }

  labelOf(page, c) {
    const row = (t) => Math.abs((t.y + t.height / 2) - (c.y + c.height / 2)) <= c.height / 2 + 2;
    const texts = (this.pages.find((p) => p.index === page)?.controls || [])
      .filter((t) => t.kind === 'righttext' && t.x < c.x && row(t)).sort((a, b) => b.x - a.x);
    return texts.length ? texts[0].text.replace(/\s*:\s*$/, '').trim() : '';
  }

  build(pages, signature) {
    this.signature = signature;
    this.controls.clear();
    this.root.replaceChildren();
    for (const page of pages) this.root.append(this.rollup(page));
  }

  rollup(page) {
    const rollup = document.createElement('section');
    rollup.className = 'rollup';
    rollup.dataset.title = page.title;
    const title = document.createElement('button');
    title.type = 'button';
    title.className = 'rollup-title';
    title.textContent = page.title;
    const body = document.createElement('div');
    body.className = 'rollup-body';
    body.style.width = `${page.width}px`;
    body.style.height = `${page.height}px`;
    const fold = (folded) => {
      rollup.classList.toggle('collapsed', folded);
      title.setAttribute('aria-expanded', String(!folded));
      if (folded) this.folded.add(page.title); else this.folded.delete(page.title);
    };
    fold(this.folded.has(page.title));
    title.addEventListener('click', () => fold(!rollup.classList.contains('collapsed')));
    rollup.append(title, body);

    const made = [];
    page.controls.forEach((c, i) => {
      const control = this.make(page.index, c);
      if (!control) return;
      this.controls.set(`${page.index}:${i}`, control);
      made.push({ c, control });
    });
    made.sort(drawnOrder);
    for (const { control } of made) body.append(control.el);
    return rollup;
  }

  // The spinner a control steps: itself, or the spinner tied to an edit box.
  spinnerOf(page, c) {
    if (c.kind === 'spinner') return this.find(page, (m) => m.id === c.id && m.kind === 'spinner');
    return this.find(page, (m) => m.kind === 'spinner' && m.state().edit === c.id);
  }

  find(page, test) {
    for (const [key, made] of this.controls) if (key.startsWith(`${page}:`) && test(made)) return made;
    return null;
  }

  // One step of a spinner from the keys or the wheel. Steps taken before the host has
  // answered add up from the last value sent, not from the host's older one.
  spin(page, c, delta) {
    const made = this.spinnerOf(page, c);
    if (!made) return;
    const s = made.state();
    const base = made.pending ?? s.value;
    const value = Math.min(s.maximum, Math.max(s.minimum, base + delta));
    if (value === base) return;
    made.pending = value;
    Promise.resolve(this.act('spin', page, s.id, value, true)).then(() => {
      if (made.pending === value) made.pending = null;
    });
  }

  make(page, c) {
    const maker = MAKERS[c.kind];
    if (!maker) return null;
    const ctx = {
      send: (action, value, coalesce) => this.act(action, page, c.id, value, coalesce),
      spin: (delta) => this.spin(page, c, delta),
      hasSpinner: () => !!this.spinnerOf(page, c),
    };
    const made = maker(c, ctx);
    made.el.classList.add('control', c.kind);
    made.el.dataset.id = c.id;
    place(made.el, c);
    made.id = c.id;
    made.kind = c.kind;
    made.update(c);
    return made;
  }
}
