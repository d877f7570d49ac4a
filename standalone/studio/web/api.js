// Talking to the studio: the token goes with every request, the session with every action.
const token = new URLSearchParams(location.search).get('token') || '';
let session = '';

export function setSession(id) { session = id; }

function headers() {
  return { 'Content-Type': 'application/json', 'X-Maploom-Token': token, 'X-Maploom-Session': session };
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

export async function getJson(path) {
  const response = await fetch(path, { headers: headers() });
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return response.json();
}

export function eventsUrl() { return `/api/events?token=${encodeURIComponent(token)}`; }
export function imageUrl(version) { return `/api/image.png?v=${version}&token=${encodeURIComponent(token)}`; }
