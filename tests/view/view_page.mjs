// View's page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core. For each library given, Kestrin writes the page (View) and
// the test, as a librarian would:
//   opens     the page from the file system: every footprint's name in the
//             list and on the sheet, as text, the count, no script error;
//   search    types patterns (Kestrin's * and ?, plain parts of a name, one
//             that matches nothing) and checks that exactly the matching
//             footprints remain, in the list and on the sheet, and the count;
//   layers    every layer and mark switch: its pixels go and come back;
//   pin       zoomed to one pin, its name is drawn there (silkscreen pixels
//             round the pin, gone with the Silk layer);
//   find      the browser's find reaches a footprint's name;
//   hole      a hole without copper shows in the holes' colour at its place;
//   details   clicking a name shows its description, unit, pins and size;
//   print     one footprint alone at true scale (96 CSS pixels an inch);
//   hostile   no text runs script or adds an element (a library of names
//             and descriptions with quotes, <, &, ]]>, </script>, control
//             bytes and bytes that are not UTF-8 is among those given).
//
//   node tests/view/view_page.mjs --binary kestrin --font-dir data lib.fpl...
import {execFileSync} from 'node:child_process';
import {pathToFileURL} from 'node:url';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launch, readPng, hexColour} from './browser.mjs';

const args = process.argv.slice(2);
let binary = null, fontDir = null;
const libraries = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--binary') binary = path.resolve(args[++i]);
  else if (args[i] === '--font-dir') fontDir = path.resolve(args[++i]);
  else libraries.push(args[i]);
}
if (!binary || !fontDir || libraries.length === 0) {
  console.log('usage: view_page.mjs --binary KESTRIN --font-dir DIR LIBRARY...');
  process.exit(2);
}

const BOARD = hexColour('#14222c');
const TOP = hexColour('#e8312a'), BOTTOM = blend(hexColour('#2f6fe8'), BOARD, 0.7);
const TOP_ON_BOTTOM = blend(TOP, BOTTOM, 0.7);
const COLOURS = {  // each layer's colours: alone on the board, and over the others
  Top: [blend(TOP, BOARD, 0.7), TOP_ON_BOTTOM], Bottom: [BOTTOM, TOP_ON_BOTTOM],
  Inner: [hexColour('#f2b01e')], Silk: [hexColour('#f2f2ea')], BSilk: [hexColour('#c59cf0')],
  Holes: [hexColour('#000000')],
};
// What shows that a switch's drawing is there at all.
const CONTENT = {
  Top: '#Top > g[data-i] > :not(path)', Inner: '#Inner > g[data-i] > *',
  Bottom: '#Bottom > g[data-i] > *', Silk: '#Silk > g[data-i] > *', BSilk: '#BSilk > g[data-i] > *',
  Holes: '#Holes > g[data-i] > *', centroid: '.centroid', glue: '.glue', selrect: '#Top path',
  names: '#Labels text',
};
const problems = [];
const report = [];
let holesChecked = 0;
const switchesChecked = new Set();

function blend(c, under, a) { return c.map((v, i) => Math.round(v * a + under[i] * (1 - a))); }
function near(p, c, slack) { return Math.abs(p[0] - c[0]) <= slack && Math.abs(p[1] - c[1]) <= slack && Math.abs(p[2] - c[2]) <= slack; }
function fail(library, what) { problems.push(path.basename(library) + ': ' + what); }

// The rule by which Kestrin decodes a library's text: UTF-8 when the bytes
// are well-formed UTF-8, else Windows-1252.
function decode(bytes) {
  try {
    return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
  } catch (e) {
    return Array.from(bytes, (b) => String.fromCodePoint(
      b >= 0x80 && b < 0xa0 ? WINDOWS_1252[b - 0x80] || b : b)).join('');
  }
}
// Windows-1252 from 0x80 to 0x9f; 0 where the code page leaves the byte
// undefined (it stands for the C1 control of its value, as browsers read it).
const WINDOWS_1252 = [
  0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039,
  0x0152, 0, 0x017d, 0, 0, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc,
  0x2122, 0x0161, 0x203a, 0x0153, 0, 0x017e, 0x0178];
// A name as HTML text: control characters XML cannot carry become '?'.
function asText(text) { return text.replace(/[\x00-\x08\x0b-\x1f\x7f]/g, '?'); }

// The names and descriptions of a library file, in order: the quoted text
// of each "name:" (leading blanks dropped) and "description:" record.
function readLibrary(file) {
  const bytes = fs.readFileSync(file), list = [];
  let start = 0;
  while (start < bytes.length) {
    let end = bytes.indexOf(10, start);
    if (end < 0) end = bytes.length;
    const line = bytes.subarray(start, end);
    start = end + 1;
    const head = line.toString('latin1').trimStart();
    const open = line.indexOf(34);
    if (open < 0) continue;
    let close = line.indexOf(34, open + 1);
    if (close < 0) close = line.length;
    const quoted = line.subarray(open + 1, close);
    if (head.startsWith('name:')) {
      let skip = 0;
      while (skip < quoted.length && quoted[skip] === 32) ++skip;
      list.push({name: decode(quoted.subarray(skip)), description: ''});
    } else if (head.startsWith('description:') && list.length) {
      list[list.length - 1].description = decode(quoted);
    }
  }
  return list;
}

// Kestrin's wildcard, as the Plot patterns use it, and a plain part of a
// name found whatever its case.
function matches(name, pattern) {
  if (!/[*?]/.test(pattern)) return name.toLowerCase().includes(pattern.toLowerCase());
  for (let i = 0; ; ++i) {
    const nameEnds = i >= name.length, patternEnds = i >= pattern.length;
    if (nameEnds && patternEnds) return true;
    if (!patternEnds && pattern[i] === '*') return true;
    if (nameEnds || patternEnds) return false;
    if (pattern[i] !== '?' && pattern[i] !== name[i]) return false;
  }
}

// The sheet's part of the window.
async function shot(page) {
  return readPng(await (await page.$('#view')).screenshot({type: 'png'}));
}
function countColour(png, colours, box = null, slack = 10) {
  let n = 0;
  if (typeof colours[0] === 'number') colours = [colours];
  const [x0, y0, x1, y1] = box || [0, 0, png.width, png.height];
  for (let y = Math.max(0, y0); y < Math.min(png.height, y1); ++y) {
    for (let x = Math.max(0, x0); x < Math.min(png.width, x1); ++x) {
      const p = png.rgb(x, y);
      if (colours.some((c) => near(p, c, slack))) ++n;
    }
  }
  return n;
}
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.pixels.length; i += a.channels) {
    if (a.pixels[i] !== b.pixels[i] || a.pixels[i + 1] !== b.pixels[i + 1] ||
        a.pixels[i + 2] !== b.pixels[i + 2]) ++n;
  }
  return n;
}
async function settle(page) {
  // Drawn once every footprint in view is drawn and two frames have passed.
  await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() =>
    requestAnimationFrame(() => r(true)))));
  await page.waitForFunction(() => {
    const s = window.kestrinView.state();
    return s.pending === 0;
  }, {timeout: 20000});
}
async function toggle(page, key) {
  await page.click('#layers input[data-layer="' + key + '"]');
  await settle(page);
}

async function checkLibrary(browser, library) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-page-'));
  try {
    // The hostile library's file name is hostile too: in the page's title,
    // its data and the address of its drawings.
    const base = path.basename(library).startsWith('hostile') ? "x '<&#%;\"" : 'lib';
    fs.copyFileSync(library, path.join(work, base + '.fpl'));
    const pageUrl = pathToFileURL(path.join(work, base + '.html')).href;
    const output = execFileSync(binary, [base + '.fpl'], {
      cwd: work, input: 'View\nQ\n', env: {...process.env, GorvexFont: fontDir},
      encoding: 'latin1'});
    if (!output.includes(base + '.html written')) {
      fail(library, 'View did not write the page:\n' + output);
      return;
    }
    const expected = readLibrary(library);
    const names = expected.map((e) => asText(e.name));
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push('script error: ' + e.message));
    page.on('dialog', async (d) => { errors.push('a dialog opened: ' + d.message()); await d.dismiss(); });
    page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
    page.on('request', (r) => {
      if (!r.url().startsWith('file://')) errors.push('asked the network: ' + r.url());
    });
    await page.setViewport({width: 1280, height: 800});
    await page.goto(pageUrl);
    await page.evaluate(() => window.kestrinView.ready);
    await settle(page);
    if (await page.title() !== 'Library: ' + base + '.fpl') fail(library, 'the page\'s title is ' + JSON.stringify(await page.title()));

    // opens
    const listed = await page.$$eval('#names > div', (l) => l.map((e) => e.textContent));
    const labelled = await page.$$eval('#Labels text', (l) => l.map((e) => e.textContent));
    if (JSON.stringify(listed) !== JSON.stringify(names)) {
      fail(library, 'the list of names is ' + JSON.stringify(listed) + ', not ' + JSON.stringify(names));
    }
    if (JSON.stringify(labelled) !== JSON.stringify(names)) {
      fail(library, 'the names on the sheet are ' + JSON.stringify(labelled));
    }
    const n = names.length, all = n + ' of ' + n + ' footprint' + (n === 1 ? '' : 's');
    const count = () => page.$eval('#count', (e) => e.textContent);
    if (await count() !== all) fail(library, 'the count says ' + await count());
    const state = await page.evaluate(() => window.kestrinView.state());
    if (state.drawn !== n) fail(library, state.drawn + ' of ' + n + ' footprints drawn at first view');
    // Every name readable at the first view: on the screen, 10 pixels high
    // at least.
    const small = await page.$$eval('#Labels text', (l) => l.filter((e) => {
      const r = e.getBoundingClientRect();
      return r.height < 10 || r.right < 0 || r.bottom < 0 || r.left > innerWidth || r.top > innerHeight;
    }).length);
    if (small) fail(library, small + ' names are not readable on the screen at first view');

    // search
    const ascii = names.filter((s) => /^[\x21-\x7e]+$/.test(s) && !/[*?]/.test(s));
    const patterns = ['zz-none-zz', ''];
    if (ascii.length) {
      const a = ascii[0], b = ascii[ascii.length - 1];
      patterns.unshift(a.slice(0, 2) + '*', '?' + a.slice(1), b, a.slice(0, 1) + '?' + '*',
                       b.slice(1, 4).toLowerCase());
    }
    for (const pattern of patterns) {
      await page.click('#search', {clickCount: 3});
      await page.keyboard.press('Backspace');
      if (pattern) await page.type('#search', pattern);
      await settle(page);
      const want = names.filter((s) => matches(s, pattern));
      const visible = await page.$$eval('#names > div', (l) => l.filter((e) => e.offsetParent !== null).map((e) => e.textContent));
      const onSheet = await page.$$eval('#Labels text', (l) => l.filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.textContent));
      const drawnNames = await page.evaluate(() => Array.from(document.querySelectorAll('#Top > g[data-i]'), (g) => window.kestrinView.names[g.dataset.i]));
      const says = want.length + ' of ' + n + ' footprint' + (n === 1 ? '' : 's');
      if (JSON.stringify(visible) !== JSON.stringify(want) || JSON.stringify(onSheet) !== JSON.stringify(want) ||
          drawnNames.some((s) => !want.includes(s)) || await count() !== says) {
        fail(library, 'search "' + pattern + '": list ' + JSON.stringify(visible) + ', sheet ' +
             JSON.stringify(onSheet) + ', drawn ' + JSON.stringify(drawnNames) + ', count "' +
             await count() + '"; want ' + JSON.stringify(want) + ', "' + says + '"');
      }
    }
    report.push(path.basename(library) + ': ' + n + ' names, ' + patterns.length + ' searches');

    // layers
    const toggled = [];
    for (const key of Object.keys(CONTENT)) {
      // Zoomed to the first of the switch's drawing, a third of the view.
      await page.evaluate(() => window.kestrinView.fit());
      await settle(page);
      const found = await page.evaluate((selector) => {
        const e = document.querySelector(selector);
        if (!e) return false;
        const b = e.getBBox(), s = window.kestrinView.state();
        const across = Math.max(b.width, b.height, 0.01);
        window.kestrinView.setView(b.x + b.width / 2, b.y + b.height / 2,
                                   Math.min(s.width, s.height) / 3 / across);
        return true;
      }, CONTENT[key]);
      if (!found) continue;
      await settle(page);
      const a = await shot(page);
      await toggle(page, key);
      const b = await shot(page);
      await toggle(page, key);
      const c = await shot(page);
      const gone = differing(a, b);
      if (gone < 3) fail(library, 'switching ' + key + ' off changed ' + gone + ' pixels');
      if (differing(a, c) !== 0) fail(library, 'switching ' + key + ' on again did not bring back its pixels');
      if (COLOURS[key]) {
        const before = countColour(a, COLOURS[key]), after = countColour(b, COLOURS[key]);
        if (before < 3 || after > Math.max(2, before * 0.02)) {
          fail(library, key + ': ' + before + ' pixels of its colour, ' + after + ' with it off');
        }
        toggled.push(key + ' ' + before + '->' + after);
      } else {
        toggled.push(key + ' ' + gone);
      }
      switchesChecked.add(key);
    }
    report.push('  switches: ' + toggled.join(', '));

    // wheel, drag and keys
    await page.evaluate(() => window.kestrinView.fit());
    await settle(page);
    const st = () => page.evaluate(() => window.kestrinView.state());
    const box = await (await page.$('#view')).boundingBox();
    const s0 = await st();
    // The sheet point under the pointer stays under it as the wheel zooms.
    const px = box.x + box.width * 0.3, py = box.y + box.height * 0.4;
    const under = (s) => [s.cx + (px - box.x - s.width / 2) / s.scale, s.cy + (py - box.y - s.height / 2) / s.scale];
    await page.mouse.move(px, py);
    await page.mouse.wheel({deltaY: -300});
    await settle(page);
    const s1 = await st();
    const u0 = under(s0), u1 = under(s1);
    if (!(s1.scale > s0.scale * 1.5) || Math.hypot(u0[0] - u1[0], u0[1] - u1[1]) * s1.scale > 1) {
      fail(library, 'the wheel zoomed from ' + s0.scale + ' to ' + s1.scale + ' px/in, the point under the pointer moved from ' + u0 + ' to ' + u1);
    }
    await page.mouse.move(px, py);
    await page.mouse.down();
    await page.mouse.move(px + 120, py + 60, {steps: 5});
    await page.mouse.up();
    await settle(page);
    const s2 = await st();
    if (Math.abs((s1.cx - s2.cx) * s2.scale - 120) > 1 || Math.abs((s1.cy - s2.cy) * s2.scale - 60) > 1) {
      fail(library, 'dragging by 120, 60 pixels moved the view by ' + [(s1.cx - s2.cx) * s2.scale, (s1.cy - s2.cy) * s2.scale]);
    }
    const keys = [['+', (a, b) => b.scale > a.scale * 1.4], ['-', (a, b) => b.scale < a.scale / 1.4],
                  ['ArrowRight', (a, b) => b.cx > a.cx], ['ArrowLeft', (a, b) => b.cx < a.cx],
                  ['ArrowDown', (a, b) => b.cy > a.cy], ['ArrowUp', (a, b) => b.cy < a.cy],
                  ['0', (a, b) => Math.abs(b.scale - s0.scale) < 1e-9 && Math.abs(b.cx - s0.cx) < 1e-9]];
    for (const [key, moved] of keys) {
      const a = await st();
      await page.keyboard.press(key);
      await settle(page);
      const b = await st();
      if (!moved(a, b)) fail(library, 'the key ' + key + ' took the view from ' + JSON.stringify(a) + ' to ' + JSON.stringify(b));
    }

    // details
    for (let i = 0; i < n; ++i) {
      await page.evaluate((k) => document.querySelectorAll('#names > div')[k].click(), i);
      const text = await page.$eval('#details', (e) => e.innerText);
      if (!text.startsWith(names[i]) || (expected[i].description && !(await page.$eval('#details', (e, d) => e.textContent.includes(d), expected[i].description))) ||
          !/Unit: /.test(text) || !/Pins: \d+/.test(text) || !/Courtyard: [\d.]+ x [\d.]+ in/.test(text)) {
        fail(library, 'the details of ' + JSON.stringify(names[i]) + ' read ' + JSON.stringify(text) + ', not ' + JSON.stringify(expected[i].description));
      }
    }

    // pin: the first pin of a plain name, zoomed to fill the screen.
    await page.evaluate(() => window.kestrinView.choose(-1));
    let pinDone = false;
    for (let i = 0; i < n && !pinDone; ++i) {
      await page.evaluate((k) => window.kestrinView.showCell(k), i);
      await settle(page);
      const pins = await page.evaluate((k) => window.kestrinView.pins(k), i);
      const pin = (pins || []).find((p) => /^[A-Za-z0-9]+$/.test(p[0]));
      if (!pin) continue;
      await page.evaluate((x, y) => window.kestrinView.setView(x, y, 8000), pin[1], pin[2]);
      await settle(page);
      const s = await page.evaluate(() => window.kestrinView.state());
      const box = [Math.round(s.width / 2 - 200), Math.round(s.height / 2 - 200), Math.round(s.width / 2 + 200), Math.round(s.height / 2 + 200)];
      const on = await shot(page);
      await toggle(page, 'Silk');
      const off = await shot(page);
      await toggle(page, 'Silk');
      const before = countColour(on, COLOURS.Silk, box), after = countColour(off, COLOURS.Silk, box);
      // The name's strokes: many pixels, over a height a reader sees.
      let top = Infinity, bottom = -1;
      for (let y = box[1]; y < box[3]; ++y) {
        for (let x = box[0]; x < box[2]; ++x) {
          if (near(on.rgb(x, y), COLOURS.Silk[0], 10)) { top = Math.min(top, y); bottom = Math.max(bottom, y); }
        }
      }
      if (before < 200 || after > 0 || bottom - top < 20) {
        fail(library, 'pin ' + pin[0] + ' of ' + names[i] + ' zoomed in: ' + before + ' silkscreen pixels round it (' + after + ' without the Silk layer), ' + (bottom - top) + ' high');
      }
      report.push('  pin ' + names[i] + '/' + pin[0] + ': name drawn in ' + before + ' pixels, ' + (bottom - top) + ' high');
      pinDone = true;
    }
    if (!pinDone) fail(library, 'no pin with a plain name to zoom to');

    // hole: a hole no copper covers, found in the drawing.
    await page.evaluate(() => window.kestrinView.drawAll());
    const hole = await page.evaluate(() => {
      const covers = (e, x, y) => {
        const b = e.getBBox();
        return x >= b.x && x <= b.x + b.width && y >= b.y && y <= b.y + b.height;
      };
      for (const c of document.querySelectorAll('#Holes > g[data-i] > circle')) {
        const x = Number(c.getAttribute('cx')), y = Number(c.getAttribute('cy'));
        const copper = document.querySelectorAll('#Top > g[data-i] > :not(path), #Inner > g[data-i] > *, #Bottom > g[data-i] > *');
        if (!Array.from(copper).some((e) => covers(e, x, y))) return [x, y, Number(c.getAttribute('r'))];
      }
      return null;
    });
    if (hole) {
      await page.evaluate((x, y, r) => window.kestrinView.setView(x, y, 40 / r), ...hole);
      await settle(page);
      const s = await page.evaluate(() => window.kestrinView.state());
      const box = [Math.round(s.width / 2 - 20), Math.round(s.height / 2 - 20), Math.round(s.width / 2 + 20), Math.round(s.height / 2 + 20)];
      const on = await shot(page);
      await toggle(page, 'Holes');
      const off = await shot(page);
      await toggle(page, 'Holes');
      const before = countColour(on, COLOURS.Holes, box, 6), after = countColour(off, COLOURS.Holes, box, 6);
      const boardAfter = countColour(off, BOARD, box, 6);
      if (before < 300 || after > 0 || boardAfter < 300) {
        fail(library, 'the hole without copper at ' + hole + ': ' + before + ' pixels of the holes\' colour, ' + after + ' with Holes off (board ' + boardAfter + ')');
      }
      report.push('  hole without copper: ' + before + ' of 1600 pixels in its colour');
      ++holesChecked;
    }

    // find
    await page.evaluate(() => { window.kestrinView.fit(); });
    const findable = names.filter((s) => /^[\x20-\x7e]+$/.test(s));
    const target = findable[findable.length - 1];
    if (target) {
      const found = await page.evaluate((t) => {
        window.getSelection().removeAllRanges();
        const ok = window.find(t, true, false, true);
        const sel = window.getSelection();
        const at = sel.anchorNode && sel.anchorNode.parentElement;
        return [ok, sel.toString(), at ? at.tagName : ''];
      }, target);
      if (!found[0] || found[1] !== target || !['DIV', 'text'].includes(found[2])) {
        fail(library, 'the browser\'s find of ' + JSON.stringify(target) + ' gave ' + JSON.stringify(found));
      }
    }

    // print: the first footprint alone, at 96 CSS pixels an inch.
    const print = await browser.newPage();
    print.on('pageerror', (e) => errors.push('script error (true scale): ' + e.message));
    await print.goto(pageUrl + '#print=0');
    await print.waitForFunction(() => document.querySelector('#Top > g[data-i="0"]'), {timeout: 20000});
    const sizes = await print.evaluate(() => {
      const r = document.getElementById('sheet').getBoundingClientRect();
      const f = window.kestrinView.footprints[0];
      return [r.width, r.height, (f[2] + 0.1) * 96, (f[3] + 0.1) * 96,
              document.querySelectorAll('#Top > g[data-i]').length];
    });
    if (Math.abs(sizes[0] - sizes[2]) > 0.5 || Math.abs(sizes[1] - sizes[3]) > 0.5 || sizes[4] !== 1) {
      fail(library, 'the true-scale view is ' + sizes.slice(0, 2) + ' CSS pixels, not ' + sizes.slice(2, 4) + ', with ' + sizes[4] + ' footprints');
    }
    await print.close();

    // hostile
    const injected = await page.evaluate(() => [typeof window.__pwned === 'undefined' ? 'none' : window.__pwned, document.querySelectorAll('#names > div *, #Labels text *, img, iframe, object, embed').length,
      document.querySelectorAll('script').length]);
    if (injected[0] !== 'none' || injected[1] !== 0 || injected[2] !== 2) {
      fail(library, 'a text became markup or script: ' + JSON.stringify(injected));
    }
    for (const e of errors) fail(library, e);
    await page.close();
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

const browser = await launch();
try {
  for (const library of libraries) await checkLibrary(browser, library);
} finally {
  await browser.close();
}
if (!holesChecked) problems.push('no library had a hole without copper to check');
for (const key of Object.keys(CONTENT)) {
  if (!switchesChecked.has(key)) problems.push('no library drew anything for the switch ' + key);
}
console.log(report.join('\n'));
for (const p of problems) console.log('FAILED: ' + p);
process.exit(problems.length ? 1 : 0);
