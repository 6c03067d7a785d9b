#include "platform/appkit/PageScript.h"

namespace tidewell::platform {

const std::string_view pageScript = R"js('use strict';
(() => {
  const darkQuery = matchMedia('(prefers-color-scheme: dark)');
  let socket = null;
  let version = 0;
  let reconnectDelay = 250;
  let submittedField = null;

  const send = (message) => {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
  };
  const sendState = () =>
    send({type: 'state', visible: document.visibilityState === 'visible', dark: darkQuery.matches});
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

  const morphChildren = (parent, nextParent) => {
    const byPath = new Map();
    for (const child of parent.children) if (pathOf(child)) byPath.set(pathOf(child), child);
    let cursor = parent.firstChild;
    for (const next of Array.from(nextParent.childNodes)) {
      const path = pathOf(next);
      let match = path ? byPath.get(path) : cursor && !pathOf(cursor) ? cursor : null;
      if (match && match.nodeName !== next.nodeName) match = null;
      if (!match) {
        parent.insertBefore(next, cursor);
        continue;
      }
      byPath.delete(path);
      if (match === cursor) cursor = cursor.nextSibling;
      else parent.insertBefore(match, cursor);
      morph(match, next);
    }
    while (cursor) {
      const after = cursor.nextSibling;
      cursor.remove();
      cursor = after;
    }
  };

  const show = (message) => {
    const template = document.createElement('template');
    template.innerHTML = message.html;
    morphChildren(document.body, template.content);
    document.documentElement.style.colorScheme = message.dark ? 'dark' : 'light';
    document.documentElement.dataset.appearance = message.dark ? 'dark' : 'light';
    document.documentElement.dataset.version = String(message.version);
    version = message.version;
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
  connect();
})();
)js";

}  // namespace tidewell::platform
