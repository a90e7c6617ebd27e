// The README's pictures of View's page: the example library as it opens,
// and zoomed to a pin of its DIP-14.
//
//   node tools/view_screenshots.mjs examples/parts.html docs/
import path from 'node:path';
import {launch} from '../tests/view/browser.mjs';

const [pagePath, outDir] = process.argv.slice(2);
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 720});
  await page.goto('file://' + path.resolve(pagePath));
  await page.evaluate(() => window.kestrinView.ready);
  await page.screenshot({path: path.join(outDir, 'view-page.png')});
  const i = await page.evaluate(() => window.kestrinView.names.indexOf('DIP-14'));
  await page.click('#names > div[data-i="' + i + '"]');
  await page.waitForFunction((k) => window.kestrinView.pins(k), {}, i);
  const pin = (await page.evaluate((k) => window.kestrinView.pins(k), i))[0];
  await page.evaluate((x, y) => window.kestrinView.setView(x + 0.05, y + 0.05, 2400), pin[1], pin[2]);
  await page.waitForFunction(() => window.kestrinView.state().pending === 0);
  await new Promise((r) => setTimeout(r, 200));
  await page.screenshot({path: path.join(outDir, 'view-pin.png')});
} finally {
  await browser.close();
}
