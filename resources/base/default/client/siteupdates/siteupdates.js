// The site-updates page: the latest articles of the sites the user reads, as tiles. Everything
// comes from the browser through the private page interface ("SiteUpdate.getData"); a click on
// a tile opens the article and tells the browser it was read, a right click asks for the site's
// menu. Every text from the browser goes in as text, never as markup.
'use strict';

// A call of the browser: Trident's external object answers at once, the Chromium page's
// interface with a promise; both become a promise of the answer's text.
function siteUpdatesCall(name, ...args) {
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

function isWebAddress(text) {
  try {
    const url = new URL(String(text));
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch (e) {
    return false;
  }
}

// "#AABBGGRR", the colour the page analysis found, as a CSS colour; none for any other text.
function tileColour(text) {
  const m = /^#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$/.exec(String(text || ''));
  if (!m) return '';
  const [a, b, g, r] = m.slice(1).map((h) => parseInt(h, 16));
  return 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255).toFixed(3) + ')';
}

// A local picture's address.
function fileAddress(path) {
  if (!path) return '';
  const slashed = String(path).replace(/\\/g, '/');
  return 'file://' + (slashed.startsWith('/') ? '' : '/') + encodeURI(slashed).replace(/#/g, '%23').replace(/\?/g, '%3F');
}

// A text whose only markup is "<br />": its lines as text nodes with line breaks between.
function setLines(element, text) {
  element.textContent = '';
  String(text || '').split(/<br\s*\/?>/i).forEach((line, i) => {
    if (i > 0) element.appendChild(document.createElement('br'));
    element.appendChild(document.createTextNode(line));
  });
}

function makeTile(entry, texts) {
  const tile = document.createElement('div');
  tile.className = 'tile';
  const picture = document.createElement('div');
  picture.className = 'picture';
  const colour = tileColour(entry.color);
  if (colour) picture.style.backgroundColor = colour;
  if (entry.image) picture.style.backgroundImage = 'url("' + fileAddress(entry.image).replace(/"/g, '%22') + '")';
  tile.appendChild(picture);
  const text = document.createElement('div');
  text.className = 'text';
  text.textContent = entry.text || '';
  tile.appendChild(text);
  const site = document.createElement('div');
  site.className = 'site';
  if (entry.icon) {
    const icon = document.createElement('img');
    icon.src = fileAddress(entry.icon);
    icon.alt = '';
    site.appendChild(icon);
  }
  site.appendChild(document.createTextNode(entry.title || ''));
  if (entry.subtitle) site.appendChild(document.createTextNode(' / ' + entry.subtitle));
  tile.appendChild(site);
  if (entry.ribbon === 'true') {
    const ribbon = document.createElement('div');
    ribbon.className = 'ribbon';
    ribbon.textContent = 'NEW';
    tile.appendChild(ribbon);
    siteUpdatesCall('SiteUpdate.notifyRibbonDidShow', entry.url);
  }
  tile.addEventListener('click', () => {
    if (!isWebAddress(entry.id)) return;
    siteUpdatesCall('SiteUpdate.read', entry.id).then(() => {
      window.location.href = entry.id;
    });
  });
  tile.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    siteUpdatesCall('SiteUpdate.showMenu', window.location.href, entry.url, Math.round(event.clientX), Math.round(event.clientY));
  });
  return tile;
}

// The services whose sign-in the prompt offers, each in a row of its own, by the state the
// browser gives under the service's name.
const socialServices = [
  { name: 'twitter', title: 'MSG_SOCIAL_TWITTER', ids: ['social-twitter', 'social-title', 'social-show', 'social-skip'] },
  {
    name: 'facebook',
    title: 'MSG_SOCIAL_FACEBOOK',
    ids: ['social-facebook', 'social-facebook-title', 'social-facebook-show', 'social-facebook-skip'],
  },
];

// A row for each service not yet signed in nor skipped; no prompt when there is none.
function showSocialPrompt(data, texts) {
  let rows = 0;
  for (const service of socialServices) {
    const [row, title, show, skip] = service.ids.map((id) => document.getElementById(id));
    row.hidden = data[service.name] !== 'off';
    if (row.hidden) continue;
    ++rows;
    setLines(title, texts[service.title]);
    show.textContent = texts.MSG_SHOW_NOW || '';
    skip.textContent = texts.MSG_SKIP || '';
    show.onclick = () => siteUpdatesCall('SiteUpdate.authSocial', service.name);
    skip.onclick = () => siteUpdatesCall('SiteUpdate.setSocialState', service.name, 'skip');
  }
  document.getElementById('social-desc').textContent = texts.MSG_SOCIAL_DESC || '';
  document.getElementById('social').hidden = rows === 0;
}

function showGuidance(texts) {
  const ids = {
    'guidance-title': 'MSG_GUIDANCE_TITLE',
    'guidance-text1': 'MSG_GUIDANCE_TEXT1',
    'guidance-text2': 'MSG_GUIDANCE_TEXT2',
    'guidance-text3': 'MSG_GUIDANCE_TEXT3',
    'guidance-text4': 'MSG_GUIDANCE_TEXT4',
    'guidance-text5': 'MSG_GUIDANCE_TEXT5',
    'guidance-text6': 'MSG_GUIDANCE_TEXT6',
  };
  for (const [id, key] of Object.entries(ids)) setLines(document.getElementById(id), texts[key]);
  document.getElementById('guidance').hidden = false;
}

function showData(data) {
  const texts = data.i18n || {};
  if (texts.MSG_TITLE) document.title = texts.MSG_TITLE;
  document.getElementById('title').textContent = texts.MSG_TITLE || '';
  document.getElementById('title-desc').textContent = texts.MSG_TITLE_DESC || '';
  const tiles = document.getElementById('tiles');
  tiles.textContent = '';
  const entries = Array.isArray(data.entries) ? data.entries : [];
  for (const entry of entries) if (entry && typeof entry === 'object') tiles.appendChild(makeTile(entry, texts));
  showSocialPrompt(data, texts);
  if (tiles.childElementCount === 0 && data.guidance === 'true') showGuidance(texts);
  else document.getElementById('guidance').hidden = true;
}

document.addEventListener('DOMContentLoaded', () => {
  siteUpdatesCall('SiteUpdate.getData').then((text) => {
    let data = null;
    try {
      data = JSON.parse(text);
    } catch (e) {
      data = null;
    }
    if (data && typeof data === 'object') showData(data);
  });
});
