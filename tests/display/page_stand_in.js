// The page's side of the seam (display/web/page_seam.h) for the contract
// test under Node: every callback answers at once and shows nothing.
Module.page = {
  present() {},
  updated() {},
  async keyArrival() {},
  async message() {},
  report() {},
  open() {},
  close() {},
  replayDone() {},
  recordDone() {},
  gameEnded() {},
  watchChanged() {},
};
// The program beside this file, read as it is: Node's fetch takes no path.
Module.wasmBinary = require("fs").readFileSync(require("path").join(__dirname, "contract_web_test.wasm"));
