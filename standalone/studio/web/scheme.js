// The light and the dark scheme: the system's until the person chooses one with the
// button; the choice is kept for this studio's address.
const KEY = 'maploom-studio-scheme';

export function setupScheme(button) {
  const root = document.documentElement;
  const system = () => (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light');
  const current = () => root.dataset.scheme || system();
  const show = () => {
    const next = current() === 'dark' ? 'light' : 'dark';
    button.textContent = next === 'dark' ? 'Dark' : 'Light';
    button.title = `Switch to the ${next} scheme`;
    button.setAttribute('aria-label', button.title);
  };
  let saved = null;
  try { saved = localStorage.getItem(KEY); } catch (e) { /* storage off */ }
  if (saved === 'light' || saved === 'dark') root.dataset.scheme = saved;
  show();
  button.addEventListener('click', () => {
    root.dataset.scheme = current() === 'dark' ? 'light' : 'dark';
    try { localStorage.setItem(KEY, root.dataset.scheme); } catch (e) { /* storage off */ }
    show();
  });
  matchMedia('(prefers-color-scheme: dark)').addEventListener('change', show);
}
