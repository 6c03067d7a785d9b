// Tidewell's end in the browser. It answers the app's two requests, relayed
// by our native messaging host: the active tab of the last focused window,
// and setting that tab's URL. It sends a URL only when asked, and nothing else.

const hostName = "com.tidewellworks.browser_bridge";
const reconnectDelayMs = 5000;

function connect() {
  const port = chrome.runtime.connectNative(hostName);
  port.onMessage.addListener(async (message) => {
    const reply = await answer(message);
    if (reply) port.postMessage(reply);
  });
  port.onDisconnect.addListener(() => {
    // Read so that a host that is not installed is not reported as unchecked.
    void chrome.runtime.lastError;
    setTimeout(connect, reconnectDelayMs);
  });
}

async function answer(message) {
  if (typeof message !== "object" || message === null) return null;
  const id = message.id;
  if (!Number.isSafeInteger(id) || id < 0) return null;
  try {
    switch (message.type) {
      case "getActiveTab":
        return await activeTab(id);
      case "setTabURL":
        return await setTabURL(message);
      default:
        return { type: "failure", id, message: "Unknown request." };
    }
  } catch (error) {
    return { type: "failure", id, message: String(error && error.message ? error.message : error) };
  }
}

async function activeTab(id) {
  const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
  if (!tab || !Number.isSafeInteger(tab.id) || typeof tab.url !== "string") return { type: "activeTab", id };
  return { type: "activeTab", id, tabId: tab.id, url: tab.url };
}

// The app decided on an answer that may be a poll old: a tab the user has
// moved on or closed since is left alone.
async function setTabURL({ id, tabId, expectedUrl, url }) {
  if (!Number.isSafeInteger(tabId) || typeof expectedUrl !== "string" || !isWebAddress(url)) {
    return { type: "failure", id, message: "Malformed request." };
  }
  const tab = await chrome.tabs.get(tabId).catch(() => null);
  if (tab && tab.url === expectedUrl) await chrome.tabs.update(tabId, { url });
  return { type: "tabURLSet", id };
}

function isWebAddress(text) {
  if (typeof text !== "string") return false;
  try {
    const protocol = new URL(text).protocol;
    return protocol === "https:" || protocol === "http:";
  } catch {
    return false;
  }
}

connect();
