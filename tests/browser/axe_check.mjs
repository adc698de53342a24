// Runs axe-core over each page given on the command line in Debian's Chromium and prints every
// violation; exits 1 when one is serious or critical. The pages forbid scripts of their own
// (their Content-Security-Policy), so the check's own script is let in by the browser context
// alone; nothing of it reaches the page's server.
//   node axe_check.mjs URL...
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';

const require = createRequire(import.meta.url);
const axePath = require.resolve('axe-core/axe.min.js');
const executablePath = process.env.KORVAT_CHROMIUM || '/usr/bin/chromium';

const browser = await chromium.launch({
  executablePath,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
let serious = 0;
try {
  const context = await browser.newContext({ bypassCSP: true });
  for (const url of process.argv.slice(2)) {
    const page = await context.newPage();
    const response = await page.goto(url, { waitUntil: 'load' });
    if (!response || response.status() !== 200) {
      console.log(`${url}: status ${response ? response.status() : 'none'}`);
      serious += 1;
      continue;
    }
    await page.addScriptTag({ path: axePath });
    const result = await page.evaluate(async () => await window.axe.run(document));
    for (const v of result.violations) {
      const bad = v.impact === 'serious' || v.impact === 'critical';
      if (bad)
        serious += 1;
      console.log(`${url}: ${v.impact} ${v.id}: ${v.help} (${v.nodes.length} places: ` +
                  `${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')})`);
    }
    console.log(`${url}: ${result.passes.length} rules passed, ${result.violations.length} ` +
                'violated');
    await page.close();
  }
} finally {
  await browser.close();
}
process.exit(serious > 0 ? 1 : 0);
