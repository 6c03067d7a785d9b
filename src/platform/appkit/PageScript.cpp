#include "platform/appkit/PageScript.h"

#include "platform/ui/HtmlPage.h"

namespace tidewell::platform {

namespace {

constexpr std::string_view bodySync = R"js(
(() => {
  const darkQuery = matchMedia('(prefers-color-scheme: dark)');
  const motionQuery = matchMedia('(prefers-reduced-motion: reduce)');
  let socket = null;
  let version = 0;
  let reconnectDelay = 250;
  let submittedField = null;

  const send = (message) => {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
  };
  const sendState = () =>
    send({
      type: 'state',
      visible: document.visibilityState === 'visible',
      dark: darkQuery.matches,
      reduceMotion: motionQuery.matches,
    });
  const interact = (node, action, value) => {
    const message = {type: 'interaction', node, version, action};
    if (value !== undefined) message.value = value;
    send(message);
  };

  const pathOf = (node) => (node.nodeType === Node.ELEMENT_NODE ? node.getAttribute('data-path') : null);
  const isTextField = (element) => element instanceof HTMLInputElement && element.type === 'text';

  const syncAttributes = (current, next) => {
    for (const {name} of Array.from(current.attributes))
      if (!next.hasAttribute(name)) current.removeAttribute(name);
    for (const {name, value} of Array.from(next.attributes))
      if (current.getAttribute(name) !== value) current.setAttribute(name, value);
  };

  // Attributes set what a control starts with; what it shows is its properties.
  const syncProperties = (current, next) => {
    if (isTextField(current)) {
      const value = next.getAttribute('value') ?? '';
      // A focused field keeps what the person is typing, unless the program
      // changes it after a submit (clearing it, say).
      const keepsTyping = current === document.activeElement && submittedField !== current;
      if (!keepsTyping && current.value !== value) {
        current.value = value;
        if (submittedField === current) submittedField = null;
      }
    } else if (current instanceof HTMLInputElement) {
      current.checked = next.hasAttribute('checked');
    } else if (current instanceof HTMLSelectElement) {
      const selected = Array.from(current.options).findIndex((option) => option.hasAttribute('selected'));
      current.selectedIndex = selected;
    }
  };

  const morph = (current, next) => {
    if (current.nodeType !== Node.ELEMENT_NODE) {
      if (current.nodeValue !== next.nodeValue) current.nodeValue = next.nodeValue;
      return;
    }
    syncAttributes(current, next);
    morphChildren(current, next);
    syncProperties(current, next);
  };

  const isLeaving = (node) => node.nodeType === Node.ELEMENT_NODE && node.hasAttribute('data-leaving');
  // Leaving elements keep their place until they are gone; nothing new is matched with them.
  const present = (node) => {
    while (node && isLeaving(node)) node = node.nextSibling;
    return node;
  };

  // An element whose views have exit transitions stays, out of reach, until
  // they have played; any other leaves at once.
  const leave = (node) => {
    const exiting =
      node.nodeType === Node.ELEMENT_NODE ? [node, ...node.querySelectorAll('[data-exit]')].filter((e) => e.dataset.exit) : [];
    if (exiting.length === 0) return node.remove();
    node.removeAttribute('data-path');
    node.setAttribute('data-leaving', '');
    node.inert = true;
    node.style.pointerEvents = 'none';
    for (const element of exiting) element.style.animation = element.dataset.exit;
    const animations = exiting.flatMap((element) => element.getAnimations());
    const longest = Math.max(0, ...animations.map((animation) => animation.effect.getComputedTiming().endTime));
    // A hidden page may hold its animations still; the element goes all the same.
    const fallback = setTimeout(() => node.remove(), longest + 250);
    Promise.allSettled(animations.map((animation) => animation.finished)).then(() => {
      clearTimeout(fallback);
      node.remove();
    });
  };

  const morphChildren = (parent, nextParent) => {
    const byPath = new Map();
    for (const child of parent.children) if (pathOf(child)) byPath.set(pathOf(child), child);
    let cursor = present(parent.firstChild);
    for (const next of Array.from(nextParent.childNodes)) {
      const path = pathOf(next);
      let match = path ? byPath.get(path) : cursor && !pathOf(cursor) ? cursor : null;
      if (match && match.nodeName !== next.nodeName) match = null;
      if (!match) {
        parent.insertBefore(next, cursor);
        continue;
      }
      byPath.delete(path);
      if (match === cursor) cursor = present(cursor.nextSibling);
      else parent.insertBefore(match, cursor);
      morph(match, next);
    }
    while (cursor) {
      const after = present(cursor.nextSibling);
      leave(cursor);
      cursor = after;
    }
  };

  const showIcon = (address) => {
    let icon = document.querySelector('link[rel="icon"]');
    if (!icon) {
      icon = document.createElement('link');
      icon.rel = 'icon';
      document.head.append(icon);
    }
    if (icon.getAttribute('href') !== address) icon.setAttribute('href', address);
  };

  const parsed = (html) => {
    const template = document.createElement('template');
    template.innerHTML = html;
    return template.content;
  };

  // Puts each changed subtree in place of the element with its path; answers
  // whether every one had its place.
  const patch = (subtrees) =>
    subtrees.every(({path, html}) => {
      const current = document.querySelector(`[data-path="${CSS.escape(path)}"]`);
      const next = parsed(html).firstElementChild;
      if (!current || !next) return false;
      if (current.nodeName === next.nodeName) morph(current, next);
      else current.replaceWith(next);
      return true;
    });

  const show = (message) => {
    if (!message.subtrees) morphChildren(document.body, parsed(message.html));
    // A page out of step with the program connects again, which sends the whole body.
    else if (!patch(message.subtrees)) return socket?.close();
    document.documentElement.style.colorScheme = message.dark ? 'dark' : 'light';
    document.documentElement.dataset.appearance = message.dark ? 'dark' : 'light';
    document.documentElement.dataset.version = String(message.version);
    version = message.version;
    if (message.title !== undefined && document.title !== message.title) document.title = message.title;
    if (message.icon !== undefined) showIcon(message.icon);
    fitBody();
  };

  const showDisconnected = () => {
    document.documentElement.dataset.connection = 'closed';
    if (document.getElementById('tw-disconnected')) return;
    const notice = document.createElement('p');
    notice.id = 'tw-disconnected';
    notice.setAttribute('role', 'alert');
    notice.textContent = 'Tidewell is not reachable. Open Tidewell again to continue.';
    document.body.prepend(notice);
  };

  const connect = () => {
    const address = new URL('socket', location.href);
    address.protocol = 'ws:';
    socket = new WebSocket(address);
    socket.addEventListener('open', () => {
      reconnectDelay = 250;
      document.documentElement.dataset.connection = 'open';
      document.getElementById('tw-disconnected')?.remove();
      sendState();
    });
    socket.addEventListener('message', (event) => {
      const message = JSON.parse(event.data);
      if (message.type === 'body') show(message);
      // The press that copied came from this page; 127.0.0.1 is a secure context.
      else if (message.type === 'clipboard')
        navigator.clipboard.writeText(message.text).catch((error) => console.warn('Could not copy:', error));
    });
    socket.addEventListener('close', () => {
      socket = null;
      showDisconnected();
      if (reconnectDelay > 8000) return;
      setTimeout(connect, reconnectDelay);
      reconnectDelay *= 2;
    });
  };

  const enabled = (element) => !element.disabled && !element.closest('[aria-disabled="true"]');

  document.addEventListener('click', (event) => {
    const step = event.target.closest('button[data-step]');
    if (step) {
      const group = step.closest('[data-node]');
      if (group && enabled(step)) interact(group.dataset.node, step.dataset.step === 'up' ? 'increment' : 'decrement');
      return;
    }
    const summary = event.target.closest('summary[data-node]');
    if (summary) {
      event.preventDefault();
      if (enabled(summary)) interact(summary.dataset.node, 'expand', !summary.parentElement.open);
      return;
    }
    const button = event.target.closest('button[data-node]');
    if (button && enabled(button)) interact(button.dataset.node, 'press');
  });

  document.addEventListener('change', (event) => {
    const control = event.target;
    if (!control.dataset?.node) return;
    if (control instanceof HTMLInputElement && control.type === 'checkbox')
      interact(control.dataset.node, 'toggle', control.checked);
    else if (control instanceof HTMLSelectElement) interact(control.dataset.node, 'select', control.selectedIndex);
  });

  document.addEventListener('input', (event) => {
    if (!isTextField(event.target) || !event.target.dataset.node) return;
    if (submittedField === event.target) submittedField = null;
    interact(event.target.dataset.node, 'type', event.target.value);
  });

  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if (isTextField(target) && target.dataset.node && event.key === 'Enter') {
      submittedField = target;
      interact(target.dataset.node, 'submit');
      return;
    }
    if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
    const typing = isTextField(target) || target instanceof HTMLSelectElement;
    const activates = target.closest?.('button, summary, input') && (event.key === 'Enter' || event.key === ' ');
    if ((typing && !event.ctrlKey && !event.altKey) || activates) return;
    send({type: 'key', key: event.key, ctrl: event.ctrlKey, shift: event.shiftKey, alt: event.altKey, meta: event.metaKey});
  });

  document.addEventListener('visibilitychange', sendState);
  darkQuery.addEventListener('change', sendState);
  motionQuery.addEventListener('change', sendState);
  connect();
})();
)js";

}  // namespace

std::string pageScript() {
    return "'use strict';\nconst fitBody = () => {" + std::string(ui::HtmlPage::script()) + "};" +
           std::string(bodySync);
}

}  // namespace tidewell::platform
