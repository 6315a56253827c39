// A tiny static file server for the browser tests (no Python needed). `server.root` may be
// changed between requests (a new build deployed); `server.down` makes every request fail as if
// the network were gone; `server.requests` counts what was asked and `server.asked` lists it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};

export function serve(root) {
  const server = http.createServer((request, response) => {
    server.requests++;
    server.asked.push(request.url);
    if (server.down) {
      request.socket.destroy();
      return;
    }
    const base = path.normalize(server.root);
    const url = new URL(request.url, 'http://localhost');
    let file = path.normalize(path.join(base, decodeURIComponent(url.pathname)));
    if (!file.startsWith(base)) {
      response.writeHead(403).end();
      return;
    }
    if (url.pathname === '/favicon.ico') file = path.join(base, 'icon-192.png');
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end('not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      response.end(body);
    });
  });
  server.root = root;
  server.down = false;
  server.requests = 0;
  server.asked = [];
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
