// The viewports: the scene's wireframes in four orthographic views (Top, Front, Left,
// Right; world z up) and one perspective view, drawn on 2D canvases. Each view is one
// projection matrix (world point to CSS pixel) that the drawing uses and that goes to the
// host with a click, so the host's hit test sees the scene exactly as drawn.
//
// A view is framed on the geometric nodes (cameras and lights aside); Home frames the view
// under the pointer again (every view when the pointer is over none), and so does a
// double-click on a view. The calibrated cameras are drawn over the nodes as frustums in
// their label colours (frustums.js).
import { sceneBounds } from './scene_data.js';
import { frustum } from './frustums.js';

const ORTHO = {
  Top: { right: [1, 0, 0], up: [0, 1, 0] },
  Front: { right: [1, 0, 0], up: [0, 0, 1] },
  Left: { right: [0, -1, 0], up: [0, 0, 1] },
  Right: { right: [0, 1, 0], up: [0, 0, 1] },
};
const FOV = (45 * Math.PI) / 180;
const NEAR = 1e-3;
const START = { zoom: 1, pan: [0, 0], yaw: -Math.PI / 3, pitch: Math.PI / 6 };

const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const scale = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const unit = (a) => scale(a, 1 / (Math.hypot(...a) || 1));

const COLORS = { geometric: '#e8e8e8', other: '#9fd0ff', highlight: '#ffc800' };

// Single device pixels under the strokes, for edges shorter than a pixel.
class Dots {
  constructor(width, height, ratio) {
    this.width = width;
    this.height = height;
    this.ratio = ratio;
    this.pixels = null;
  }

  color(css) {
    const v = parseInt(css.slice(1), 16);
    return (0xff << 24) | ((v & 0xff) << 16) | (v & 0xff00) | ((v >> 16) & 0xff);  // RGBA bytes, little-endian
  }

  set(x, y, rgba) {
    const px = Math.floor(x * this.ratio), py = Math.floor(y * this.ratio);
    if (px < 0 || py < 0 || px >= this.width || py >= this.height) return;
    if (!this.pixels) this.pixels = new Uint32Array(this.width * this.height);
    this.pixels[py * this.width + px] = rgba;
  }

  paint(g) {
    if (!this.pixels) return;
    g.putImageData(new ImageData(new Uint8ClampedArray(this.pixels.buffer), this.width, this.height), 0, 0);
  }
}

class View {
  constructor(name, host) {
    this.name = name;
    this.host = host;
    this.reset();
    this.el = document.createElement('div');
    this.el.className = `view ${name === 'Perspective' ? 'perspective' : ''}`;
    this.el.dataset.view = name;
    this.canvas = document.createElement('canvas');
    const label = document.createElement('span');
    label.className = 'view-label';
    label.textContent = name;
    this.el.append(this.canvas, label);
  }

  reset() {
    this.zoom = START.zoom;
    this.pan = [...START.pan];
    this.yaw = START.yaw;
    this.pitch = START.pitch;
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
    const m = this.matrix();
    const dots = new Dots(this.canvas.width, this.canvas.height, ratio);
    const strokes = [];
    for (const node of this.host.nodes) {
      const lit = node.index === this.host.highlighted;
      const color = lit ? COLORS.highlight : node.geometric ? COLORS.geometric : COLORS.other;
      const path = new Path2D();
      if (node.vertices.length) this.wireframe(path, m, node, dots, color);
      strokes.push({ node, path, color, lit });
    }
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, this.canvas.width, this.canvas.height);
    dots.paint(g);
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.lineWidth = 1;
    for (const { node, path, color, lit } of strokes) {
      g.strokeStyle = color;
      if (node.vertices.length) {
        g.stroke(path);
        continue;
      }
      g.beginPath();
      this.marker(g, m, node, lit);
      g.stroke();
    }
    this.frustums(g, m);
  }

  frustums(g, m) {
    const { cameras, frustums, litCamera } = this.host;
    for (let i = 0; i < frustums.length; i++) {
      const path = new Path2D();
      for (const [a, b] of frustums[i].segments) this.worldSegment(path, m, a, b);
      g.strokeStyle = cameras[i].colour || COLORS.other;
      g.lineWidth = i === litCamera ? 3 : 1;
      g.stroke(path);
    }
    g.lineWidth = 1;
  }

  // A world segment, cut at the near plane where it passes behind the perspective camera.
  worldSegment(path, m, a, b) {
    const w = (p) => m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    let wa = w(a), wb = w(b);
    if (wa < NEAR && wb < NEAR) return;
    if (wa < NEAR) { a = add(a, scale(sub(b, a), (NEAR - wa) / (wb - wa))); wa = NEAR; }
    if (wb < NEAR) { b = add(b, scale(sub(a, b), (NEAR - wb) / (wa - wb))); wb = NEAR; }
    path.moveTo((m[0] * a[0] + m[1] * a[1] + m[2] * a[2] + m[3]) / wa, (m[4] * a[0] + m[5] * a[1] + m[6] * a[2] + m[7]) / wa);
    path.lineTo((m[0] * b[0] + m[1] * b[1] + m[2] * b[2] + m[3]) / wb, (m[4] * b[0] + m[5] * b[1] + m[6] * b[2] + m[7]) / wb);
  }

  // The node's edges; in the perspective view a segment that passes behind the camera is
  // cut at the near plane. An edge shorter than a pixel each way is one dot: a dense mesh
  // then costs a pixel write per edge, not a path segment.
  wireframe(path, m, node, dots, color) {
    const v = node.vertices;
    const e = node.edges;
    const count = v.length / 3;
    const sx = new Float32Array(count), sy = new Float32Array(count), sw = new Float32Array(count);
    for (let i = 0; i < count; i++) {
      const x = v[3 * i], y = v[3 * i + 1], z = v[3 * i + 2];
      const pw = m[8] * x + m[9] * y + m[10] * z + m[11];
      sw[i] = pw;
      sx[i] = (m[0] * x + m[1] * y + m[2] * z + m[3]) / pw;
      sy[i] = (m[4] * x + m[5] * y + m[6] * z + m[7]) / pw;
    }
    const rgba = dots.color(color);
    const limit = 1 / dots.ratio;
    for (let i = 0; i + 1 < e.length; i += 2) {
      const a = e[i], b = e[i + 1];
      const wa = sw[a], wb = sw[b];
      if (wa >= NEAR && wb >= NEAR) {
        const dx = sx[b] - sx[a], dy = sy[b] - sy[a];
        if (dx < limit && dx > -limit && dy < limit && dy > -limit) {
          dots.set((sx[a] + sx[b]) / 2, (sy[a] + sy[b]) / 2, rgba);
        } else {
          path.moveTo(sx[a], sy[a]);
          path.lineTo(sx[b], sy[b]);
        }
      } else if (wa >= NEAR || wb >= NEAR) {
        this.clippedSegment(path, m, v, a, b, wa, wb);
      }
    }
  }

  clippedSegment(path, m, v, ia, ib, wa, wb) {
    let a = [v[3 * ia], v[3 * ia + 1], v[3 * ia + 2]];
    let b = [v[3 * ib], v[3 * ib + 1], v[3 * ib + 2]];
    if (wa < NEAR) { a = add(a, scale(sub(b, a), (NEAR - wa) / (wb - wa))); wa = NEAR; }
    if (wb < NEAR) { b = add(b, scale(sub(a, b), (NEAR - wb) / (wa - wb))); wb = NEAR; }
    const px = (p, pw) => [(m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3]) / pw, (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]) / pw];
    const pa = px(a, wa), pb = px(b, wb);
    path.moveTo(pa[0], pa[1]);
    path.lineTo(pb[0], pb[1]);
  }

  // A node without a mesh (a camera, a light): a cross at its position with its name.
  marker(g, m, node, lit) {
    const p = node.position;
    const pw = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    if (pw <= NEAR) return;
    const x = (m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3]) / pw;
    const y = (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]) / pw;
    g.moveTo(x - 5, y); g.lineTo(x + 5, y); g.moveTo(x, y - 5); g.lineTo(x, y + 5);
    g.fillStyle = lit ? COLORS.highlight : COLORS.other;
    g.fillText(node.name, x + 6, y - 4);
  }
}

export class Viewports {
  // onClick(view, x, y, matrix): a left click; onEndPick(): right click or Escape.
  constructor(root, { onClick, onEndPick }) {
    this.root = root;
    this.nodes = [];
    this.cameras = [];
    this.frustums = [];
    this.litCamera = -1;
    this.bounds = [-1, -1, -1, 1, 1, 1];
    this.picking = false;
    this.highlighted = -1;
    this.hovered = null;
    this.views = ['Top', 'Front', 'Left', 'Right', 'Perspective'].map((n) => new View(n, this));
    this.loading = document.createElement('div');
    this.loading.className = 'views-loading';
    this.loading.setAttribute('role', 'status');
    this.loading.hidden = true;
    for (const view of this.views) {
      root.append(view.el);
      this.wire(view, onClick, onEndPick);
    }
    root.append(this.loading);
    new ResizeObserver(() => this.draw()).observe(root);
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'Home' || e.target.closest?.('input, textarea, [role=spinbutton]')) return;
      e.preventDefault();
      this.fit(this.hovered ? [this.hovered] : this.views);
    });
  }

  wire(view, onClick, onEndPick) {
    const c = view.canvas;
    let drag = null;
    view.el.addEventListener('pointerenter', () => { this.hovered = view; });
    view.el.addEventListener('pointerleave', () => { if (this.hovered === view) this.hovered = null; });
    c.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      if (this.picking) onEndPick();
    });
    c.addEventListener('dblclick', () => this.fit([view]));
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

  fit(views) {
    for (const v of views) {
      v.reset();
      v.draw();
    }
  }

  // While the scene's geometry is on its way the views say so.
  setLoading(text) {
    this.loading.hidden = !text;
    this.loading.textContent = text || '';
  }

  // scene: { nodes: [{ index, name, geometric, position, vertices, edges }], cameras } (scene_data.js).
  setScene(scene) {
    this.nodes = scene.nodes;
    this.bounds = sceneBounds(scene.nodes);
    this.cameras = scene.cameras || [];
    this.frustums = this.cameras.map((c) => frustum(c, this.bounds));
    this.draw();
    const drawn = Number(this.root.dataset.drawn || 0) + 1;
    this.root.dataset.drawn = String(drawn);
    if (drawn === 1) performance.mark('maploom-views-drawn');  // the first draw, for bench/studio_first_draw.mjs
  }

  highlight(index) {
    if (index === this.highlighted) return;
    this.highlighted = index;
    this.draw();
  }

  // The camera (an index into the scene's cameras) drawn bold, or none (-1).
  highlightCamera(index) {
    if (index === this.litCamera) return;
    this.litCamera = index;
    this.draw();
  }

  setPicking(on) {
    this.picking = on;
    this.root.classList.toggle('picking', on);
  }

  draw() { for (const v of this.views) v.draw(); }
}
