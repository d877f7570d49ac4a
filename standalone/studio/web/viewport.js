// The viewports: the scene's wireframes in four orthographic views (Top, Front, Left,
// Right; world z up) and one perspective view, drawn on 2D canvases. Each view is one
// projection matrix (world point to CSS pixel) that the drawing uses and that goes to the
// host with a click, so the host's hit test sees the scene exactly as drawn.

const ORTHO = {
  Top: { right: [1, 0, 0], up: [0, 1, 0] },
  Front: { right: [1, 0, 0], up: [0, 0, 1] },
  Left: { right: [0, -1, 0], up: [0, 0, 1] },
  Right: { right: [0, 1, 0], up: [0, 0, 1] },
};
const FOV = (45 * Math.PI) / 180;
const NEAR = 1e-3;

const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const scale = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const unit = (a) => scale(a, 1 / (Math.hypot(...a) || 1));

class View {
  constructor(name, host) {
    this.name = name;
    this.host = host;
    this.zoom = 1;
    this.pan = [0, 0];
    this.yaw = -Math.PI / 3;
    this.pitch = Math.PI / 6;
    this.el = document.createElement('div');
    this.el.className = `view ${name === 'Perspective' ? 'perspective' : ''}`;
    this.el.dataset.view = name;
    this.canvas = document.createElement('canvas');
    const label = document.createElement('span');
    label.className = 'view-label';
    label.textContent = name;
    this.el.append(this.canvas, label);
  }

  size() { return [this.canvas.clientWidth, this.canvas.clientHeight]; }

  // Rows 0..2 of the world-to-pixel projection, 12 numbers.
  matrix() {
    const [w, h] = this.size();
    const b = this.host.bounds;
    const centre = [(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2];
    const extent = [Math.max(b[3] - b[0], 1e-3), Math.max(b[4] - b[1], 1e-3), Math.max(b[5] - b[2], 1e-3)];
    if (this.name !== 'Perspective') {
      const { right, up } = ORTHO[this.name];
      const spanR = Math.abs(dot(right, extent)), spanU = Math.abs(dot(up, extent));
      const s = 0.8 * Math.min(w / spanR, h / spanU) * this.zoom;
      const cx = w / 2 + this.pan[0], cy = h / 2 + this.pan[1];
      return [
        s * right[0], s * right[1], s * right[2], cx - s * dot(right, centre),
        -s * up[0], -s * up[1], -s * up[2], cy + s * dot(up, centre),
        0, 0, 0, 1,
      ];
    }
    const radius = Math.hypot(...extent) / 2;
    const distance = (radius / Math.sin(FOV / 2)) * 1.1 / this.zoom;
    const dir = [Math.cos(this.pitch) * Math.cos(this.yaw), Math.cos(this.pitch) * Math.sin(this.yaw), Math.sin(this.pitch)];
    const eye = add(centre, scale(dir, distance));
    const f = unit(sub(centre, eye));
    const r = unit(cross(f, [0, 0, 1]));
    const u = cross(r, f);
    const focal = h / 2 / Math.tan(FOV / 2);
    const row0 = add(scale(r, focal), scale(f, w / 2));
    const row1 = sub(scale(f, h / 2), scale(u, focal));
    return [...row0, -dot(row0, eye), ...row1, -dot(row1, eye), ...f, -dot(f, eye)];
  }

  draw() {
    const [w, h] = this.size();
    const ratio = window.devicePixelRatio || 1;
    if (this.canvas.width !== Math.round(w * ratio) || this.canvas.height !== Math.round(h * ratio)) {
      this.canvas.width = Math.round(w * ratio);
      this.canvas.height = Math.round(h * ratio);
    }
    const g = this.canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    const m = this.matrix();
    const wOf = (p) => m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    const px = (p, pw) => [(m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3]) / pw, (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]) / pw];
    g.lineWidth = 1;
    for (const node of this.host.nodes) {
      g.strokeStyle = node.geometric ? '#e8e8e8' : '#9fd0ff';
      g.beginPath();
      const v = node.vertices;
      const e = node.edges;
      for (let i = 0; i + 1 < e.length; i += 2) {
        let a = [v[3 * e[i]], v[3 * e[i] + 1], v[3 * e[i] + 2]];
        let b = [v[3 * e[i + 1]], v[3 * e[i + 1] + 1], v[3 * e[i + 1] + 2]];
        let wa = wOf(a), wb = wOf(b);
        if (wa < NEAR && wb < NEAR) continue;
        // A segment that passes behind the camera is cut at the near plane.
        if (wa < NEAR) { a = add(a, scale(sub(b, a), (NEAR - wa) / (wb - wa))); wa = NEAR; }
        if (wb < NEAR) { b = add(b, scale(sub(a, b), (NEAR - wb) / (wa - wb))); wb = NEAR; }
        const pa = px(a, wa), pb = px(b, wb);
        g.moveTo(pa[0], pa[1]);
        g.lineTo(pb[0], pb[1]);
      }
      if (!node.vertices.length) {
        const pw = wOf(node.position);
        if (pw > NEAR) {
          const [x, y] = px(node.position, pw);
          g.moveTo(x - 5, y); g.lineTo(x + 5, y); g.moveTo(x, y - 5); g.lineTo(x, y + 5);
          g.fillStyle = '#9fd0ff';
          g.fillText(node.name, x + 6, y - 4);
        }
      }
      g.stroke();
    }
  }
}

export class Viewports {
  // onClick(view, x, y, matrix): a left click; onEndPick(): right click or Escape.
  constructor(root, { onClick, onEndPick }) {
    this.root = root;
    this.nodes = [];
    this.bounds = [-1, -1, -1, 1, 1, 1];
    this.picking = false;
    this.views = ['Top', 'Front', 'Left', 'Right', 'Perspective'].map((n) => new View(n, this));
    for (const view of this.views) {
      root.append(view.el);
      this.wire(view, onClick, onEndPick);
    }
    new ResizeObserver(() => this.draw()).observe(root);
  }

  wire(view, onClick, onEndPick) {
    const c = view.canvas;
    let drag = null;
    c.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      if (this.picking) onEndPick();
    });
    c.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      drag = { x: e.clientX, y: e.clientY, pan: [...view.pan], yaw: view.yaw, pitch: view.pitch, moved: false };
      c.setPointerCapture(e.pointerId);
    });
    c.addEventListener('pointermove', (e) => {
      if (!drag) return;
      const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
      if (!drag.moved || this.picking) return;
      // Dragging pans an orthographic view and orbits the perspective view.
      if (view.name === 'Perspective') {
        view.yaw = drag.yaw - dx * 0.01;
        view.pitch = Math.max(-1.5, Math.min(1.5, drag.pitch + dy * 0.01));
      } else {
        view.pan = [drag.pan[0] + dx, drag.pan[1] + dy];
      }
      view.draw();
    });
    c.addEventListener('pointerup', (e) => {
      const d = drag;
      drag = null;
      if (!d || d.moved || !this.picking) return;
      const rect = c.getBoundingClientRect();
      onClick(view, Math.round(e.clientX - rect.left), Math.round(e.clientY - rect.top), view.matrix());
    });
    c.addEventListener('wheel', (e) => {
      e.preventDefault();
      view.zoom = Math.max(0.05, Math.min(200, view.zoom * Math.exp(-e.deltaY * 0.0015)));
      view.draw();
    }, { passive: false });
  }

  setScene(scene) {
    this.nodes = scene.nodes;
    this.bounds = scene.bounds;
    this.draw();
  }

  setPicking(on) {
    this.picking = on;
    this.root.classList.toggle('picking', on);
  }

  draw() { for (const v of this.views) v.draw(); }
}
