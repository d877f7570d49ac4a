// Talking to the studio. The token comes in the page's address once: the page keeps it in
// this tab's session storage (kept apart per origin, port included), takes it out of the
// address bar, and sends it as the X-Maploom-Token header; no cookie carries it. Where a
// header cannot go (the event stream, a new tab), a one-time ticket stands in for it.
const KEY = 'maploom-studio-token';

function takeToken() {
  const url = new URL(location.href);
  const given = url.searchParams.get('token');
  if (given) {
    sessionStorage.setItem(KEY, given);
    url.searchParams.delete('token');
    history.replaceState(history.state, '', url.pathname + url.search + url.hash);
  }
  return given || sessionStorage.getItem(KEY) || '';
}

const token = takeToken();
let session = '';

export function setSession(id) { session = id; }

function headers(json = true) {
  const h = { 'X-Maploom-Token': token, 'X-Maploom-Session': session };
  if (json) h['Content-Type'] = 'application/json';
  return h;
}

// POSTs body as JSON; answers { status, ...reply }.
export async function post(path, body = {}) {
  let response;
  try {
    response = await fetch(path, { method: 'POST', headers: headers(), body: JSON.stringify(body) });
  } catch (e) {
    return { status: 0, error: 'the studio cannot be reached' };
  }
  let reply = {};
  try { reply = await response.json(); } catch (e) { /* not JSON */ }
  return { status: response.status, ...reply };
}

async function get(path) {
  const response = await fetch(path, { headers: headers(false), cache: 'no-store' });
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return response;
}

export async function getJson(path) { return (await get(path)).json(); }
export async function getBytes(path) { return (await get(path)).arrayBuffer(); }
export async function getBlob(path) { return (await get(path)).blob(); }

// `path` with a fresh one-time ticket in place of the token.
export async function withTicket(path) {
  const reply = await post('/api/ticket', {});
  if (reply.status !== 200 || !reply.ticket) throw new Error(reply.error || `no ticket (${reply.status})`);
  return `${path}${path.includes('?') ? '&' : '?'}ticket=${encodeURIComponent(reply.ticket)}`;
}
