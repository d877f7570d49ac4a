// Modal dialogs the host waits on: message boxes (caption, text, the box's buttons) and the
// output-file dialog (a file name; the format comes from its extension). A dialog is shown
// exactly while the host holds it open.
const LABELS = { 1: 'OK', 2: 'Cancel', 3: 'Abort', 4: 'Retry', 5: 'Ignore', 6: 'Yes', 7: 'No' };
const IDOK = 1, IDCANCEL = 2;

export class Dialogs {
  // answer(id, button, file) answers a promise of { status, error }.
  constructor(answer) {
    this.answer = answer;
    this.el = document.getElementById('message-box');
    this.caption = document.getElementById('message-caption');
    this.text = document.getElementById('message-text');
    this.buttons = document.getElementById('message-buttons');
    this.fileFields = document.getElementById('file-fields');
    this.fileName = document.getElementById('file-name');
    this.fileHint = document.getElementById('file-hint');
    this.fileError = document.getElementById('file-error');
    this.current = null;
    this.lastFile = 'layout.png';
    // Escape is the Cancel button where there is one, else the box's only button.
    this.el.addEventListener('cancel', (e) => {
      e.preventDefault();
      if (!this.current) return;
      const answers = this.current.answers;
      this.send(answers.includes(IDCANCEL) ? IDCANCEL : answers[0]);
    });
    this.el.querySelector('form').addEventListener('submit', (e) => {
      e.preventDefault();
      if (this.current) this.send(this.current.answers[0]);
    });
  }

  async send(button) {
    const d = this.current;
    if (!d || this.sending) return;
    this.sending = true;
    const file = d.kind === 'file' ? this.fileName.value.trim() : undefined;
    const reply = await this.answer(d.id, button, file);
    this.sending = false;
    if (reply.status === 400 && d.kind === 'file') {
      this.fileError.textContent = reply.error || 'that name cannot be used';
      this.fileName.focus();
      return;
    }
    if (d.kind === 'file' && button === IDOK) this.lastFile = file;
  }

  show(dialog, saveFolder, saveExtensions) {
    if (!dialog) {
      this.current = null;
      if (this.el.open) this.el.close();
      return;
    }
    if (this.current && this.current.id === dialog.id) return;
    this.current = dialog;
    this.el.dataset.kind = dialog.kind;
    this.el.dataset.dialog = dialog.id;
    this.caption.textContent = dialog.caption;
    this.text.textContent = dialog.text;
    this.text.hidden = dialog.kind === 'file';
    this.fileFields.hidden = dialog.kind !== 'file';
    this.fileError.textContent = '';
    this.buttons.replaceChildren();
    for (const id of dialog.answers) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = dialog.kind === 'file' && id === IDOK ? 'Save' : LABELS[id] || String(id);
      b.dataset.answer = id;
      b.addEventListener('click', () => this.send(id));
      this.buttons.append(b);
    }
    if (!this.el.open) this.el.showModal();
    if (dialog.kind === 'file') {
      this.fileName.value = this.lastFile;
      this.fileHint.textContent = `Saved in ${saveFolder || 'the studio\u2019s folder'}; the format comes from the extension: ${(saveExtensions || []).join(' ')}`;
      this.fileName.focus();
      this.fileName.select();
    } else {
      this.buttons.firstChild?.focus();
    }
  }
}
