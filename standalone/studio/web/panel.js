// The command panel: each rollup page drawn from its dialog template (kinds, captions, ids,
// pixel positions and tab order as the host sends them), its state always the host's.
// Every action goes to the host; nothing here changes a control's state by itself.

const rgb = (hex) => parseInt(hex.slice(1), 16);
// #rrggbb to the host's packed 0x00BBGGRR.
export function packColor(hex) {
  const v = rgb(hex);
  return ((v >> 16) & 0xff) | (v & 0xff00) | ((v & 0xff) << 16);
}

function place(el, c) {
  el.style.left = `${c.x}px`;
  el.style.top = `${c.y}px`;
  el.style.width = `${c.width}px`;
  el.style.height = `${c.height}px`;
}

export class CommandPanel {
  // act(kind, page, id, value, coalesce) sends an action; answers a promise.
  constructor(root, act) {
    this.root = root;
    this.act = act;
    this.signature = '';
    this.controls = new Map(); // "page:id" -> { el, update(c) }
  }

  render(pages) {
    const signature = JSON.stringify(pages.map((p) => [p.title, p.width, p.height,
      p.controls.map((c) => [c.kind, c.id, c.x, c.y, c.width, c.height])]));
    if (signature !== this.signature) this.build(pages, signature);
    for (const page of pages)
      page.controls.forEach((c, i) => this.controls.get(`${page.index}:${i}`)?.update(c));
  }

  build(pages, signature) {
    this.signature = signature;
    this.controls.clear();
    this.root.replaceChildren();
    for (const page of pages) {
      const rollup = document.createElement('section');
      rollup.className = 'rollup';
      rollup.dataset.title = page.title;
      const title = document.createElement('button');
      title.type = 'button';
      title.className = 'rollup-title';
      title.textContent = page.title;
      title.tabIndex = -1;
      title.addEventListener('click', () => rollup.classList.toggle('collapsed'));
      const body = document.createElement('div');
      body.className = 'rollup-body';
      body.style.width = `${page.width}px`;
      body.style.height = `${page.height}px`;
      rollup.append(title, body);
      page.controls.forEach((c, i) => {
        const made = this.make(page.index, c);
        if (!made) return;
        body.append(made.el);
        this.controls.set(`${page.index}:${i}`, made);
      });
      this.root.append(rollup);
    }
  }

  make(page, c) {
    const send = (kind, value, coalesce) => this.act(kind, page, c.id, value, coalesce);
    let el;
    let update;
    switch (c.kind) {
      case 'groupbox': {
        el = document.createElement('fieldset');
        const legend = document.createElement('legend');
        el.append(legend);
        update = (s) => { legend.textContent = s.text; };
        break;
      }
      case 'righttext':
      case 'centertext': {
        el = document.createElement('div');
        update = (s) => { el.textContent = s.text; el.classList.toggle('disabled', !s.enabled); };
        break;
      }
      case 'checkbox': {
        el = document.createElement('label');
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.dataset.id = c.id;
        const text = document.createElement('span');
        el.append(box, text);
        // The host toggles the box and answers its new state; the click itself changes nothing.
        box.addEventListener('click', (e) => { e.preventDefault(); send('click'); });
        update = (s) => {
          box.checked = s.checked;
          box.disabled = !s.enabled;
          text.textContent = s.text;
          el.classList.toggle('disabled', !s.enabled);
        };
        break;
      }
      case 'button': {
        el = document.createElement('button');
        el.type = 'button';
        el.className = 'cust-button';
        el.addEventListener('click', () => send('click'));
        update = (s) => {
          el.textContent = s.text;
          el.disabled = !s.enabled;
          el.classList.toggle('pressed', !!s.pressed);
          if (s.checkButton) el.setAttribute('aria-pressed', String(!!s.pressed));
        };
        break;
      }
      case 'edit': {
        el = document.createElement('input');
        el.type = 'text';
        el.className = 'cust-edit';
        el.inputMode = 'numeric';
        el.autocomplete = 'off';
        let hostText = '';
        let typing = false;
        el.addEventListener('input', () => { typing = true; });
        el.addEventListener('keydown', (e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            const value = Number.parseInt(el.value.trim(), 10);
            typing = false;
            if (Number.isNaN(value)) el.value = hostText;
            else send('enter', value);
          } else if (e.key === 'Escape') {
            typing = false;
            el.value = hostText;
            el.blur();
          }
        });
        el.addEventListener('blur', () => { typing = false; el.value = hostText; });
        update = (s) => {
          hostText = s.text;
          el.disabled = !s.enabled;
          if (!typing) el.value = hostText;
        };
        break;
      }
      case 'spinner': {
        el = document.createElement('div');
        el.className = 'spinner';
        el.setAttribute('role', 'spinbutton');
        el.dataset.id = c.id;
        const up = document.createElement('div');
        up.className = 'up';
        const down = document.createElement('div');
        down.className = 'down';
        el.append(up, down);
        let state = c;
        let drag = null;
        // A press on an arrow steps by one; dragging up or down moves the value by one per
        // two pixels, as the host's spinners do.
        el.addEventListener('pointerdown', (e) => {
          if (!state.enabled || e.button !== 0) return;
          e.preventDefault();
          el.setPointerCapture(e.pointerId);
          const rect = el.getBoundingClientRect();
          drag = { y: e.clientY, start: state.value, moved: false, step: e.clientY < rect.top + rect.height / 2 ? 1 : -1 };
        });
        el.addEventListener('pointermove', (e) => {
          if (!drag) return;
          const delta = Math.trunc((drag.y - e.clientY) / 2);
          if (delta === 0 && !drag.moved) return;
          drag.moved = true;
          const value = Math.min(state.maximum, Math.max(state.minimum, drag.start + delta * (e.ctrlKey ? 10 : 1)));
          if (value !== drag.last) {
            drag.last = value;
            send('spin', value, true);
          }
        });
        const end = (e) => {
          if (!drag) return;
          if (!drag.moved && e.type === 'pointerup')
            send('spin', Math.min(state.maximum, Math.max(state.minimum, state.value + drag.step)));
          drag = null;
        };
        el.addEventListener('pointerup', end);
        el.addEventListener('pointercancel', end);
        el.addEventListener('keydown', (e) => {
          if (!state.enabled) return;
          if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
            e.preventDefault();
            const value = state.value + (e.key === 'ArrowUp' ? 1 : -1);
            send('spin', Math.min(state.maximum, Math.max(state.minimum, value)), true);
          }
        });
        update = (s) => {
          state = s;
          el.classList.toggle('disabled', !s.enabled);
          el.setAttribute('aria-valuenow', s.value);
          el.setAttribute('aria-valuemin', s.minimum);
          el.setAttribute('aria-valuemax', s.maximum);
          el.setAttribute('aria-label', `spinner ${s.id}`);
        };
        break;
      }
      case 'swatch': {
        el = document.createElement('input');
        el.type = 'color';
        el.className = 'swatch';
        el.addEventListener('input', () => send('color', packColor(el.value), true));
        update = (s) => {
          el.value = s.color;
          el.disabled = !s.enabled;
          el.title = s.colorName;
          el.setAttribute('aria-label', s.colorName);
        };
        break;
      }
      default:
        return null;
    }
    el.classList.add('control', c.kind);
    el.dataset.id = c.id;
    place(el, c);
    if (c.kind === 'groupbox') el.setAttribute('aria-hidden', 'true');
    update(c);
    return { el, update };
  }
}
