// maploom studio in headless Chromium: where the token goes. The page takes it from its
// address once and then out of the address bar, sends it only as a header to the studio,
// and nothing the browser keeps or sends elsewhere carries it: no cookie, no address, no
// referrer. A second local server on another port, opened in the same browser and from the
// studio's own tab, must see the token in nothing it receives.
//
//   node security_e2e.mjs --maploom BUILD/maploom --source SOURCE_DIR
import http from 'node:http';
import path from 'node:path';
import { WAIT, check, harness, newImage, pickInView, ready, source } from './harness.mjs';

const h = await harness();
const work = h.tempFolder();
const scene = path.join(source, 'examples', 'example.json');

// A plain local server on 127.0.0.1 (any free port) that keeps every request it gets,
// request line and headers, and answers a small page that asks for more of its own.
function startOtherServer() {
  return new Promise((resolve) => {
    const seen = [];
    const server = http.createServer((req, res) => {
      seen.push(`${req.method} ${req.url}\n${JSON.stringify(req.headers)}`);
      res.setHeader('Content-Type', 'text/html');
      res.end('<!doctype html><title>other</title><img src="/pixel.png"><script>fetch("/probe", {credentials: "include"})</script>');
    });
    server.listen(0, '127.0.0.1', () => resolve({ server, seen, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

try {
  const studio = await h.startStudio(scene, { cwd: work });
  const { token } = studio;
  const other = await startOtherServer();
  const { context, page } = await h.browser();
  const studioRequests = [];
  context.on('request', (r) => studioRequests.push(r));
  await page.goto(studio.address);
  await ready(page);

  await h.test('the page takes the token out of its address and keeps no cookie', async () => {
    check(!page.url().includes(token) && !page.url().includes('token='), `address ${page.url()}`);
    check((await context.cookies()).length === 0, 'a cookie was set');
    // A reload in the same tab still reaches the studio.
    await page.reload();
    await ready(page);
    check(!page.url().includes('token='), 'no token after a reload');
  });

  await h.test('the token goes to the studio only as a header, never in an address', async () => {
    await pickInView(page, 'Top');
    await newImage(page, 0);
    const studioOrigin = studio.origin;
    const offenders = [];
    for (const r of studioRequests) {
      const url = new URL(r.url());
      if (url.protocol === 'blob:' || url.protocol === 'data:') continue;
      const first = studioRequests.indexOf(r) === 0;  // the printed address itself
      if (!first && r.url().includes(token)) offenders.push(`address ${r.url().replace(token, 'TOKEN')}`);
      const headers = await r.allHeaders();
      for (const [name, value] of Object.entries(headers)) {
        if (!value.includes(token)) continue;
        if (url.origin === studioOrigin && name === 'x-maploom-token') continue;
        offenders.push(`${name} of ${url.pathname}`);
      }
    }
    check(offenders.length === 0, offenders.join('; '));
    check(!(await page.content()).includes(token), 'the page\'s markup holds the token');
  });

  await h.test('a second local server on another port receives no token, by cookie or otherwise', async () => {
    // Opened in a new tab of the same browser, and from the studio's own tab.
    const tab = await context.newPage();
    await tab.goto(`${other.origin}/`);
    await tab.waitForLoadState('load', WAIT);
    await page.evaluate((url) => { const a = document.createElement('a'); a.href = url; document.body.append(a); a.click(); }, `${other.origin}/from-studio`);
    await page.waitForURL(`${other.origin}/from-studio`, WAIT);
    await page.waitForTimeout(300);
    check(other.seen.length >= 3, `the other server saw ${other.seen.length} requests`);
    const leaked = other.seen.filter((s) => s.includes(token) || s.includes(token.slice(0, 16)));
    check(leaked.length === 0, `token seen by the other server: ${leaked.join('\n')}`);
    check(!other.seen.some((s) => /"cookie"/.test(s)), `a cookie reached the other server: ${other.seen.join('\n')}`);
  });
  other.server.close();
} catch (e) {
  h.fail(e);
}
await h.finish();
