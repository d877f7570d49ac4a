// The makers of the panel's controls, one per kind the host sends. A maker answers
// { el, update(state) }: the element, and how it shows the host's state of the control.
// Nothing here changes a control's state by itself; every change goes to the host.
//
// Each maker gets the control as the host sends it and `ctx`:
//   ctx.send(action, value, coalesce)  sends an action for this control
//   ctx.spin(delta)                    steps the control's spinner (its own or its edit's)

const rgb = (hex) => parseInt(hex.slice(1), 16);
// #rrggbb to the host's packed 0x00BBGGRR.
export function packColor(hex) {
  const v = rgb(hex);
  return ((v >> 16) & 0xff) | (v & 0xff00) | ((v & 0xff) << 16);
}

// How far a key moves a spinner; Page Up and Page Down take ten steps, as a drag with Ctrl.
const SPIN_KEYS = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 };

// Arrow keys, Page Up/Down and the mouse wheel over `el` step the spinner.
function spinFromKeysAndWheel(el, ctx, enabled) {
  el.addEventListener('keydown', (e) => {
    const delta = SPIN_KEYS[e.key];
    if (!delta || !enabled()) return;
    e.preventDefault();
    ctx.spin(delta);
  });
  el.addEventListener('wheel', (e) => {
    if (!enabled() || e.deltaY === 0) return;
    e.preventDefault();
    ctx.spin((e.deltaY < 0 ? 1 : -1) * (e.ctrlKey || e.shiftKey ? 10 : 1));
  }, { passive: false });
}

function groupbox() {
  const el = document.createElement('fieldset');
  const legend = document.createElement('legend');
  el.append(legend);
  el.setAttribute('aria-hidden', 'true');
  return { el, update: (s) => { legend.textContent = s.text; } };
}

function text() {
  const el = document.createElement('div');
  return { el, update: (s) => { el.textContent = s.text; el.classList.toggle('disabled', !s.enabled); } };
}

function checkbox(c, ctx) {
  const el = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.dataset.id = c.id;
  const caption = document.createElement('span');
  el.append(box, caption);
  // The host toggles the box and answers its new state; the click itself changes nothing.
  box.addEventListener('click', (e) => { e.preventDefault(); ctx.send('click'); });
  return {
    el,
    update: (s) => {
      box.checked = s.checked;
      box.disabled = !s.enabled;
      caption.textContent = s.text;
      el.classList.toggle('disabled', !s.enabled);
    },
  };
}

function button(c, ctx) {
  const el = document.createElement('button');
  el.type = 'button';
  el.className = 'cust-button';
  el.addEventListener('click', () => ctx.send('click'));
  return {
    el,
    update: (s) => {
      el.textContent = s.text;
      el.disabled = !s.enabled;
      el.classList.toggle('pressed', !!s.pressed);
      if (s.checkButton) el.setAttribute('aria-pressed', String(!!s.pressed));
    },
  };
}

// A number typed and entered with Enter; Escape or leaving the box shows the host's value
// again. When a spinner is tied to it, the keys and the wheel step that spinner.
function edit(c, ctx) {
  const el = document.createElement('input');
  el.type = 'text';
  el.className = 'cust-edit';
  el.inputMode = 'numeric';
  el.autocomplete = 'off';
  let hostText = '';
  let typing = false;
  let enabled = true;
  el.addEventListener('input', () => { typing = true; });
  el.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      const value = Number.parseInt(el.value.trim(), 10);
      typing = false;
      if (Number.isNaN(value)) el.value = hostText;
      else ctx.send('enter', value);
    } else if (e.key === 'Escape') {
      typing = false;
      el.value = hostText;
      el.blur();
    }
  });
  el.addEventListener('blur', () => { typing = false; el.value = hostText; });
  spinFromKeysAndWheel(el, { spin: (d) => { typing = false; ctx.spin(d); } }, () => enabled && ctx.hasSpinner());
  return {
    el,
    update: (s) => {
      hostText = s.text;
      enabled = s.enabled;
      el.disabled = !s.enabled;
      if (!typing) el.value = hostText;
    },
  };
}

// A press on an arrow steps by one; dragging up or down moves the value by one per two
// pixels (ten with Ctrl), as the host's spinners do.
function spinner(c, ctx) {
  const el = document.createElement('div');
  el.className = 'spinner';
  el.setAttribute('role', 'spinbutton');
  // A spinner beside its edit box is stepped from that box; only a lone one is a tab stop.
  el.tabIndex = c.edit ? -1 : 0;
  const up = document.createElement('div');
  up.className = 'up';
  const down = document.createElement('div');
  down.className = 'down';
  el.append(up, down);
  let state = c;
  let drag = null;
  const clamp = (v) => Math.min(state.maximum, Math.max(state.minimum, v));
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
    const value = clamp(drag.start + delta * (e.ctrlKey ? 10 : 1));
    if (value !== drag.last) {
      drag.last = value;
      ctx.send('spin', value, true);
    }
  });
  const end = (e) => {
    if (!drag) return;
    if (!drag.moved && e.type === 'pointerup') ctx.spin(drag.step);
    drag = null;
  };
  el.addEventListener('pointerup', end);
  el.addEventListener('pointercancel', end);
  spinFromKeysAndWheel(el, ctx, () => state.enabled);
  return {
    el,
    state: () => state,
    update: (s) => {
      state = s;
      el.classList.toggle('disabled', !s.enabled);
      el.setAttribute('aria-valuenow', s.value);
      el.setAttribute('aria-valuemin', s.minimum);
      el.setAttribute('aria-valuemax', s.maximum);
      el.setAttribute('aria-disabled', String(!s.enabled));
    },
  };
}

function swatch(c, ctx) {
  const el = document.createElement('input');
  el.type = 'color';
  el.className = 'swatch';
  el.addEventListener('input', () => ctx.send('color', packColor(el.value), true));
  return {
    el,
    update: (s) => {
      el.value = s.color;
      el.disabled = !s.enabled;
      el.title = s.colorName;
      el.setAttribute('aria-label', s.colorName);
    },
  };
}

export const MAKERS = {
  groupbox,
  righttext: text,
  centertext: text,
  checkbox,
  button,
  edit,
  spinner,
  swatch,
};
