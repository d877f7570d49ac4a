// What the studio is doing, in the bar: a sentence, a progress bar from the host's
// progress, and the wait cursor while the host is busy. For an action of the page the
// sentence is the page's own words (the control's caption, never its id) with the host's
// step after them; the host's text stands only for what the page did not start.
export class Activity {
  constructor() {
    this.status = document.getElementById('status');
    this.bar = document.getElementById('progress');
    this.hostBusy = false;
    this.waitCursor = false;
    this.pending = 0;
  }

  started(what) {
    this.pending++;
    this.what = what || '';
    if (what) this.status.textContent = `${what}\u2026`;
  }

  finished() {
    this.pending--;
    this.refresh();
  }

  // p: { busy, text?, cursor?, step?, images?, merges?, fraction? } from the host.
  progress(p) {
    this.hostBusy = !!p.busy;
    if (p.cursor) this.waitCursor = p.cursor === 'wait';
    if (p.busy) {
      const step = STEPS[p.step] || (this.waitCursor ? STEPS.merging : '');
      const own = this.pending > 0 && this.what;
      const text = own ? [this.what, step.toLowerCase()].filter(Boolean).join(': ') : step || p.text || '';
      const counts = [p.images ? `${p.images} image${p.images > 1 ? 's' : ''}` : '',
        p.merges ? `${p.merges} merge${p.merges > 1 ? 's' : ''}` : ''].filter(Boolean).join(', ');
      if (text) this.status.textContent = `${text}${counts ? ` (${counts})` : ''}\u2026`;
      this.bar.hidden = false;
      // Without a measure the bar moves without one.
      if (typeof p.fraction === 'number') this.bar.value = Math.max(0, Math.min(1, p.fraction));
      else this.bar.removeAttribute('value');
    }
    this.refresh();
  }

  cursor(wait) {
    this.waitCursor = wait;
    this.refresh();
  }

  lost() { this.status.textContent = 'Connection to the studio lost; trying again\u2026'; }
  reconnected() { this.hostBusy = false; this.refresh(); }

  refresh() {
    const busy = this.hostBusy || this.waitCursor;
    document.body.classList.toggle('busy', busy);
    if (!busy) this.bar.hidden = true;
    if (!busy && this.pending === 0) this.status.textContent = '';
  }
}

const STEPS = { drawing: 'Drawing', baking: 'Baking the textures', merging: 'Blending the projections', saving: 'Saving' };
