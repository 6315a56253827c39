// Draws the home-screen icons: a floe of snow on a sea under a bright sky, in a rounded square.
// Usage: node make-icons.mjs OUTPUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import { encodePng } from './png.mjs';

const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
const clamp01 = (v) => Math.min(1, Math.max(0, v));

function drawIcon(size, maskable) {
  const rgba = new Uint8Array(size * size * 4);
  const samples = 3;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let acc = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const u = (x + (sx + 0.5) / samples) / size, v = (y + (sy + 0.5) / samples) / size;
          const c = shade(u, v, maskable);
          acc = acc.map((a, i) => a + (i < 3 ? c[i] * c[3] : c[3]));
        }
      }
      const n = samples * samples;
      const alpha = acc[3] / n;
      const o = (y * size + x) * 4;
      for (let i = 0; i < 3; i++) rgba[o + i] = Math.round(alpha > 0 ? (acc[i] / acc[3]) * 255 : 0);
      rgba[o + 3] = Math.round(alpha * 255);
    }
  }
  return encodePng(size, size, rgba);
}

// Colour (r, g, b in 0..1) and coverage at a point of the icon (u right, v down).
function shade(u, v, maskable) {
  // Rounded square mask (maskable icons fill the whole square; the platform cuts them).
  const corner = maskable ? 0 : 0.2;
  const qx = Math.max(Math.abs(u - 0.5) - (0.5 - corner), 0), qy = Math.max(Math.abs(v - 0.5) - (0.5 - corner), 0);
  if (!maskable && Math.hypot(qx, qy) > corner) return [0, 0, 0, 0];
  const sky = mix([0.45, 0.75, 0.95], [0.75, 0.9, 1.0], clamp01(v / 0.55));
  const horizon = 0.55 + 0.015 * Math.sin(u * 18);
  let colour = v < horizon ? sky : mix([0.2, 0.6, 0.85], [0.05, 0.35, 0.62], clamp01((v - horizon) / 0.45));
  // The floe: a flat ellipse with a bright top and a blue-grey side.
  const fx = (u - 0.5) / 0.34, fy = (v - 0.6) / 0.1;
  const top = fx * fx + fy * fy <= 1;
  const side = fx * fx + ((v - 0.64) / 0.1) ** 2 <= 1 && v > 0.6;
  if (side) colour = [0.72, 0.84, 0.95];
  if (top) colour = mix([1, 1, 1], [0.88, 0.94, 1.0], clamp01((fx + 1) / 2));
  // A snow cube on the floe.
  const cx = u - 0.5, cy = v - 0.47;
  if (Math.abs(cx) < 0.1 && Math.abs(cy) < 0.09) colour = cx < 0.02 ? [0.98, 0.98, 1.0] : [0.8, 0.88, 0.98];
  // The sun.
  if (Math.hypot(u - 0.76, v - 0.24) < 0.08) colour = [1.0, 0.86, 0.3];
  return [...colour, 1];
}

const out = process.argv[2];
if (!out) {
  console.error('usage: node make-icons.mjs OUTPUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
for (const [size, maskable, name] of [[192, false, 'icon-192.png'], [512, false, 'icon-512.png'],
                                      [512, true, 'icon-maskable-512.png'], [180, true, 'icon-180.png']]) {
  fs.writeFileSync(path.join(out, name), drawIcon(size, maskable));
}
