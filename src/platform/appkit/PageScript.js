(() => {
  const darkQuery = matchMedia('(prefers-color-scheme: dark)');
  const motionQuery = matchMedia('(prefers-reduced-motion: reduce)');
  let socket = null;
  let version = 0;
  // The page owns a text field's text while it has focus. Every edit carries a
  // rising number and a body says up to which one the program had taken when
  // it rendered: a render that has not seen a field's latest edit never
  // replaces its text, and a focused field takes the program's text only as
  // the answer to its submit. Numbers start at the clock, so they keep rising
  // across reloads and across pages of the same window.
  let lastEdit = Date.now() * 1000;
  let takenEdit = 0;
  const fields = new WeakMap();

  const isOpen = () => socket?.readyState === WebSocket.OPEN;
  const send = (message) => {
    if (isOpen()) socket.send(JSON.stringify(message));
  };
  // What the user does while the connection is not open (the page keeps its
  // last body while it connects again) waits in this queue and then goes, in
  // order, with the render it was done on and the number of the batch it is
  // sent in: the program lets a held action through where the batch's own
  // earlier actions changed its control, and refuses it where anything else
  // did. A field's newer text stands for its older. The queue is bounded:
  // once full, the page takes nothing more until the connection opens, so
  // nothing is shown as done that will not be.
  const mostHeld = 64;
  let pending = [];
  const isFull = () => pending.length >= mostHeld;
  // Batches are numbered from the clock, so the numbers keep rising across reloads.
  let lastBatch = Date.now() * 1000;
  // A press shows it is held, as a native control stays down while its window is busy.
  const heldLook = {opacity: '0.7', transform: 'scale(0.97)'};
  const showHeld = (element, held) => {
    if (!element?.isConnected) return;
    if (held) element.setAttribute('aria-busy', 'true');
    else element.removeAttribute('aria-busy');
    for (const [property, value] of Object.entries(heldLook)) element.style[property] = held ? value : '';
  };
  const heldControl = (message) =>
    message.type === 'interaction' && !['toggle', 'type', 'submit', 'select'].includes(message.action)
      ? nodeElement(message.node)
      : null;
  const act = (message) => {
    if (isOpen()) return send(message);
    if (isFull()) return;
    const last = pending.at(-1);
    if (message.action === 'type' && last?.action === 'type' && last.node === message.node) pending.pop();
    pending.push(message);
    showHeld(heldControl(message), true);
    showReconnecting();
  };
  const sendPending = () => {
    const batch = ++lastBatch;
    for (const message of pending.splice(0)) {
      send({...message, batch});
      showHeld(heldControl(message), false);
    }
  };
  // Once the queue is full a control does nothing; the focus stays where it is and Tab still moves it.
  const refuseWhileFull = (event) => {
    if (!isFull() || isOpen() || (event.type === 'keydown' && event.key === 'Tab')) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  for (const type of ['mousedown', 'click', 'keydown', 'beforeinput', 'paste', 'drop'])
    addEventListener(type, refuseWhileFull, {capture: true});
  const sendState = () =>
    send({
      type: 'state',
      visible: document.visibilityState === 'visible',
      dark: darkQuery.matches,
      reduceMotion: motionQuery.matches,
    });
  const interact = (node, action, value, edit) => {
    const message = {type: 'interaction', node, version, action};
    if (value !== undefined) message.value = value;
    if (edit !== undefined) message.edit = edit;
    act(message);
  };

  const pathOf = (node) => (node.nodeType === Node.ELEMENT_NODE ? node.getAttribute('data-path') : null);
  const isTextField = (element) => element instanceof HTMLInputElement && element.type === 'text';

  const syncAttributes = (current, next) => {
    for (const {name} of Array.from(current.attributes))
      if (!next.hasAttribute(name)) current.removeAttribute(name);
    for (const {name, value} of Array.from(next.attributes))
      if (current.getAttribute(name) !== value) current.setAttribute(name, value);
  };

  const fieldState = (field) => {
    if (!fields.has(field)) fields.set(field, {edit: 0, submitted: 0, held: []});
    return fields.get(field);
  };
  const sendEdit = (field, action) => {
    const state = fieldState(field);
    state.edit = ++lastEdit;
    interact(field.dataset.node, action, action === 'type' ? field.value : undefined, state.edit);
    return state.edit;
  };
  const submit = (field) => {
    fieldState(field).submitted = sendEdit(field, 'submit');
  };

  // Keys typed while a submit is unanswered, played into the text the program answered with.
  const replayHeld = (field) => {
    const state = fieldState(field);
    let typed = false;
    while (state.held.length > 0 && !state.submitted) {
      const key = state.held.shift();
      if (key === 'Enter') {
        if (typed) sendEdit(field, 'type');
        typed = false;
        submit(field);
        continue;
      }
      if (key === 'SelectAll') {
        field.select();
        continue;
      }
      let start = field.selectionStart;
      if (key === 'Backspace' && start === field.selectionEnd) start = Math.max(0, start - 1);
      field.setRangeText(key === 'Backspace' ? '' : key, start, field.selectionEnd, 'end');
      typed = true;
    }
    if (typed) sendEdit(field, 'type');
  };

  const reconcileFields = () => {
    for (const field of document.querySelectorAll('input[type="text"][data-node]')) {
      const state = fields.get(field);
      if (state && state.edit > takenEdit) continue;
      const answersSubmit = state !== undefined && state.submitted > 0;
      if (state && field === document.activeElement && !answersSubmit) continue;
      const rendered = field.getAttribute('value') ?? '';
      if (field.value !== rendered) field.value = rendered;
      if (answersSubmit) {
        state.submitted = 0;
        replayHeld(field);
      }
    }
  };

  // Attributes set what a control starts with; what it shows is its properties.
  // A text field's text is settled once the whole body is in place. A start
  // tag sent alone leaves a list's options, and so its choice, as they are.
  const syncProperties = (current, next, startTagOnly = false) => {
    if (isTextField(current)) return;
    if (current instanceof HTMLInputElement) {
      current.checked = next.hasAttribute('checked');
    } else if (current instanceof HTMLSelectElement && !startTagOnly) {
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

  // An alert or sheet presented in the popover covers the popover, as it would
  // a native one, not the whole page; a page without a popover is its window.
  // The class and style each modal was given when last placed: a body that
  // writes the modal again as the program has it drops them.
  const placedModals = new WeakMap();
  const placeModals = () => {
    const panel = document.getElementById('tw-popover');
    const box = panel?.getBoundingClientRect();
    for (const modal of document.querySelectorAll('.tw-modal')) {
      // Alerts belong to the popover; a sheet keeps the size it asks for, which may exceed it.
      const inPanel = box !== undefined && box.height > 0 && !modal.querySelector(':scope > .tw-sheet');
      modal.classList.toggle('tw-in-panel', inPanel);
      modal.removeAttribute('style');
      const sheet = modal.querySelector(':scope > .tw-sheet');
      if (inPanel)
        Object.assign(modal.style, {
          left: `${box.left + scrollX}px`,
          top: `${box.top + scrollY}px`,
          width: `${box.width}px`,
          height: `${box.height}px`,
        });
      // A sheet hangs from the popover's top edge, centred on it, however much wider it is.
      else if (sheet && box !== undefined && box.height > 0)
        Object.assign(modal.style, {
          alignItems: 'flex-start',
          justifyContent: 'flex-start',
          paddingTop: `${Math.max(0, box.top)}px`,
          paddingLeft: `${Math.max(0, box.left + box.width / 2 - sheet.offsetWidth / 2)}px`,
        });
      placedModals.set(modal, {className: modal.className, style: modal.getAttribute('style')});
    }
  };
  // The panel's box is read once layout is done, when it takes a new size;
  // a body makes the page measure it at once only for a modal that is new or
  // that the body put back as written, which is rare.
  const panelWatch = new ResizeObserver(placeModals);
  let watchedPanel = null;
  const placeNewModals = () => {
    const panel = document.getElementById('tw-popover');
    if (panel !== watchedPanel) {
      if (watchedPanel) panelWatch.unobserve(watchedPanel);
      if (panel) panelWatch.observe(panel);
      watchedPanel = panel;
    }
    const unplaced = (modal) => {
      const placed = placedModals.get(modal);
      return !placed || placed.className !== modal.className || placed.style !== modal.getAttribute('style');
    };
    if (Array.from(document.querySelectorAll('.tw-modal')).some(unplaced)) placeModals();
  };

  // Where the focus goes when an update takes away the control that held it,
  // as a native window moves it: back to the control that opened what just
  // closed, else to the control that took the place of the one that went,
  // else to the first control of the screen. The popover and the menu give it
  // back to their own buttons when they close.
  const focusableInside =
    'button:not([disabled]), input:not([disabled]), select:not([disabled]), summary, [tabindex="0"]';
  // Each region with the button that opens it and the cover whose press closes it.
  const regions = [
    ['tw-popover', 'tw-status-item', 'tw-backdrop'],
    ['tw-menu', 'tw-menu-button', 'tw-menu-closer'],
  ];
  const regionOpeners = new Map();
  // Marks what an open sheet or alert holds back (below).
  const heldBack = 'data-behind-modal';
  const regionShown = (id) => {
    const region = document.getElementById(id);
    return Boolean(region && !region.closest(`[inert]:not([${heldBack}]), [aria-hidden="true"]`));
  };
  const shownRegions = () => new Set(regions.map(([id]) => id).filter(regionShown));
  const reachable = (scope = document) =>
    [...scope.querySelectorAll(focusableInside)].filter(
      (element) => !element.closest('[inert], [aria-hidden="true"], [data-leaving]') && element.getClientRects().length > 0,
    );
  // A disabled control keeps the focus it holds and is reached by Tab, read as
  // dimmed; a screen that hands out the focus starts at one that can act.
  const firstUsable = (controls) => controls.find(enabled) ?? controls[0];
  const nodeElement = (node) => (node ? document.querySelector(`[data-node="${CSS.escape(node)}"]`) : null);
  const focusLost = () => {
    const focused = document.activeElement;
    return !focused || focused === document.body || !reachable().includes(focused);
  };
  const moveFocus = (element) => {
    if (!element || !reachable().includes(element)) return false;
    element.focus({preventScroll: true});
    return document.activeElement === element;
  };
  // Pressed controls that went away with the screen they opened, newest last.
  let openers = [];
  // What a relocation needs to know of the focused control, taken before it may go.
  const focusSnapshot = () => {
    const focused = document.activeElement;
    if (!focused || focused === document.body) return null;
    const order = reachable();
    const at = order.indexOf(focused);
    const nodes = order.map((element) => element.dataset.node).filter(Boolean);
    return {
      element: focused,
      node: focused.dataset?.node,
      region: regions.find(([id]) => focused.closest(`#${id}`))?.[0],
      earlier: at < 0 ? [] : order.slice(0, at).reverse(),
      present: new Set(nodes),
    };
  };
  // A relocation that waits for the controls around the pressed one to come
  // back, while an update in progress holds them disabled.
  let pendingFocus = null;
  const relocateFocus = (before) => {
    if (!before || !focusLost() || moveFocus(nodeElement(before.node))) return;
    pendingFocus = null;
    const region = regions.find(([id]) => id === before.region);
    if (region && !regionShown(region[0])) {
      if (!moveFocus(nodeElement(regionOpeners.get(region[0])))) moveFocus(document.getElementById(region[1]));
      return;
    }
    for (let index = openers.length - 1; index >= 0; --index) {
      if (before.present.has(openers[index]) || !moveFocus(nodeElement(openers[index]))) continue;
      openers = openers.slice(0, index);
      return;
    }
    const gone = before.node && !nodeElement(before.node);
    if (gone && openers.at(-1) !== before.node) openers = [...openers.slice(-7), before.node];
    // The control now after the nearest earlier one that stayed stands where the pressed one stood.
    const controls = [...document.querySelectorAll('button, input, select, summary, [tabindex="0"]')];
    const anchor = before.earlier.find((element) => controls.includes(element) && reachable().includes(element));
    const next = anchor ? controls[controls.indexOf(anchor) + 1] : undefined;
    if (moveFocus(next)) return;
    if (!gone || (next && next.isConnected)) {
      pendingFocus = before;
      return;
    }
    const scope = region ? document.getElementById(region[0]) : document;
    moveFocus(firstUsable(reachable(scope)) ?? firstUsable(reachable()));
  };
  // The control last focused outside a sheet or alert: the browser may drop a
  // control's focus between updates (once it is disabled, say).
  let lastFocus = null;
  document.addEventListener('focusin', (event) => {
    pendingFocus = null;
    if (!event.target.closest?.('[aria-modal="true"]')) lastFocus = focusSnapshot();
  });
  const focusToRelocate = () => {
    if (document.activeElement?.closest?.('[aria-modal="true"]')) return null;
    const taken = lastFocus && !reachable().includes(lastFocus.element) ? lastFocus : null;
    return focusSnapshot() ?? pendingFocus ?? taken;
  };

  // While a sheet or alert is open, the rest of the page is out of the
  // keyboard's reach and unread, as behind a native one. The marker tells the
  // elements made inert here from those the program writes inert; a body that
  // writes an element again drops both, and the next call puts them back.
  const holdBehind = (modal) => {
    const behind = new Set();
    for (let inside = modal; inside && inside.parentElement && inside !== document.body; inside = inside.parentElement)
      for (const sibling of inside.parentElement.children)
        if (sibling !== inside && sibling.id !== 'tw-disconnected' && !(sibling instanceof HTMLScriptElement))
          behind.add(sibling);
    for (const element of behind)
      if (!element.inert) {
        element.inert = true;
        element.setAttribute(heldBack, '');
      }
    for (const element of document.querySelectorAll(`[${heldBack}]`))
      if (!behind.has(element)) {
        element.removeAttribute(heldBack);
        element.inert = false;
      }
  };
  // Tab and Shift+Tab go round the open sheet's or alert's controls.
  const cycleInModal = (event) => {
    const modal = shownModal?.isConnected ? shownModal : null;
    const controls = modal ? reachable(modal) : [];
    if (controls.length === 0) return false;
    const at = controls.indexOf(document.activeElement);
    const next = at < 0 ? (event.shiftKey ? controls.length - 1 : 0) : (at + (event.shiftKey ? -1 : 1) + controls.length) % controls.length;
    event.preventDefault();
    controls[next].focus();
    return true;
  };

  // Arrow keys move the focus along a menu's entries and a tab bar's tabs, as
  // in native ones; Home and End go to the first and the last. Choosing stays
  // with Space and Enter.
  const groups = [
    {group: '[role="menu"]', item: '[role="menuitem"]', back: 'ArrowUp', forward: 'ArrowDown'},
    {group: '[role="tablist"]', item: '[role="tab"]', back: 'ArrowLeft', forward: 'ArrowRight'},
  ];
  const firstEntry = (menu, last = false) => {
    if (!menu) return undefined;
    const entries = reachable(menu).filter((element) => element.matches('[role="menuitem"]'));
    return last ? entries.at(-1) : entries[0];
  };
  // The open menu a menu button stands for, as the strip pairs them.
  const menuOf = (button) => {
    const region = regions.find(([, opener]) => button.closest?.(`#${opener}`));
    const shown = region && regionShown(region[0]) ? document.getElementById(region[0]) : null;
    return shown?.closest('[role="menu"]') ?? shown?.querySelector('[role="menu"]') ?? null;
  };
  const moveAlong = (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return false;
    const target = event.target;
    const menu = target.closest?.('[aria-haspopup="menu"]') ? menuOf(target) : null;
    if (menu && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
      event.preventDefault();
      firstEntry(menu, event.key === 'ArrowUp')?.focus();
      return true;
    }
    for (const {group, item, back, forward} of groups) {
      const current = target.closest?.(item);
      const container = current?.closest(group);
      if (!container) continue;
      const items = reachable(container).filter((element) => element.matches(item) && element.closest(group) === container);
      const at = items.indexOf(current);
      const next = {
        [back]: items[(at - 1 + items.length) % items.length],
        [forward]: items[(at + 1) % items.length],
        Home: items[0],
        End: items.at(-1),
      }[event.key];
      if (!next) return false;
      event.preventDefault();
      next.focus();
      return true;
    }
    return false;
  };

  // A sheet or alert takes the focus when it opens and gives it back when it closes.
  let shownModal = null;
  let focusBefore = null;
  const followModals = () => {
    const top =
      [...document.querySelectorAll('[aria-modal="true"]')].filter((modal) => !modal.closest(`[inert]:not([${heldBack}]), [data-leaving]`)).at(-1) ??
      null;
    // What held the focus is read before the rest is held back, out of the keyboard's reach.
    if (top !== shownModal && !shownModal) focusBefore = focusSnapshot();
    holdBehind(top);
    if (top === shownModal) return;
    shownModal = top;
    if (top) {
      const first = firstUsable([...top.querySelectorAll(focusableInside)]);
      if (!first) top.tabIndex = -1;
      (first ?? top).focus({preventScroll: true});
      return;
    }
    const before = focusBefore;
    focusBefore = null;
    // Focus the user has since put elsewhere stays there, and nothing scrolls
    // under a pointer that may be half-way through a click.
    if (focusLost()) relocateFocus(before);
  };

  // The focus ring goes round what the focused control is drawn as: a text
  // field's whole box (the field itself is only its text) and a button's
  // rounded shape, which lie around or within their elements.
  let ringed = null;
  let ringedRadius = '';
  const drawnShape = (element) => {
    const box = element.getBoundingClientRect();
    return [element, ...element.querySelectorAll('*')].slice(0, 24).find((inner) => {
      const shape = inner.getBoundingClientRect();
      return (
        parseFloat(getComputedStyle(inner).borderTopLeftRadius) > 0 &&
        shape.width >= box.width - 1 &&
        shape.height >= box.height - 1
      );
    });
  };
  const showRing = () => {
    if (ringed) {
      ringed.classList.remove('tw-ring');
      ringed.style.borderRadius = ringedRadius;
      ringed.style.removeProperty('--tw-ring');
      ringed = null;
    }
    const focused = document.activeElement;
    if (!focused?.matches?.(':focus-visible')) return;
    const target = isTextField(focused)
      ? focused.closest(`[data-path="${CSS.escape(focused.dataset.node ?? '')}"]`)
      : focused.matches('button.tw-button, [role="button"], summary')
        ? focused
        : null;
    if (!target) return;
    const shape = drawnShape(target);
    ringed = target;
    ringedRadius = target.style.borderRadius;
    if (target !== focused) {
      const accent = (name) => getComputedStyle(focused).getPropertyValue(name).trim();
      target.classList.add('tw-ring');
      target.style.setProperty('--tw-ring', accent('--tw-accent') || accent('--tw-tint') || '#3b5bdb');
    }
    if (shape && shape !== target) target.style.borderRadius = getComputedStyle(shape).borderRadius;
  };

  // A lazy stack holds only the rows near the view; the page says what of each
  // it shows, laid out and scrolled, at most once a frame and only when that changed.
  const reportedLists = new Map();
  let listReportPending = false;
  const scrollerOf = (element) => {
    for (let parent = element.parentElement; parent; parent = parent.parentElement)
      if (['auto', 'scroll'].includes(getComputedStyle(parent).overflowY)) return parent;
    return null;
  };
  // From one row's top to the next, over the longest run of rows built in a row.
  const rowPitch = (rows) => {
    let pitch = 0;
    let span = 0;
    let start = 0;
    for (let end = 1; end <= rows.length; ++end) {
      if (end < rows.length && Number(rows[end].dataset.row) === Number(rows[end - 1].dataset.row) + 1) continue;
      const rowsApart = Number(rows[end - 1].dataset.row) - Number(rows[start].dataset.row);
      if (rowsApart > span) {
        span = rowsApart;
        pitch = (rows[end - 1].getBoundingClientRect().top - rows[start].getBoundingClientRect().top) / rowsApart;
      }
      start = end;
    }
    return Math.max(0, pitch);
  };
  const reportLists = () => {
    listReportPending = false;
    // A list on its way out is no longer the program's.
    for (const list of document.querySelectorAll('[data-lazy]:not([data-leaving] [data-lazy], [data-leaving][data-lazy])')) {
      const box = list.getBoundingClientRect();
      const scroller = scrollerOf(list)?.getBoundingClientRect();
      const viewTop = Math.max(scroller?.top ?? 0, 0);
      const viewBottom = Math.min(scroller?.bottom ?? innerHeight, innerHeight);
      const message = {
        type: 'list',
        list: list.dataset.lazy,
        top: Math.max(0, viewTop - box.top),
        height: Math.max(0, viewBottom - viewTop),
        rowHeight: rowPitch(list.querySelectorAll(':scope > [data-row]')),
      };
      const focusedRow = document.activeElement?.closest?.('[data-row]');
      if (focusedRow?.parentElement === list) message.focused = Number(focusedRow.dataset.row);
      const text = JSON.stringify(message);
      if (reportedLists.get(message.list) === text) continue;
      reportedLists.set(message.list, text);
      // The render it was seen in goes along, but a new render alone is nothing new to report.
      send({...message, version});
    }
  };
  // Texts are fitted once a frame, before it is drawn, with the layout that frame needs anyway.
  let fitPending = false;
  const fitSoon = () => {
    if (fitPending) return;
    fitPending = true;
    requestAnimationFrame(() => {
      fitPending = false;
      fitBody();
    });
  };

  const reportListsSoon = () => {
    if (listReportPending) return;
    listReportPending = true;
    requestAnimationFrame(reportLists);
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

  // Puts each changed subtree in place of the element with its path, or gives
  // the element the attributes of a start tag sent alone; answers whether
  // every one had its place.
  const patch = (subtrees) =>
    subtrees.every(({path, html, tag}) => {
      const current = document.querySelector(`[data-path="${CSS.escape(path)}"]`);
      const next = parsed(tag ?? html).firstElementChild;
      if (!current || !next) return false;
      if (tag !== undefined) {
        if (current.nodeName !== next.nodeName) return false;
        syncAttributes(current, next);
        syncProperties(current, next, true);
      } else if (current.nodeName === next.nodeName) morph(current, next);
      else current.replaceWith(next);
      return true;
    });

  const show = (message) => {
    // Within a sheet or alert the focus is the modal's to give back.
    const focused = focusToRelocate();
    const regionsBefore = shownRegions();
    if (!message.subtrees) morphChildren(document.body, parsed(message.html));
    // A page out of step with the program connects again, which sends the whole body.
    else if (!patch(message.subtrees)) return socket?.close();
    for (const id of shownRegions()) if (!regionsBefore.has(id)) regionOpeners.set(id, focused?.node);
    relocateFocus(focused);
    // A menu opened from its button starts the keyboard at its first entry.
    const menuButton = document.activeElement?.closest?.('[aria-haspopup="menu"]');
    const menuOpened = menuButton && regions.some(([id, opener]) => !regionsBefore.has(id) && menuButton.closest(`#${opener}`));
    if (menuOpened) firstEntry(menuOf(menuButton))?.focus({preventScroll: true});
    document.documentElement.style.colorScheme = message.dark ? 'dark' : 'light';
    document.documentElement.dataset.appearance = message.dark ? 'dark' : 'light';
    document.documentElement.dataset.version = String(message.version);
    version = message.version;
    if (message.edit !== undefined) takenEdit = message.edit;
    reconcileFields();
    placeNewModals();
    followModals();
    if (message.title !== undefined && document.title !== message.title) document.title = message.title;
    if (message.icon !== undefined) showIcon(message.icon);
    fitSoon();
    reportListsSoon();
    showRing();
    requestAnimationFrame(revealNewNotices);
  };

  // A notice that appears announces itself by its role, an alert's or a
  // status's, and comes into view, rather than waiting below the fold of a
  // scroller that shows no bars.
  const revealedNotices = new WeakSet();
  const revealNewNotices = () => {
    for (const notice of document.querySelectorAll('[role="alert"], [role="status"]')) {
      if (revealedNotices.has(notice) || notice.closest('[inert], [aria-hidden="true"]')) continue;
      revealedNotices.add(notice);
      keepInView(notice, revealFrames, lastUserScroll);
    }
  };
  // The layout can still move for a few frames after a notice appears (texts
  // fitted, a scroller given its height), which would leave it below the fold
  // again: it is brought into view each frame for a while, unless the user
  // scrolls meanwhile. In view, scrolling to it is a no-op.
  const revealFrames = 12;
  let lastUserScroll = 0;
  for (const kind of ['wheel', 'touchmove', 'keydown', 'mousedown'])
    addEventListener(kind, () => ++lastUserScroll, {capture: true, passive: true});
  const keepInView = (notice, frames, userScroll) => {
    if (!notice.isConnected || userScroll !== lastUserScroll) return;
    notice.scrollIntoView({block: 'nearest'});
    if (frames > 1) requestAnimationFrame(() => keepInView(notice, frames - 1, userScroll));
  };

  const connectionNotice = (text) => {
    const notice = document.getElementById('tw-disconnected') ?? document.createElement('p');
    notice.id = 'tw-disconnected';
    notice.setAttribute('role', 'alert');
    notice.textContent = text;
    return notice;
  };

  const unreachable = 'Tidewell is not reachable. Open Tidewell again to continue.';
  const reconnecting = 'Reconnecting to Tidewell… What you do now is sent once it is back.';
  const reconnectingFull =
    'Reconnecting to Tidewell… What you did is sent once it is back. ' +
    `Nothing more is taken until then: the page keeps at most ${mostHeld} actions.`;
  const showReconnecting = () => {
    document.documentElement.dataset.connection = 'closed';
    const text = isFull() ? reconnectingFull : reconnecting;
    const notice = document.getElementById('tw-disconnected');
    if (notice) {
      if (notice.textContent !== text) notice.textContent = text;
      return;
    }
    document.body.prepend(connectionNotice(text));
    // The notice moved the page down: what covers the popover follows it.
    placeModals();
  };

  // Nothing on the page answers any more, so it keeps only the news; what
  // the user did meanwhile will never go, and is no longer shown as done.
  const keepOnlyNotice = (connection, text, title) => {
    document.documentElement.dataset.connection = connection;
    // No program says the appearance any more: the browser's own preference does.
    document.documentElement.style.colorScheme = 'light dark';
    pending = [];
    document.body.replaceChildren(connectionNotice(text), ...document.body.querySelectorAll(':scope > script'));
    document.title = title;
  };
  // Tidewell quit and closed the page as it went.
  const showQuit = () =>
    keepOnlyNotice('quit', 'Tidewell has quit. Open Tidewell again to continue.', 'Tidewell has quit');

  // The close code a program that quits closes its pages with.
  const goingAway = 1001;

  // How the page connects again: tries spaced out more and more, each given
  // so long to open (a Tidewell that takes the connection and never answers
  // is as gone as one that refuses it), until it gives up. Tests make it quick.
  const timing = {
    firstDelay: 250,
    longestDelay: 8000,
    openWithin: 4000,
    giveUpAfter: 16000,
    ...window.tidewellReconnect,
  };
  let reconnectDelay = timing.firstDelay;
  let openTimer = null;
  let retryTimer = null;
  let giveUpTimer = null;

  const giveUp = () => {
    clearTimeout(openTimer);
    clearTimeout(retryTimer);
    const current = socket;
    socket = null;
    current?.close();
    keepOnlyNotice('lost', unreachable, 'Tidewell is not reachable');
  };
  // The connection closed or did not open in time: try again a little later.
  const lost = (current) => {
    if (socket !== current) return;
    clearTimeout(openTimer);
    socket = null;
    current.close();
    giveUpTimer ??= setTimeout(giveUp, timing.giveUpAfter);
    showReconnecting();
    retryTimer = setTimeout(connect, reconnectDelay);
    reconnectDelay = Math.min(reconnectDelay * 2, timing.longestDelay);
  };

  const connect = () => {
    const address = new URL('socket', location.href);
    address.protocol = 'ws:';
    const current = new WebSocket(address);
    socket = current;
    openTimer = setTimeout(() => lost(current), timing.openWithin);
    // A connection given up on may still open, or speak, later: it is no longer the page's.
    current.addEventListener('open', () => {
      if (socket !== current) return current.close();
      clearTimeout(openTimer);
      clearTimeout(giveUpTimer);
      giveUpTimer = null;
      reconnectDelay = timing.firstDelay;
      document.documentElement.dataset.connection = 'open';
      document.getElementById('tw-disconnected')?.remove();
      placeModals();
      sendState();
      sendPending();
      reportedLists.clear();
      reportListsSoon();
    });
    current.addEventListener('message', (event) => {
      if (socket !== current) return;
      const message = JSON.parse(event.data);
      if (message.type === 'body') show(message);
      // The press that copied came from this page; 127.0.0.1 is a secure context.
      else if (message.type === 'clipboard')
        navigator.clipboard.writeText(message.text).catch((error) => console.warn('Could not copy:', error));
    });
    current.addEventListener('close', (event) => {
      if (socket !== current) return;
      if (event.code !== goingAway) return lost(current);
      socket = null;
      clearTimeout(giveUpTimer);
      showQuit();
    });
  };

  const enabled = (element) => !element.disabled && !element.closest('[aria-disabled="true"]');

  // A click on the page where no control stands, outside the open menu or
  // popover, closes the one on top as its cover would (the cover lies only
  // under the window's own frame); the click that opened it does not.
  const clickAway = (target) => {
    if (shownModal) return;
    for (const [id, opener, cover] of [...regions].reverse()) {
      if (!regionShown(id)) continue;
      if (target.closest(`#${id}, #${opener}`)) return;
      const element = document.getElementById(cover);
      const button = element?.closest('button[data-node]') ?? element?.querySelector('button[data-node]');
      if (button) interact(button.dataset.node, 'press');
      return;
    }
  };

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
    else if (!button && event.target instanceof Element) clickAway(event.target);
  });

  document.addEventListener('change', (event) => {
    const control = event.target;
    if (!control.dataset?.node) return;
    if (control instanceof HTMLInputElement && control.type === 'checkbox')
      interact(control.dataset.node, 'toggle', control.checked);
    else if (control instanceof HTMLSelectElement) interact(control.dataset.node, 'select', control.selectedIndex);
  });

  document.addEventListener('input', (event) => {
    const field = event.target;
    if (!isTextField(field) || !field.dataset.node) return;
    // Text put in while a submit is unanswered goes with the held keys' replay.
    if (!fieldState(field).submitted) sendEdit(field, 'type');
  });

  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey && cycleInModal(event)) return;
    if (moveAlong(event)) return;
    if (isTextField(target) && target.dataset.node) {
      const command = event.ctrlKey || event.metaKey;
      const printable = event.key.length === 1 && !command && !event.altKey;
      const selectsAll = command && event.key.toLowerCase() === 'a';
      const held = printable || selectsAll || event.key === 'Enter' || event.key === 'Backspace';
      // Until the program answers a submit (clearing the field, say), what the
      // field holds is unknown: the keys wait, as they would behind a native field's action.
      if (fieldState(target).submitted && held && !event.isComposing) {
        event.preventDefault();
        fieldState(target).held.push(selectsAll ? 'SelectAll' : event.key);
        return;
      }
      if (event.key === 'Enter') {
        submit(target);
        return;
      }
    }
    if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
    const typing = isTextField(target) || target instanceof HTMLSelectElement;
    const held = event.ctrlKey || event.altKey || event.metaKey;
    const activationKey = event.key === 'Enter' || event.key === ' ';
    // With Ctrl, Alt or Meta held, Enter and Space are a shortcut's, wherever the focus is: the focused control is
    // not pressed and no space is typed.
    if (activationKey && held) event.preventDefault();
    const activates = target.closest?.('button, summary, input') && activationKey && !held;
    if ((typing && !event.ctrlKey && !event.altKey && event.key !== 'Escape') || activates) return;
    act({
      type: 'key',
      key: event.key,
      ctrl: event.ctrlKey,
      shift: event.shiftKey,
      alt: event.altKey,
      meta: event.metaKey,
      version,
    });
  });

  document.addEventListener('scroll', reportListsSoon, {capture: true, passive: true});
  addEventListener('resize', reportListsSoon);
  document.addEventListener('focusin', reportListsSoon);
  document.addEventListener('focusin', showRing);
  // A key may show the ring of a control that had the focus already, from a
  // click or from a sheet that gave it, with no focus event.
  document.addEventListener('keyup', showRing);
  document.addEventListener('focusout', () => queueMicrotask(showRing));
  document.addEventListener('focusout', reportListsSoon);
  document.addEventListener('visibilitychange', sendState);
  darkQuery.addEventListener('change', sendState);
  motionQuery.addEventListener('change', sendState);
  connect();
})();
