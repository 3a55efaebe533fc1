// Start page of the end-to-end tests' local page set. It asks the native side for
// what a local page of the main window may (and may not) do, and reports every answer
// to the stand-in web application as /report?page=local&check=<name>&...
const STANDIN = "http://127.0.0.1:47380";
const ipc = window.__BRIVANE_IPC__;
// Tells this document from any later one: a page that reloads gets a new id.
const documentId = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

function report(check, fields = {}) {
  const query = new URLSearchParams({ page: "local", check, doc: documentId, ...fields });
  return new Promise((done) => {
    const beacon = new Image();
    beacon.onload = beacon.onerror = () => done();
    beacon.src = `${STANDIN}/report?${query}`;
  });
}

// Invokes one operation and reports its outcome: ok=true with the answer as JSON, or
// ok=false with the rejection's text.
async function ask(check, command, args) {
  try {
    const value = await ipc.invoke(command, args);
    await report(check, { ok: "true", value: JSON.stringify(value ?? null) });
  } catch (error) {
    await report(check, { ok: "false", error: String(error) });
  }
}

async function run() {
  await report("loaded", {
    href: location.href,
    ipc: typeof ipc,
    innerWidth: String(window.innerWidth),
    innerHeight: String(window.innerHeight),
  });
  if (!ipc) return;
  await ask("name", "plugin:app|name");
  await ask("version", "plugin:app|version");
  await ask("title", "plugin:window|title");
  // Known only where the window system tells them.
  await ask("inner-position", "plugin:window|inner_position");
  await ask("outer-position", "plugin:window|outer_position");
  await ask("cursor-position", "plugin:window|cursor_position");
  await ask("get-current", "plugin:deep-link|get_current");
  await ask("open-file-url", "plugin:opener|open_url", { url: "file:///etc/hostname" });
  // Permitted, but there is no tray on this platform.
  await ask("tray", "plugin:tray|new", {});

  // An event this page raises comes back to its own subscription.
  try {
    await ipc.listen("brivane-e2e://echo", (event) => {
      report("echo", { event: event.event, payload: JSON.stringify(event.payload) });
    });
    await ipc.emit("brivane-e2e://echo", { said: "hello" });
  } catch (error) {
    await report("echo", { error: String(error) });
  }

  // Operations outside the permitted set: neither may change the window.
  await ask("set-size", "plugin:window|set_size", { value: { width: 400, height: 300 } });
  await ask("close", "plugin:window|close");

  // Permitted commands with more than a page may send, and a name holding a NUL.
  await ask("too-large", "plugin:event|emit", { event: "brivane-e2e://big", payload: "x".repeat(64 << 20) });
  await ask("too-deep", "plugin:event|emit", { event: "brivane-e2e://deep", payload: JSON.parse("[".repeat(1000) + "]".repeat(1000)) });
  await ask("nul-name", "plugin:app|na\u0000me");
  await ask("after-bounds", "plugin:app|name");
  await report("done");
}

// A document brought back from the page cache runs no script again: say so, and
// show what it may still ask.
window.addEventListener("pageshow", (event) => {
  if (!event.persisted) return;
  report("restored", { href: location.href }).then(() => ask("restored-name", "plugin:app|name"));
});

document.getElementById("status").addEventListener("click", () => {
  report("status", { href: location.href });
});

// What the operating system does when it hands the application a sign-in link.
document.getElementById("hand-back").addEventListener("click", async () => {
  try {
    await ipc.emit("deep-link://new-url", ["brivane://x?token=t"]);
    await report("hand-back", { ok: "true" });
  } catch (error) {
    await report("hand-back", { ok: "false", error: String(error) });
  }
});

run();

// The link-click script's cases, on the "l" key: one synthetic click per case on a
// link that opens in a new window, each link naming its case, so the default
// browser tells which clicks were handed over. A listener registered after the
// script's own (which the page got first, at document start) reports whether the
// click's default action was taken.
const LINK_CLICK_CASES = [
  { name: "main-button", init: {} },
  { name: "meta-held", init: { metaKey: true } },
  { name: "alt-held", init: { altKey: true } },
  { name: "middle-button", init: { button: 1 } },
  { name: "secondary-button", init: { button: 2 } },
  { name: "cancelled-by-the-page", init: {}, cancel: true },
  { name: "in-a-shadow-root", init: {}, shadow: true },
];

async function runLinkClickCases() {
  let current = "";
  let prevented = null;
  window.addEventListener("click", (event) => {
    if (current) prevented = event.defaultPrevented;
  });
  for (const c of LINK_CLICK_CASES) {
    const link = document.createElement("a");
    link.href = `https://help.brivane.test/link-click?case=${c.name}`;
    link.target = "_blank";
    link.textContent = c.name;
    link.id = c.name;
    if (c.cancel) link.addEventListener("click", (event) => event.preventDefault());
    const host = document.createElement("div");
    document.body.append(host);
    if (c.shadow) host.attachShadow({ mode: "open" }).append(link);
    else host.append(link);
    current = c.name;
    prevented = null;
    link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, composed: true,
                                                 ...c.init }));
    await report("link-click", { case: c.name, prevented: String(prevented) });
  }
  await report("link-clicks-done");
}

document.addEventListener("keydown", (event) => {
  if (event.key === "l") runLinkClickCases();
});
