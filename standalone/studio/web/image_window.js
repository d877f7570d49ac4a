// The image window: the host's output image (a 16-bit PNG, as downloaded) over a
// checkerboard, with zoom and pan. It is shown exactly while the host's window is open;
// closing it is the person closing the host's window.
import { imageUrl } from './api.js';

export class ImageWindow {
  constructor({ onClose }) {
    this.el = document.getElementById('image-window');
    this.view = document.getElementById('image-view');
    this.img = document.getElementById('image');
    this.info = document.getElementById('image-info');
    this.download = document.getElementById('image-download');
    this.version = -1;
    this.zoom = 1;
    this.pan = [0, 0];
    this.fitPending = true;
    this.width = 0;
    this.height = 0;
    document.getElementById('image-close').addEventListener('click', onClose);
    document.getElementById('image-zoom-in').addEventListener('click', () => this.zoomAt(2));
    document.getElementById('image-zoom-out').addEventListener('click', () => this.zoomAt(0.5));
    document.getElementById('image-zoom-1').addEventListener('click', () => { this.zoom = 1; this.pan = [0, 0]; this.apply(); });
    document.getElementById('image-fit').addEventListener('click', () => this.fit());
    this.img.addEventListener('load', () => { if (this.fitPending) this.fit(); });

    this.view.addEventListener('wheel', (e) => {
      e.preventDefault();
      const rect = this.view.getBoundingClientRect();
      this.zoomAt(Math.exp(-e.deltaY * 0.002), e.clientX - rect.left, e.clientY - rect.top);
    }, { passive: false });
    let drag = null;
    this.view.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      drag = { x: e.clientX, y: e.clientY, pan: [...this.pan] };
      this.view.setPointerCapture(e.pointerId);
      this.view.classList.add('dragging');
    });
    this.view.addEventListener('pointermove', (e) => {
      if (!drag) return;
      this.pan = [drag.pan[0] + e.clientX - drag.x, drag.pan[1] + e.clientY - drag.y];
      this.apply();
    });
    const end = () => { drag = null; this.view.classList.remove('dragging'); };
    this.view.addEventListener('pointerup', end);
    this.view.addEventListener('pointercancel', end);
    this.movable();
  }

  // The title bar moves the window.
  movable() {
    const bar = this.el.querySelector('.image-title');
    let drag = null;
    bar.addEventListener('pointerdown', (e) => {
      if (e.target !== bar && !e.target.classList.contains('image-caption') && !e.target.classList.contains('image-info')) return;
      const box = this.el.getBoundingClientRect();
      const parent = this.el.offsetParent.getBoundingClientRect();
      drag = { x: e.clientX, y: e.clientY, left: box.left - parent.left, top: box.top - parent.top };
      bar.setPointerCapture(e.pointerId);
    });
    bar.addEventListener('pointermove', (e) => {
      if (!drag) return;
      this.el.style.right = 'auto';
      this.el.style.left = `${drag.left + e.clientX - drag.x}px`;
      this.el.style.top = `${Math.max(0, drag.top + e.clientY - drag.y)}px`;
    });
    bar.addEventListener('pointerup', () => { drag = null; });
  }

  show(image) {
    const open = !!image.open;
    if (open && this.el.hidden) this.fitPending = true;
    this.el.hidden = !open;
    if (!open || image.version === this.version) return;
    if (image.width !== this.width || image.height !== this.height) this.fitPending = true;
    this.version = image.version;
    this.width = image.width;
    this.height = image.height;
    const url = imageUrl(image.version);
    this.img.src = url;
    this.img.dataset.version = image.version;
    this.download.href = url;
    this.info.textContent = `${image.width} \u00d7 ${image.height}, 16 bits per channel`;
    this.apply();
  }

  fit() {
    this.fitPending = false;
    const w = this.view.clientWidth, h = this.view.clientHeight;
    if (!this.width || !this.height || !w || !h) return;
    this.zoom = Math.min(w / this.width, h / this.height, 1) * 0.98;
    this.pan = [(w - this.width * this.zoom) / 2, (h - this.height * this.zoom) / 2];
    this.apply();
  }

  zoomAt(factor, x = this.view.clientWidth / 2, y = this.view.clientHeight / 2) {
    const zoom = Math.max(1 / 64, Math.min(64, this.zoom * factor));
    const k = zoom / this.zoom;
    this.pan = [x - (x - this.pan[0]) * k, y - (y - this.pan[1]) * k];
    this.zoom = zoom;
    this.apply();
  }

  apply() {
    this.img.style.transform = `translate(${this.pan[0]}px, ${this.pan[1]}px) scale(${this.zoom})`;
    this.img.style.imageRendering = this.zoom >= 1 ? 'pixelated' : 'auto';
    this.el.querySelector('.image-caption').textContent = `Image ${Math.round(this.zoom * 100)}%`;
  }
}
