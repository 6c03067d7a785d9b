// Tidewell's end in the browser. It answers the app's requests, relayed by our
// native messaging host: the active tab of the last focused window, setting
// that tab's URL, and the blocked domains, whose navigations it sends to the
// app's blocked page, and whose frames and embedded objects inside other pages
// it blocks, before any request is made. It sends a URL only when
// asked, and nothing else.

const hostName = "com.tidewellworks.browser_bridge";
const reconnectDelayMs = 5000;
// Above every redirect's priority, which grows with its domain's length.
const blockedPagePriority = 1000;
// The blocked page each host that a rule in force redirects is sent to, and
// whether the rule carries the address asked for. The app hands the rules
// again whenever the host connects, so this lives as long as the connection.
let redirectTargets = new Map();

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
      case "blockNavigations":
        return await blockNavigations(message);
      default:
        return { type: "failure", id, message: "Unknown request." };
    }
  } catch (error) {
    return { type: "failure", id, message: String(error && error.message ? error.message : error) };
  }
}

async function activeTab(id) {
  const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
  const url = tab && shownURL(tab);
  if (!Number.isSafeInteger(tab?.id) || typeof url !== "string") return { type: "activeTab", id };
  return { type: "activeTab", id, tabId: tab.id, url };
}

// Where a tab is going, once it is on its way: a tab sent to the blocked page,
// by the app or by a rule that takes its load there, no longer counts as
// showing the site it leaves, so the app does not send it there a second
// time. The browser names a load by the address asked for until it ends, also
// once a rule has redirected it. A tab that shows a blocked site counts as
// showing it, whatever load it has under way: a page cannot hide behind a
// load of its own that never ends.
function shownURL(tab) {
  if (!tab.pendingUrl) return tab.url;
  if (typeof tab.url === "string" && ruleTarget(tab.url)) return tab.url;
  return ruleTarget(tab.pendingUrl) ?? tab.pendingUrl;
}

// Where the rules in force send a navigation to `address`, as the blocked
// page's address the browser makes of it, or nothing.
function ruleTarget(address) {
  let url;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return null;
  // From the whole host up, so the most specific blocked domain wins, as the
  // rules' priorities decide.
  for (let host = url.hostname; host !== ""; host = host.slice(host.indexOf(".") + 1 || host.length)) {
    const target = redirectTargets.get(host);
    if (target) return target.carries ? `${target.url}&url=${address}` : target.url;
  }
  return null;
}

// The app decided on an answer that may be a poll old: a tab the user has
// moved on or closed since is left alone.
async function setTabURL({ id, tabId, expectedUrl, url }) {
  if (!Number.isSafeInteger(tabId) || typeof expectedUrl !== "string" || !isWebAddress(url)) {
    return { type: "failure", id, message: "Malformed request." };
  }
  const tab = await chrome.tabs.get(tabId).catch(() => null);
  if (tab && shownURL(tab) === expectedUrl) await chrome.tabs.update(tabId, { url });
  return { type: "tabURLSet", id };
}

// Replaces every rule at once, so that a domain no longer blocked is reachable
// the moment the answer goes back.
async function blockNavigations({ id, blockedPage, redirects }) {
  if (!Array.isArray(redirects) || (redirects.length > 0 && !isWebAddress(blockedPage))) {
    return { type: "failure", id, message: "Malformed request." };
  }
  const targets = new Map();
  const rules = redirects.length > 0 ? navigationRules(blockedPage, redirects, targets) : [];
  const current = await chrome.declarativeNetRequest.getSessionRules();
  await chrome.declarativeNetRequest.updateSessionRules({
    removeRuleIds: current.map((rule) => rule.id),
    addRules: rules,
  });
  redirectTargets = targets;
  return { type: "navigationsBlocked", id };
}

// One rule per domain, covering its subdomains; where a domain and its
// subdomain are both blocked, the longer one names the blocked page's domain.
// The address asked for goes along as the blocked page's last query item,
// "url", written as it was requested and running to the end of the blocked
// page's address, so that the app can send the tab back to it when blocking
// ends. A browser keeps only so many rules that rewrite an address; the
// domains beyond them go to the blocked page without it.
// A frame or an embedded object (<object>, <embed>) inside another page is
// blocked outright: the blocked page is a page of its own, which a site may
// refuse to be framed in. Blocking needs no site access (the
// "declarativeNetRequest" permission), which matters for an object in a page
// opened from a file: its load comes from that page, to which the extension
// has no access. A domain the browser would refuse is left to the app's poll.
// Each redirected host's blocked page goes into `targets`.
function navigationRules(blockedPage, redirects, targets) {
  // One place is kept for the frames' rule.
  const limit = (chrome.declarativeNetRequest.MAX_NUMBER_OF_SESSION_RULES ?? 5000) - 1;
  let carriedAddresses = chrome.declarativeNetRequest.MAX_NUMBER_OF_REGEX_RULES ?? 1000;
  const rules = [
    {
      id: 1,
      priority: blockedPagePriority,
      action: { type: "allow" },
      condition: { regexFilter: blockedPagePattern(blockedPage), resourceTypes: ["main_frame"] },
    },
  ];
  const framedHosts = [];
  for (const { domain, url } of redirects) {
    if (rules.length >= limit) break;
    const host = requestDomain(domain);
    if (!host || !isWebAddress(url)) continue;
    framedHosts.push(host);
    const carries = carriedAddresses > 0;
    if (carries) carriedAddresses -= 1;
    targets.set(host, { url, carries });
    rules.push({
      id: rules.length + 1,
      priority: 1 + domain.length,
      action: {
        type: "redirect",
        redirect: carries ? { regexSubstitution: `${escapeSubstitution(url)}&url=\\0` } : { url },
      },
      condition: {
        requestDomains: [host],
        resourceTypes: ["main_frame"],
        ...(carries ? { regexFilter: "^.+$" } : {}),
      },
    });
  }
  if (framedHosts.length > 0) {
    rules.push({
      id: rules.length + 1,
      priority: 1,
      action: { type: "block" },
      condition: { requestDomains: framedHosts, resourceTypes: ["sub_frame", "object"] },
    });
  }
  return rules;
}

// The blocked page at any scheme and port, with or without "www.", whatever
// its query: the app's own test for a tab already on it.
function blockedPagePattern(blockedPage) {
  const page = new URL(blockedPage);
  const host = page.hostname.replace(/^www\./, "");
  return `^[a-z][a-z0-9+.-]*://(www\\.)?${escapeRegex(host)}(:[0-9]+)?${escapeRegex(page.pathname)}([?#]|$)`;
}

function escapeRegex(text) {
  return text.replace(/[\\^$.*+?()[\]{}|]/g, "\\$&");
}

// A backslash starts a group's number in a substitution.
function escapeSubstitution(text) {
  return text.replace(/\\/g, "\\\\");
}

// The domain as the browser writes hosts (lower case, punycode), or nothing.
function requestDomain(domain) {
  if (typeof domain !== "string" || domain === "" || /[\s/?#@:]/.test(domain)) return null;
  try {
    return new URL(`http://${domain}/`).hostname || null;
  } catch {
    return null;
  }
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
