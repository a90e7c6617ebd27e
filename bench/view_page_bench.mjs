// View's page of a large library in headless Chromium against a plain page
// of the same names (an <ol> of them, nothing else): the time from
// navigation to the first full view, the time of a search, and the memory of
// the browser's processes (their proportional set size, so that pages
// shared between them count once).
//
//   node bench/view_page_bench.mjs big.html [runs]
import fs from 'node:fs';
import path from 'node:path';
import {launch} from '../tests/view/browser.mjs';

const pagePath = path.resolve(process.argv[2]);
const runs = Number(process.argv[3] || 3);
const html = fs.readFileSync(pagePath, 'utf8');
const names = Array.from(html.matchAll(/<div data-i="\d+">([^<]*)<\/div>/g), (m) => m[1]);
const plainPath = path.join(path.dirname(pagePath), 'plain.html');
fs.writeFileSync(plainPath, '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>names</title></head><body><ol>\n' +
  names.map((n) => '<li>' + n + '</li>\n').join('') + '</ol></body></html>\n');

function descendants(pid) {
  const children = {};
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + entry + '/stat', 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      (children[ppid] = children[ppid] || []).push(Number(entry));
    } catch (e) { /* gone */ }
  }
  const all = [pid];
  for (let i = 0; i < all.length; ++i) all.push(...(children[all[i]] || []));
  return all;
}
function memoryKb(pid) {
  let kb = 0;
  for (const p of descendants(pid)) {
    try {
      const m = /^Pss:\s+(\d+)/m.exec(fs.readFileSync('/proc/' + p + '/smaps_rollup', 'utf8'));
      if (m) kb += Number(m[1]);
    } catch (e) { /* gone */ }
  }
  return kb;
}

async function open(file, isView) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1600, height: 1000});
    await page.goto('file://' + file);
    const ms = isView
      ? await page.evaluate(() => window.kestrinView.ready)
      : await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now())))));
    let search = null, found = null;
    if (isView) {
      const target = names[Math.floor(names.length * 0.6)];
      search = await page.evaluate(async (t) => {
        const input = document.getElementById('search');
        const start = performance.now();
        input.value = t;
        input.dispatchEvent(new Event('input'));
        await new Promise((r) => {
          (function wait() {
            if (window.kestrinView.state().pending === 0) requestAnimationFrame(() => requestAnimationFrame(r));
            else setTimeout(wait, 1);
          })();
        });
        return performance.now() - start;
      }, target);
      found = await page.evaluate((t) => [document.getElementById('count').textContent,
        Array.from(document.querySelectorAll('#names > div')).filter((e) => e.offsetParent).map((e) => e.textContent),
        document.querySelectorAll('#Top > g[data-i]').length], target);
      if (found[1].length !== 1 || found[1][0] !== target || found[2] !== 1) {
        throw new Error('the search for ' + target + ' gave ' + JSON.stringify(found));
      }
      found = target + ': "' + found[0] + '"';
    }
    await new Promise((r) => setTimeout(r, 300));
    return {ms, search, found, kb: memoryKb(browser.process().pid)};
  } finally {
    await browser.close();
  }
}

const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)];
const view = [], plain = [];
for (let i = 0; i < runs; ++i) {
  view.push(await open(pagePath, true));
  plain.push(await open(plainPath, false));
}
const mb = (kb) => (kb / 1024).toFixed(1);
const pageBytes = fs.statSync(pagePath).size, plainBytes = fs.statSync(plainPath).size;
console.log('page ' + path.basename(pagePath) + ': ' + pageBytes + ' bytes; plain page of the ' +
            names.length + ' names: ' + plainBytes + ' bytes; ' + runs + ' runs, medians');
console.log('navigation to first full view: page ' + median(view.map((r) => r.ms)).toFixed(0) + ' ms, plain ' +
            median(plain.map((r) => r.ms)).toFixed(0) + ' ms, ratio ' +
            (median(view.map((r) => r.ms)) / median(plain.map((r) => r.ms))).toFixed(2));
console.log('search ' + view[0].found + ' drawn in ' + median(view.map((r) => r.search)).toFixed(0) + ' ms');
console.log('browser memory (PSS): page ' + mb(median(view.map((r) => r.kb))) + ' MB, plain ' +
            mb(median(plain.map((r) => r.kb))) + ' MB, ratio ' +
            (median(view.map((r) => r.kb)) / median(plain.map((r) => r.kb))).toFixed(2));
