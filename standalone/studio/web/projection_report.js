// The camera projection's report beside the image (the state's `projection`, the figures of
// `maploom render --report`): per camera its colour, texels, share and gain; the faces and
// texels no camera sees; the seam step before and after the merge; the pass's time per step.
// Pointing at a camera's row lights its frustum up in the views.

const number = (n) => Number(n).toLocaleString('en-US');
const fixed = (n, digits) => Number(n).toFixed(digits);

function cell(tag, text, className) {
  const el = document.createElement(tag);
  el.textContent = text;
  if (className) el.className = className;
  return el;
}

function table(caption, head, rows) {
  const t = document.createElement('table');
  if (caption) t.createCaption().textContent = caption;
  if (head) {
    const tr = t.createTHead().insertRow();
    for (const h of head) tr.append(cell('th', h));
  }
  const body = t.createTBody();
  for (const r of rows) body.append(r);
  return t;
}

function row(label, ...values) {
  const tr = document.createElement('tr');
  tr.append(cell('th', label));
  for (const v of values) tr.append(cell('td', v));
  return tr;
}

export class ProjectionReport {
  // onPointCamera(index): the camera whose row is pointed at, -1 when none.
  constructor(root, { onPointCamera }) {
    this.root = root;
    this.onPointCamera = onPointCamera;
    this.shown = '';
  }

  // report: the state's `projection` (null: none); imageOpen: whether the image shows.
  show(report, imageOpen) {
    this.root.hidden = !imageOpen || !report;
    const key = JSON.stringify(report);
    if (key === this.shown) return;
    this.shown = key;
    this.root.replaceChildren();
    if (!report) { this.onPointCamera(-1); return; }
    this.root.append(cell('h2', 'Camera projection'), this.cameras(report), this.figures(report), this.timings(report));
  }

  cameras(report) {
    const rows = (report.cameras || []).map((c, index) => {
      const tr = document.createElement('tr');
      tr.dataset.camera = String(index);
      const name = cell('th', c.name || `camera ${index + 1}`);
      const swatch = cell('span', '', 'camera-swatch');
      swatch.style.background = c.colour;
      name.prepend(swatch);
      const gain = (c.gain || []).reduce((a, b) => a + b, 0) / Math.max(1, (c.gain || []).length);
      const gainCell = cell('td', fixed(gain, 3));
      gainCell.title = `gain r ${c.gain?.[0]}, g ${c.gain?.[1]}, b ${c.gain?.[2]}`;
      tr.append(name, cell('td', number(c.texels)), cell('td', `${fixed(100 * (c.share || 0), 1)} %`), gainCell);
      tr.addEventListener('pointerenter', () => this.onPointCamera(index));
      tr.addEventListener('pointerleave', () => this.onPointCamera(-1));
      return tr;
    });
    const t = table(null, ['camera', 'texels', 'share', 'gain'], rows);
    t.className = 'report-cameras';
    return t;
  }

  figures(r) {
    const seam = r.seamStep || {};
    const t = table(null, null, [
      row('faces unseen', `${number(r.facesUnseen)} of ${number(r.faces)}`),
      row('texels unseen', `${number(r.texelsUnseen)} of ${number(r.texels)}`),
      row('seam step', `${fixed(seam.before, 2)} \u2192 ${fixed(seam.after, 2)}`),
      row('levelled', r.levelled ? 'yes' : 'no'),
    ]);
    t.className = 'report-figures';
    t.rows[2].title = `mean colour step (0\u2013255) across ${number(seam.pairs)} neighbouring texel pairs won by different cameras, before and after the merge`;
    return t;
  }

  timings(r) {
    const steps = (r.timings || []).map((t) => row(t.step, `${fixed(t.seconds, 3)} s`));
    steps.push(row('total', `${fixed(r.seconds, 3)} s`));
    const t = table('time', null, steps);
    t.className = 'report-timings';
    return t;
  }
}
