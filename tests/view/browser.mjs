// Shared by the page tests and the page benchmark: Debian's Chromium,
// headless, driven through the DevTools protocol by puppeteer-core (which
// downloads no browser), and a PNG reader for its screenshots.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const CHROMIUM = process.env.KESTRIN_CHROMIUM || '/usr/bin/chromium';
export const SKIPPED = 77;

// A missing tool fails the test as root (as CI runs it) and skips it
// otherwise.
export function giveUp(reason) {
  const root = process.getuid && process.getuid() === 0;
  console.log((root ? 'FAILED: ' : 'SKIPPED: ') + reason);
  process.exit(root ? 1 : SKIPPED);
}

export async function launch() {
  if (!fs.existsSync(CHROMIUM)) giveUp(CHROMIUM + ' not found (Debian package chromium)');
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (e) {
    giveUp('puppeteer-core not installed: run npm ci in tests/ (scripts/install-deps.sh)');
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-quic',
                '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, args,
                                          userDataDir: profile, defaultViewport: null});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// The pixels of a PNG (8 bits a sample, RGB or RGBA, not interlaced, as
// Chromium writes its screenshots): {width, height, rgb(x, y)}.
export function readPng(buffer) {
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at), type = buffer.toString('latin1', at + 4, at + 8);
    const chunk = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      const depth = chunk[8], colour = chunk[9], interlace = chunk[12];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
        throw new Error('PNG kind not read here');
      }
      channels = colour === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      idat.push(chunk);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + i] = v & 255;
    }
  }
  return {
    width, height, pixels, channels,
    rgb(x, y) {
      const o = (y * width + x) * channels;
      return [pixels[o], pixels[o + 1], pixels[o + 2]];
    },
  };
}

export function hexColour(text) {
  return [1, 3, 5].map((i) => parseInt(text.slice(i, i + 2), 16));
}
