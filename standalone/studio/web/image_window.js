// The image window: the host's output image (a 16-bit PNG, as downloaded) over a
// checkerboard or over the background colour, with zoom and pan. The image is fetched with
// the token's header and shown from memory, so no address of the page carries a secret. It is shown exactly while
// the host's window is open; closing it is the person closing the host's window. It stays
// inside the page when the browser window shrinks, and an image shown whole stays whole.
import { getBlob } from './api.js';

export class ImageWindow {
  constructor({ onClose }) {
    this.el = document.getElementById('image-window');
    this.view = document.getElementById('image-view');
    this.img = document.getElementById('image');
    this.info = document.getElementById('image-info');
    this.download = document.getElementById('image-download');
    this.backdropButton = document.getElementById('image-backdrop');
    this.staleBar = document.getElementById('image-stale');
    this.version = -1;
    this.zoom = 1;
    this.pan = [0, 0];
    this.fitPending = true;
    this.fitted = false;  // shown whole: kept whole when the window changes size
    this.width = 0;
    this.height = 0;
    this.background = '#000000';
    this.onBackground = false;
    document.getElementById('image-close').addEventListener('click', onClose);
    document.getElementById('image-zoom-in').addEventListener('click', () => this.zoomAt(2));
    document.getElementById('image-zoom-out').addEventListener('click', () => this.zoomAt(0.5));
    document.getElementById('image-zoom-1').addEventListener('click', () => { this.zoom = 1; this.pan = [0, 0]; this.fitted = false; this.apply(); });
    document.getElementById('image-fit').addEventListener('click', () => this.fit());
    this.backdropButton.addEventListener('click', () => this.setBackdrop(!this.onBackground));
    this.img.addEventListener('load', () => { if (this.fitPending) this.fit(); });
    this.panAndZoom();
    this.movable();
    new ResizeObserver(() => this.keepInside()).observe(this.el.parentElement);
    new ResizeObserver(() => { if (this.fitted) this.fit(); }).observe(this.view);
  }

  panAndZoom() {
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
      this.fitted = false;
      this.apply();
    });
    const end = () => { drag = null; this.view.classList.remove('dragging'); };
    this.view.addEventListener('pointerup', end);
    this.view.addEventListener('pointercancel', end);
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
      this.keepInside();
    });
    bar.addEventListener('pointerup', () => { drag = null; });
  }

  // A window moved or sized by hand is brought back inside the page when the page shrinks.
  keepInside() {
    if (this.el.hidden || !this.el.style.left) return;
    const parent = this.el.parentElement;
    const maxLeft = Math.max(0, parent.clientWidth - this.el.offsetWidth);
    const maxTop = Math.max(0, parent.clientHeight - this.el.offsetHeight);
    this.el.style.left = `${Math.min(Math.max(0, this.el.offsetLeft), maxLeft)}px`;
    this.el.style.top = `${Math.min(Math.max(0, this.el.offsetTop), maxTop)}px`;
  }

  // image: { open, version, width, height }; background: '#rrggbb' of the image's background.
  show(image, background) {
    if (background) this.background = background;
    if (this.onBackground) this.view.style.backgroundColor = this.background;
    const open = !!image.open;
    if (open && this.el.hidden) this.fitPending = true;
    this.el.hidden = !open;
    if (!open || image.version === this.version) return;
    if (image.width !== this.width || image.height !== this.height) this.fitPending = true;
    this.version = image.version;
    this.el.dataset.version = image.version;  // announced; the img's own once it has loaded
    this.width = image.width;
    this.height = image.height;
    this.info.textContent = `${image.width} \u00d7 ${image.height}, 16 bits per channel`;
    this.apply();
    this.load(image.version);
  }

  async load(version) {
    let blob;
    try {
      blob = await getBlob(`/api/image.png?v=${version}`);
    } catch (e) {
      return;  // a newer version is on its way, or the window closed
    }
    if (version !== this.version) return;
    const url = URL.createObjectURL(blob);
    if (this.objectUrl) URL.revokeObjectURL(this.objectUrl);
    this.objectUrl = url;
    this.img.src = url;
    this.img.dataset.version = version;
    this.download.href = url;
  }

  // Out of date: the picture no longer belongs to the scene (the file was loaded again).
  setStale(text) {
    this.el.classList.toggle('stale', !!text);
    this.staleBar.hidden = !text;
    this.staleBar.textContent = text || '';
  }

  // The checkerboard shows what is transparent; the background colour shows the image as
  // it looks laid over that colour.
  setBackdrop(onBackground) {
    this.onBackground = onBackground;
    this.view.classList.toggle('checkerboard', !onBackground);
    this.view.style.backgroundColor = onBackground ? this.background : '';
    this.backdropButton.setAttribute('aria-pressed', String(onBackground));
    this.backdropButton.textContent = onBackground ? 'Checkerboard' : 'Background';
  }

  fit() {
    this.fitPending = false;
    const w = this.view.clientWidth, h = this.view.clientHeight;
    if (!this.width || !this.height || !w || !h) return;
    this.fitted = true;
    this.zoom = Math.min(w / this.width, h / this.height, 1) * 0.98;
    this.pan = [(w - this.width * this.zoom) / 2, (h - this.height * this.zoom) / 2];
    this.apply();
  }

  zoomAt(factor, x = this.view.clientWidth / 2, y = this.view.clientHeight / 2) {
    const zoom = Math.max(1 / 64, Math.min(64, this.zoom * factor));
    const k = zoom / this.zoom;
    this.pan = [x - (x - this.pan[0]) * k, y - (y - this.pan[1]) * k];
    this.zoom = zoom;
    this.fitted = false;
    this.apply();
  }

  apply() {
    this.img.style.transform = `translate(${this.pan[0]}px, ${this.pan[1]}px) scale(${this.zoom})`;
    this.img.style.imageRendering = this.zoom >= 1 ? 'pixelated' : 'auto';
    this.el.querySelector('.image-caption').textContent = `Image ${Math.round(this.zoom * 100)}%`;
  }
}
