// Writes the drawing of View's page as one SVG picture: the page, opened in
// headless Chromium, draws every footprint and gives back the elements of
// each layer group (kestrinView.picture), so that the page's own drawing can
// be compared with the Gerber layers.
//
//   node tests/view/page_picture.mjs page.html picture.svg
import fs from 'node:fs';
import path from 'node:path';
import {launch} from './browser.mjs';

const [pagePath, out] = process.argv.slice(2);
const browser = await launch();
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('file://' + path.resolve(pagePath));
  await page.evaluate(() => window.kestrinView.ready);
  const drawn = await page.evaluate(() => window.kestrinView.drawAll());
  fs.writeFileSync(out, await page.evaluate(() => window.kestrinView.picture()));
  if (errors.length) throw new Error('script errors: ' + errors.join('; '));
  console.log(drawn + ' footprints drawn');
} finally {
  await browser.close();
}
