// The outliner: the scene's nodes by name, to pick one in a crowded scene. It picks only
// while the pick mode is on, and only what the pick mode's filter takes (the others are
// shown greyed); the host makes the pick, as it does for a click in a view. Pointing at a
// name lights the node up in the views.
export class Outliner {
  // onPick(node): a name chosen in pick mode; onPoint(index): pointed at (-1: none).
  constructor(root, { onPick, onPoint }) {
    this.root = root;
    this.onPick = onPick;
    this.onPoint = onPoint;
    this.nodes = [];
    this.picking = false;
    this.find = root.querySelector('#outliner-find');
    this.list = root.querySelector('#outliner-list');
    this.hint = root.querySelector('#outliner-hint');
    this.find.addEventListener('input', () => this.filter());
    this.list.addEventListener('pointerleave', () => this.onPoint(-1));
  }

  setScene(nodes) {
    this.nodes = nodes;
    this.list.replaceChildren();
    for (const node of nodes) {
      const item = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.className = `outliner-node ${node.geometric ? 'geometric' : 'other'}`;
      b.textContent = node.name || '(no name)';
      b.dataset.node = node.index;
      b.title = node.geometric ? node.name : `${node.name}: not a geometric object`;
      b.addEventListener('click', () => { if (this.picking && node.geometric) this.onPick(node); });
      b.addEventListener('pointerenter', () => this.onPoint(node.index));
      b.addEventListener('focus', () => this.onPoint(node.index));
      item.append(b);
      this.list.append(item);
    }
    this.update();
    this.filter();
  }

  setPicking(on) {
    this.picking = on;
    this.update();
  }

  update() {
    this.root.classList.toggle('picking', this.picking);
    this.hint.textContent = this.picking ? 'Choose the node to pick.' : 'Press Pick Object to pick by name.';
    for (const b of this.list.querySelectorAll('button')) {
      const node = this.nodes[Number(b.dataset.node)];
      // Still pointed at while unavailable, so that it lights the node up in the views.
      b.setAttribute('aria-disabled', String(!this.picking || !node.geometric));
    }
  }

  // Names that hold the typed text, ignoring case.
  filter() {
    const text = this.find.value.trim().toLowerCase();
    for (const item of this.list.children) {
      const name = item.firstChild.textContent.toLowerCase();
      item.hidden = !!text && !name.includes(text);
    }
  }
}
