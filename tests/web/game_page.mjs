// What the browser tests do with the game in a page (chromium.mjs's page
// object): wait for its passes, press a key for a few of them, read a file
// of its file system. Shared by the page's tests and the scoreboard's.

// Waits until the game has run `count` more passes than it had.
export async function waitForFrames(page, count, timeout = 60000) {
  const start = await page.evaluate(() => (window.Module && Module.velsoraFrames) || 0);
  await page.waitForFunction((target) => window.Module && Module.velsoraFrames >= target, {timeout, polling: 50},
                             start + count);
}

// A key held for three passes, then let go for three.
export async function pressKey(page, key) {
  await page.keyboard.down(key);
  await waitForFrames(page, 3);
  await page.keyboard.up(key);
  await waitForFrames(page, 3);
}

// The bytes of a file in the page's file system, or null.
export async function fileIn(page, name) {
  const bytes = await page.evaluate((file) => {
    try {
      return Array.from(Module.FS.readFile(file));
    } catch {
      return null;
    }
  }, name);
  return bytes === null ? null : Buffer.from(bytes);
}
