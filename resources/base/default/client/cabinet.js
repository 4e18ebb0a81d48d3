// The cabinet page: the current group's tabs, its open top sites, the other open sites and the
// closed top sites. Everything it shows comes from the browser through the private page
// interface; the browser tells it of changes by calling the functions at the end.
'use strict';

const cabinet = {
  texts: {},
  group: 0,
  privateBrowse: [],
  tabs: [],
  sections: [],
  topSites: [],
  openedTabs: [],
  archive: [],
  active: false,
};

// A call of the browser: Trident's external object answers at once, the Chromium page's
// interface with a promise; both become a promise of the answer's text.
function cabinetCall(name, ...args) {
  const texts = args.map((a) => (a === undefined || a === null ? '' : String(a)));
  try {
    if (window.external && typeof window.external.ombrixPrivateAPI === 'function')
      return Promise.resolve(window.external.ombrixPrivateAPI(name, ...texts)).then((t) => (t == null ? '' : String(t)));
  } catch (e) {
    return Promise.resolve('');
  }
  if (typeof window.ombrixPrivateAPI === 'function')
    return Promise.resolve(window.ombrixPrivateAPI(name, ...texts)).then((t) => (t == null ? '' : String(t)));
  return Promise.resolve('');
}

function parseJson(text, fallback) {
  if (!text) return fallback;
  try {
    return JSON.parse(text);
  } catch (e) {
    return fallback;
  }
}

// A picture's path as a file URL: "/" for "\", a drive path under "file:///".
function fileUrl(path) {
  if (!path) return '';
  if (/^[a-z][a-z0-9+.-]*:/i.test(path) && !/^[a-z]:[\\/]/i.test(path)) return path;
  let p = String(path).replace(/\\/g, '/');
  if (!p.startsWith('/')) p = '/' + p;
  return 'file://' + encodeURI(p).replace(/#/g, '%23').replace(/\?/g, '%3F');
}

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function picture(path, className) {
  const img = element('img', className);
  img.alt = '';
  const url = fileUrl(path);
  if (url) img.src = url;
  // A picture that is not there yet shows the tile's own colour.
  img.addEventListener('error', () => img.removeAttribute('src'));
  return img;
}

function pagePoint(event) {
  return [Math.round(event.clientX), Math.round(event.clientY)];
}

function applyTexts() {
  for (const e of document.querySelectorAll('[data-text]')) e.textContent = cabinet.texts[e.dataset.text] || '';
  // The guide's first line holds a line break of its own.
  for (const e of document.querySelectorAll('[data-html]')) {
    e.textContent = '';
    (cabinet.texts[e.dataset.html] || '').split('<br/>').forEach((part, i) => {
      if (i) e.appendChild(document.createElement('br'));
      e.appendChild(document.createTextNode(part));
    });
  }
}

// The tab's title and icon, as the sections data names them.
function sectionTabOf(id) {
  for (const section of cabinet.sections)
    for (const tab of section.tabs || []) if (tab.id === id) return tab;
  return null;
}

function tabTile(tab) {
  const tile = element('div', 'tile' + (tab.pin ? ' pinned' : ''));
  tile.dataset.id = tab.id;
  tile.appendChild(picture(tab.thumbnail, 'thumbnail'));
  const known = sectionTabOf(tab.id);
  const name = element('span', 'name');
  if (known && known.favicon) name.appendChild(picture(known.favicon));
  name.appendChild(document.createTextNode((known && known.name) || ''));
  tile.appendChild(name);
  const close = element('button', 'close', '×');
  close.addEventListener('click', (event) => {
    event.stopPropagation();
    cabinetCall('Cabinet.closeTab', tab.id);
  });
  tile.appendChild(close);
  tile.addEventListener('click', () => cabinetCall('Cabinet.setActiveTab', tab.id));
  tile.addEventListener('pointerdown', (event) => pressTile(event, tile, () => tabDragSource(tab)));
  markDragged(tile, 'tab', tab.id);
  return tile;
}

function renderTabs() {
  const box = document.getElementById('tabs');
  box.textContent = '';
  for (const tab of cabinet.tabs) box.appendChild(tabTile(tab));
}

function siteItem(site, fromOpenedTabs) {
  const item = element('div', 'site');
  item.dataset.host = site.id;
  if (site.favicon) item.appendChild(picture(site.favicon));
  item.appendChild(element('span', 'name', site.name || site.id));
  const count = (site.tab_ids || []).length;
  if (count > 1) item.appendChild(element('span', 'count', '(' + count + ')'));
  item.addEventListener('click', () => {
    if (count) cabinetCall('Cabinet.setActiveTab', site.tab_ids[0]);
  });
  item.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    const [x, y] = pagePoint(event);
    cabinetCall('Cabinet.openSiteMenu', x, y, site.id, 'false', fromOpenedTabs ? 'true' : 'false');
  });
  return item;
}

function renderSites() {
  const top = document.getElementById('topsites');
  top.textContent = '';
  for (const site of cabinet.topSites) top.appendChild(siteItem(site, false));
  document.getElementById('topsites-guide').hidden = cabinet.topSites.length > 0;
  const opened = document.getElementById('openedtabs');
  opened.textContent = '';
  for (const site of cabinet.openedTabs) opened.appendChild(siteItem(site, true));
  document.getElementById('openedtabs-section').hidden = cabinet.openedTabs.length === 0;
}

function archiveTile(site) {
  const tile = element('div', 'tile');
  tile.dataset.host = site.id;
  tile.appendChild(picture(site.thumbnail, 'thumbnail'));
  const name = element('span', 'name');
  if (site.favicon) name.appendChild(picture(site.favicon));
  name.appendChild(document.createTextNode(site.name || site.id));
  tile.appendChild(name);
  const close = element('button', 'close', '×');
  close.addEventListener('click', (event) => {
    event.stopPropagation();
    cabinetCall('Cabinet.closeArchive', site.id);
    cabinet.archive = cabinet.archive.filter((s) => s.id !== site.id);
    renderArchive();
  });
  tile.appendChild(close);
  tile.addEventListener('click', () => cabinetCall('Cabinet.openArchive', site.id, 'true', -1, site.thumbnail));
  tile.addEventListener('pointerdown', (event) => pressTile(event, tile, () => archiveDragSource(site)));
  markDragged(tile, 'archives', site.id);
  tile.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    const [x, y] = pagePoint(event);
    cabinetCall('Cabinet.openSiteMenu', x, y, site.id, 'true', 'false');
  });
  return tile;
}

function renderArchive() {
  const box = document.getElementById('archive');
  box.textContent = '';
  for (const site of cabinet.archive) box.appendChild(archiveTile(site));
  document.getElementById('archive-section').hidden = cabinet.archive.length === 0;
}

// --- dragging tiles onto another tab group ---------------------------------------------------
// The browser draws the dragged pictures in a window of its own, above the page and the tab bar,
// and moves them with the pointer: the page tells it each step. A tab's tile moves with the
// other tabs of its site, as the browser moves a site's tabs together; a closed top site's tile
// opens in the group it is dropped on. A drop on a group's button in the tab bar moves them
// there; anywhere else the pictures fly back to the tile.

// Pixels the pointer moves with the button held before a press becomes a drag.
const kDragThreshold = 5;
// Pictures of a site's tabs that the dragged stack shows, and how much higher each lies.
const kStackedPictures = 3;
const kStackStep = 7;

// The press that may become a drag, the drag under way, and the drag whose pictures are still
// flying after its drop: the tiles it moves stay dimmed until the browser says they are gone.
const dragging = { press: null, drag: null, flying: null, swallowClick: false };

function siteOfTab(id) {
  for (const site of cabinet.topSites) if ((site.tab_ids || []).includes(id)) return ['topSites', site];
  for (const site of cabinet.openedTabs) if ((site.tab_ids || []).includes(id)) return ['opentabs', site];
  return [null, null];
}

// What a tab's tile drags: its site's tabs, the tile's own picture on top of the stack.
function tabDragSource(tab) {
  const [source, site] = siteOfTab(tab.id);
  if (!source) return null;
  const others = site.tab_ids.filter((id) => id !== tab.id);
  const pictures = [tab.thumbnail];
  for (const id of others) {
    const other = cabinet.tabs.find((t) => t.id === id);
    if (other && pictures.length < kStackedPictures) pictures.push(other.thumbnail);
  }
  return { source, id: site.id, tabIds: site.tab_ids.slice(), pictures };
}

function archiveDragSource(site) {
  return { source: 'archives', id: site.id, tabIds: [], pictures: [site.thumbnail] };
}

function dragConcerns(drag, kind, key) {
  if (!drag) return false;
  return kind === 'tab' ? drag.tabIds.includes(key) : drag.source === kind && drag.id === key;
}

// Tiles drawn anew during a drag (the browser's updates) keep showing what is being dragged.
function markDragged(tile, kind, key) {
  const dimmed = dragConcerns(dragging.drag, kind, key) || dragConcerns(dragging.flying, kind, key);
  tile.classList.toggle('dragging', dimmed);
}

function refreshDragged() {
  renderTabs();
  renderArchive();
}

function pressTile(event, tile, sourceOf) {
  if (!cabinet.active || event.button !== 0 || !event.isPrimary || event.target.closest('button') || dragging.drag) return;
  dragging.press = { x: event.clientX, y: event.clientY, tile, sourceOf, pointerId: event.pointerId };
}

function insideThePage(event) {
  return event.clientX >= 0 && event.clientY >= 0 && event.clientX < window.innerWidth && event.clientY < window.innerHeight;
}

function roundedRect(element) {
  const r = element.getBoundingClientRect();
  return { left: Math.round(r.left), top: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };
}

// The step's description as the browser reads it: page coordinates in whole pixels, the place
// under the pointer ("dest": the source's own list inside the page, anything else outside it,
// which over a group's button is that group), and where the pictures fly back to.
function dragInfo(step, drag, event, extra) {
  const inside = insideThePage(event);
  const info = {
    event: step,
    source: drag.source,
    id: drag.id,
    dest: inside ? drag.source : 'outside',
    dest_x: drag.home.left,
    dest_y: drag.home.top,
    offset_x: drag.offset.x,
    offset_y: drag.offset.y,
    cancel: inside,
  };
  return JSON.stringify(Object.assign(info, extra || {}));
}

function startDrag(press, event) {
  const drag = press.sourceOf();
  if (!drag) return null;
  const picture = press.tile.querySelector('img.thumbnail') || press.tile;
  drag.home = roundedRect(picture);
  drag.offset = { x: Math.round(press.x) - drag.home.left, y: Math.round(press.y) - drag.home.top };
  const images = drag.pictures.filter((path) => path).map((path, i) => ({
    src: fileUrl(path),
    left: drag.home.left,
    top: drag.home.top - kStackStep * i,
    width: drag.home.width,
    height: drag.home.height,
  }));
  cabinetCall('Cabinet.drag', dragInfo('dragstart', drag, event, { image: images }));
  return drag;
}

function movePointer(event) {
  const press = dragging.press;
  if (!press || event.pointerId !== press.pointerId) return;
  if (!dragging.drag) {
    if (Math.hypot(event.clientX - press.x, event.clientY - press.y) < kDragThreshold) return;
    dragging.drag = startDrag(press, event);
    if (!dragging.drag) {
      dragging.press = null;
      return;
    }
    dragging.flying = null;
    // The drag goes on over the tab bar, outside the page: the pointer stays the document's, whose
    // element outlives the tiles that the browser's updates draw anew. Taken only now, so that a
    // press let go without a drag stays a click on the tile.
    document.documentElement.setPointerCapture(event.pointerId);
    refreshDragged();
  }
  cabinetCall('Cabinet.drag', dragInfo('drag', dragging.drag, event));
}

function releasePointer(event) {
  const press = dragging.press;
  if (!press || event.pointerId !== press.pointerId) return;
  dragging.press = null;
  const drag = dragging.drag;
  if (!drag) return;
  dragging.drag = null;
  dragging.flying = drag;
  // The release ends the drag, not a click on the tile under it.
  dragging.swallowClick = true;
  cabinetCall('Cabinet.drag', dragInfo('drop', drag, event));
}

// The pointer taken away in mid-drag (the window lost it): the pictures go at once.
function losePointer(event) {
  const press = dragging.press;
  if (!press || event.pointerId !== press.pointerId) return;
  dragging.press = null;
  const drag = dragging.drag;
  dragging.drag = null;
  if (!drag) return;
  cabinetCall('Cabinet.drag', dragInfo('dragend', drag, event));
  refreshDragged();
}

document.addEventListener('pointermove', movePointer);
document.addEventListener('pointerup', releasePointer);
document.addEventListener('pointercancel', losePointer);
document.addEventListener('lostpointercapture', losePointer);
// A click that a drag's release did not make goes where it is aimed.
document.addEventListener('pointerdown', () => { dragging.swallowClick = false; }, true);
document.addEventListener('click', (event) => {
  if (!dragging.swallowClick) return;
  dragging.swallowClick = false;
  event.stopPropagation();
  event.preventDefault();
}, true);
// The pictures are the browser's to drag, not the page's own.
document.addEventListener('dragstart', (event) => {
  if (event.target.closest && event.target.closest('.tile')) event.preventDefault();
});

function renderAll() {
  renderTabs();
  renderSites();
  renderArchive();
}

function buttonPoint(id) {
  const r = document.getElementById(id).getBoundingClientRect();
  return [Math.round(r.left), Math.round(r.bottom)];
}

function sendCheckStatus() {
  cabinetCall('Cabinet.updateCheckStatus', JSON.stringify({
    'show-bar': document.getElementById('show-bar').checked,
    'startup-cabinet': document.getElementById('startup-cabinet').checked,
  }));
}

async function startCabinet() {
  cabinet.texts = parseJson(await cabinetCall('Cabinet.getI18N'), {});
  applyTexts();
  document.getElementById('done-button').addEventListener('click', () => cabinetCall('Cabinet.exit'));
  document.getElementById('bookmarks-button').addEventListener('click', () =>
    cabinetCall('Cabinet.openBookmarkMenu', ...buttonPoint('bookmarks-button')));
  document.getElementById('archives-button').addEventListener('click', () =>
    cabinetCall('Cabinet.openArchivesMenu', ...buttonPoint('archives-button')));
  document.getElementById('add-tab').addEventListener('click', () => cabinetCall('Cabinet.addNewTab'));
  document.getElementById('close-all-button').addEventListener('click', () => cabinetCall('Cabinet.closeOpenedTabs'));
  document.getElementById('show-bar').addEventListener('change', sendCheckStatus);
  document.getElementById('startup-cabinet').addEventListener('change', sendCheckStatus);
  // The browser takes this call as the page's sign that it is ready.
  const data = parseJson(await cabinetCall('Cabinet.getTabsData'), null);
  if (data) {
    cabinet.group = data.group || 0;
    cabinet.privateBrowse = data.private_browse || [];
    cabinet.tabs = data.tabs || [];
  }
  cabinet.sections = parseJson(await cabinetCall('Cabinet.getSectionsData'), []);
  cabinet.topSites = parseJson(await cabinetCall('Cabinet.getOpenedTopSites'), []);
  cabinet.openedTabs = parseJson(await cabinetCall('Cabinet.getOpenedTabs'), []);
  cabinet.archive = parseJson(await cabinetCall('Cabinet.getArchive'), []);
  renderAll();
  cabinetCall('Cabinet.Initialized');
}

document.addEventListener('DOMContentLoaded', startCabinet);

// --- called by the browser -------------------------------------------------------------------

function activeCabinet(json) {
  const activation = parseJson(json, {});
  cabinet.active = true;
  const background = activation.background || activation.blur || '';
  document.body.style.backgroundImage = background ? 'url("' + fileUrl(background) + '")' : '';
  document.body.classList.toggle('blurred', !!background);
  cabinetCall('Cabinet.activeCabinetACK');
}

function deactiveCabinet() {
  cabinet.active = false;
  // A drag does not outlast the cabinet: the tiles show as before.
  if (dragging.press || dragging.drag || dragging.flying) {
    dragging.press = dragging.drag = dragging.flying = null;
    refreshDragged();
  }
}

function doneCabinet() {
  cabinetCall('Cabinet.exit');
}

function closeTabAck(id, refused) {
  if (refused) return;
  eraseTab(id);
}

function eraseTab(id) {
  cabinet.tabs = cabinet.tabs.filter((t) => t.id !== id);
  renderTabs();
}

function updateTabGroupData(json) {
  cabinet.privateBrowse = parseJson(json, {}).private_browse || [];
}

function updateOpenedTopSitesData(json) {
  cabinet.topSites = parseJson(json, []);
  renderSites();
}

function updateOpenedTabsData(json) {
  cabinet.openedTabs = parseJson(json, []);
  renderSites();
}

function updateAchiveData(json) {
  cabinet.archive = parseJson(json, []);
  renderArchive();
}

function updateSectionsData(json) {
  cabinet.sections = parseJson(json, []);
  renderTabs();
}

function onTabGroupchanged(json) {
  const change = parseJson(json, {});
  cabinet.group = change.group || 0;
  cabinet.tabs = change.tabs || [];
  cabinet.topSites = change.topSites || [];
  cabinet.openedTabs = change.openedTabs || [];
  renderAll();
}

function addTabData(json) {
  const tab = parseJson(json, null);
  if (!tab || cabinet.tabs.some((t) => t.id === tab.id)) return;
  cabinet.tabs.push(tab);
  renderTabs();
}

function removeTabData(json) {
  const tab = parseJson(json, null);
  if (tab) eraseTab(tab.id);
}

function updateTabData(json) {
  const tab = parseJson(json, null);
  if (!tab) return;
  cabinet.tabs = cabinet.tabs.map((t) => (t.id === tab.id ? tab : t));
  renderTabs();
}

function startRenameSite(json) {
  const host = parseJson(json, {}).host;
  const item = document.querySelector('.site[data-host="' + CSS.escape(host || '') + '"] .name');
  if (!item) return;
  const input = element('input', 'rename');
  input.value = item.textContent;
  item.replaceWith(input);
  input.focus();
  input.select();
  const done = (keep) => {
    if (keep) cabinetCall('Cabinet.setSiteTitle', host, input.value);
    item.textContent = keep && input.value ? input.value : item.textContent;
    input.replaceWith(item);
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') done(true);
    if (event.key === 'Escape') done(false);
  });
  input.addEventListener('blur', () => input.isConnected && done(true));
}

function updateCheckStatus(json) {
  const status = parseJson(json, {});
  const flag = (v) => v === true || v === 'true';
  document.getElementById('show-bar').checked = flag(status['show-bar']);
  document.getElementById('startup-cabinet').checked = flag(status['startup-cabinet']);
}

// The dragged pictures have gone (flown back or into a group): the tiles show as before.
function endDragImageHide(id) {
  if (!dragging.flying || dragging.flying.id !== id) return;
  dragging.flying = null;
  refreshDragged();
}
