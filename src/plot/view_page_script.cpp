// The style and the script of View's page, written into every page: the page
// needs nothing from outside it but its folder of drawings.

extern const char* const VIEW_PAGE_STYLE;
// A const at namespace scope has internal linkage in C++ unless it was declared extern before.
// These declarations give both strings external linkage, so that the extern declarations in
// view_page.cpp link to them. Type and name must stay the same in both places.
extern const char* const VIEW_PAGE_SCRIPT;

// ViewPage::finish copies this text into the page's style element, and the raw string ends at the
// first parenthesis followed by CSS and a quote. Layer groups are filled with currentColor, so the
// color set on #Top or #Holes paints all that inherits it. The rules with "> g > *" count on two
// levels: the layer's group, then the sheet's group or one group per footprint made by draw().
// Outlines use non-scaling-stroke, so their widths are screen pixels at any zoom. The script
// switches the classes off, chosen, dragging, print and no-<layer>; renaming one here breaks its
// switch there.
const char* const VIEW_PAGE_STYLE = R"CSS(html, body { height: 100%; margin: 0; }
body { display: flex; font: 14px/1.35 sans-serif; background: #0b151c; color: #d8e0e4; }
#side { width: 20em; min-width: 14em; padding: 0.6em 0.8em; box-sizing: border-box;
  overflow: auto; background: #101c24; border-right: 1px solid #2a3c48; }
#side h1 { font-size: 1.05em; margin: 0 0 0.5em; word-break: break-all; }
#search { width: 100%; box-sizing: border-box; font-size: 1em; padding: 0.3em; }
#count { margin: 0.3em 0 0.5em; color: #9fb4c0; }
#layers { border: 1px solid #2a3c48; margin: 0 0 0.5em; padding: 0.3em 0.5em; }
#layers label { display: inline-block; margin-right: 0.8em; white-space: nowrap; }
#layers label::before { content: ""; display: inline-block; width: 0.8em; height: 0.8em;
  margin-right: 0.25em; vertical-align: -0.05em; border: 1px solid #556; }
.sw-Top::before { background: #e8312a; } .sw-Inner::before { background: #f2b01e; }
.sw-Bottom::before { background: #2f6fe8; } .sw-Silk::before { background: #f2f2ea; }
.sw-BSilk::before { background: #c59cf0; } .sw-Holes::before { background: #000; }
.sw-names::before { background: #b8f5a0; }
#details { border: 1px solid #2a3c48; padding: 0.4em 0.5em; margin-bottom: 0.5em;
  word-break: break-word; }
#details b { color: #fff; } #details a { color: #9fd4ff; margin-right: 1em; }
.keys { color: #7f95a2; font-size: 0.9em; }
#names > div { cursor: pointer; word-break: break-all; padding-left: 0.3em; }
#names > div:hover { color: #fff; } #names > div.chosen { color: #ffe14a; }
#view { flex: 1; position: relative; overflow: hidden; outline: none; cursor: grab;
  touch-action: none; }
#view.dragging { cursor: grabbing; }
#sheet { display: block; width: 100%; height: 100%; }
#Board { fill: #14222c; }
#Cells { fill: none; stroke: #4a6678; stroke-width: 1px; vector-effect: non-scaling-stroke; }
#Bottom { color: #2f6fe8; opacity: 0.7; }
#Top { color: #e8312a; opacity: 0.7; }
#Inner { color: #f2b01e; }
#Inner > g > * { fill: none; stroke: currentColor; stroke-width: 2px;
  vector-effect: non-scaling-stroke; }
#Holes { color: #000; }
#Holes > g > * { stroke: #9cc8dc; stroke-width: 1.5px; vector-effect: non-scaling-stroke; }
#BSilk { color: #c59cf0; }
#Silk { color: #f2f2ea; }
.centroid, .glue { vector-effect: non-scaling-stroke; stroke-width: 1px; }
#Labels { fill: #b8f5a0; font-family: sans-serif; }
#Chosen { fill: none; stroke: #ffe14a; stroke-width: 2px; vector-effect: non-scaling-stroke; }
.off { display: none; }
body.no-Top #Top, body.no-Inner #Inner, body.no-Bottom #Bottom, body.no-Silk #Silk,
body.no-BSilk #BSilk, body.no-Holes #Holes, body.no-centroid .centroid, body.no-glue .glue,
body.no-selrect #Top path, body.no-names #Labels { display: none; }
body.print { display: block; background: #fff; color: #000; }
body.print #side, body.print #Cells, body.print #Labels, body.print .sheet,
body.print #Chosen { display: none; }
body.print #view { overflow: visible; cursor: default; }
body.print #sheet { width: auto; height: auto; }
#caption { margin: 0.5em; color: #000; }
@media print { body.print #caption .screen { display: none; } }
)CSS";

// Input changes cx, cy, scale or shown, and schedule() folds the changes into one update() per
// animation frame. update() draws wanted footprints from entries or calls load(), whose script
// file calls kestrinDrawings and schedules again. Positions must match ViewPage::add: f[4] is the
// file, e[0] the footprint, e[1] to e[6] the layers in LAYERS order, e[7] the pins. In fitBox, a
// 10 by 40 inch sheet in a 1000 by 800 pixel view has all = 20 and across = 100; 20 is below 50,
// so the scale is 100 and the top 8 inches show. The text must not contain a closing script tag,
// which would end the element early.
const char* const VIEW_PAGE_SCRIPT = R"JS((function () {
'use strict';
var SVGNS = 'http://www.w3.org/2000/svg';
// The layers of each drawing, in the order the files give them.
var LAYERS = ['Top', 'Inner', 'Bottom', 'Silk', 'BSilk', 'Holes'];
// Drawn in detail once a footprint is this wide on the screen, at most this
// many at once; the others show as their cells.
var DETAIL_PIXELS = 12, DETAIL_MOST = 1500, FILES_KEPT = 64, LABELS_MOST = 2500;
var data = JSON.parse(document.getElementById('kestrin-data').textContent);
// [x, y, w, h, file, pins, description, unit, width, height, label x, label y]
var fps = data.footprints;
var body = document.body, view = document.getElementById('view');
var svg = document.getElementById('sheet');
var groups = LAYERS.map(function (n) { return document.getElementById(n); });
var items = Array.prototype.slice.call(document.querySelectorAll('#names > div'));
var labels = {};     // footprint: its name on the sheet, while in view
var labelPixels = 10;  // their size on the screen
var labelGroup = document.getElementById('Labels');
var cellsPath = document.getElementById('Cells');
var names = items.map(function (li) { return li.textContent; });
var shown = fps.map(function () { return true; });
var shownCount = fps.length;
var files = {};      // file number: its entries once loaded, or 'loading', 'failed'
var entries = {};    // footprint: its entry of a loaded file
var drawn = {};      // footprint: its six groups on the sheet
var drawnCount = 0;
var chosen = -1;
var countText = document.getElementById('count');
var details = document.getElementById('details');
var search = document.getElementById('search');
var printing = /^#print=\d+$/.test(location.hash) && Number(location.hash.slice(7)) < fps.length;
var win = data.window;
// The view: the sheet point at the centre of the screen and pixels per inch.
var cx = win[0] + win[2] / 2, cy = win[1] + win[3] / 2, scale = 100;
var pendingUpdate = false, readyResolve, firstViewDone = false, everything = false;
var waitingFor = 0;  // footprints in view whose drawings are still loading
var ready = new Promise(function (r) { readyResolve = r; });

// The sheet's size on the screen, read again when the window changes.
var viewSize = null;
function size() {
  if (!viewSize) viewSize = [view.clientWidth || 1, view.clientHeight || 1];
  return viewSize;
}

// Kestrin's wildcard: "*" ends the comparison as a match, "?" is any one
// character, other characters are compared as they are.
function matchName(name, pattern) {
  for (var i = 0; ; ++i) {
    var nameEnds = i >= name.length, patternEnds = i >= pattern.length;
    if (nameEnds && patternEnds) return true;
    if (!patternEnds && pattern[i] === '*') return true;
    if (nameEnds || patternEnds) return false;
    if (pattern[i] === '?') continue;
    if (pattern[i] !== name[i]) return false;
  }
}
function matcher(text) {
  if (text === '') return function () { return true; };
  if (/[*?]/.test(text)) return function (name) { return matchName(name, text); };
  var lower = text.toLowerCase();
  return function (name) { return name.toLowerCase().indexOf(lower) >= 0; };
}

function filter(text) {
  var match = matcher(text);
  shownCount = 0;
  for (var i = 0; i < fps.length; ++i) {
    var on = match(names[i]);
    if (on !== shown[i]) {
      shown[i] = on;
      items[i].classList.toggle('off', !on);
    }
    if (on) ++shownCount;
  }
  showCount();
  if (shownCount > 0 && !anyInView()) showMatches();
  schedule();
}
// Whether a shown footprint lies in the view.
function anyInView() {
  var wh = size(), hw = wh[0] / scale / 2, hh = wh[1] / scale / 2;
  for (var i = 0; i < fps.length; ++i) {
    var f = fps[i];
    if (shown[i] && f[0] < cx + hw && f[0] + f[2] > cx - hw && f[1] < cy + hh && f[1] + f[3] > cy - hh) return true;
  }
  return false;
}
// The view moves to the footprints a search left, as the whole sheet is fitted.
function showMatches() {
  var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (var i = 0; i < fps.length; ++i) {
    if (!shown[i]) continue;
    var f = fps[i];
    x0 = Math.min(x0, f[0]); y0 = Math.min(y0, f[1]);
    x1 = Math.max(x1, f[0] + f[2]); y1 = Math.max(y1, f[1] + f[3]);
  }
  var m = 0.1;
  fitBox(x0 - m, y0 - m, x1 - x0 + 2 * m, y1 - y0 + 2 * m);
}
function showCount() {
  countText.textContent = shownCount + ' of ' + fps.length + ' footprint' +
    (fps.length === 1 ? '' : 's');
}

function setView(x, y, s) {
  cx = x; cy = y; scale = Math.max(0.5, Math.min(s, 200000));
  schedule();
}
function fit() { fitBox(win[0], win[1], win[2], win[3]); }
function fitBox(x, y, w, h) {
  var wh = size();
  var all = Math.min(wh[0] / w, wh[1] / h), across = wh[0] / w;
  // A sheet much taller than the window is fitted across, its top first.
  if (all >= across / 2) {
    setView(x + w / 2, y + h / 2, all);
  } else {
    setView(x + w / 2, y + wh[1] / across / 2, across);
  }
}
function showCell(i) {
  var f = fps[i], wh = size();
  var s = Math.min(wh[0] / (f[2] * 1.4), wh[1] / (f[3] * 1.4));
  setView(f[0] + f[2] / 2, f[1] + f[3] / 2, s);
}
function zoomAt(px, py, factor) {
  var wh = size();
  var x = cx + (px - wh[0] / 2) / scale, y = cy + (py - wh[1] / 2) / scale;
  var s = Math.max(0.5, Math.min(scale * factor, 200000));
  setView(x - (px - wh[0] / 2) / s, y - (py - wh[1] / 2) / s, s);
}
function sheetPoint(clientX, clientY) {
  var r = view.getBoundingClientRect(), wh = size();
  return [cx + (clientX - r.left - wh[0] / 2) / scale, cy + (clientY - r.top - wh[1] / 2) / scale];
}

function schedule() {
  if (pendingUpdate) return;
  pendingUpdate = true;
  requestAnimationFrame(update);
}

function load(file) {
  if (files[file]) return;
  files[file] = 'loading';
  var script = document.createElement('script');
  script.src = encodeURIComponent(data.drawings) + '/' + data.run + '-' + file + '.js';
  script.onerror = function () {
    files[file] = 'failed';
    countText.textContent = 'The drawings ' + data.drawings + '/' + data.run + '-' + file +
      '.js are missing: run View again.';
    script.remove();
    schedule();
  };
  script.onload = function () { script.remove(); };
  document.head.appendChild(script);
}
window.kestrinDrawings = function (file, list) {
  files[file] = list;
  list.forEach(function (e) { entries[e[0]] = e; });
  schedule();
};

function draw(i) {
  var e = entries[i], made = [];
  for (var l = 0; l < LAYERS.length; ++l) {
    var g = document.createElementNS(SVGNS, 'g');
    g.setAttribute('data-i', i);
    if (e[l + 1]) g.innerHTML = e[l + 1];
    groups[l].appendChild(g);
    made.push(g);
  }
  drawn[i] = made;
  ++drawnCount;
}
function undraw(i) {
  drawn[i].forEach(function (g) { g.remove(); });
  delete drawn[i];
  --drawnCount;
}

// The footprints to draw in detail: shown, in (or near) the view, and wide
// enough on the screen.
function wanted() {
  var wh = size();
  var hw = wh[0] / scale * 0.75, hh = wh[1] / scale * 0.75;
  var x0 = cx - hw, x1 = cx + hw, y0 = cy - hh, y1 = cy + hh;
  if (everything) { x0 = y0 = -Infinity; x1 = y1 = Infinity; }
  var list = [];
  if (printing) return [Number(location.hash.slice(7))];
  for (var i = 0; i < fps.length; ++i) {
    var f = fps[i];
    if (!shown[i] || f[0] > x1 || f[0] + f[2] < x0 || f[1] > y1 || f[1] + f[3] < y0) continue;
    if (f[2] * scale < DETAIL_PIXELS && f[3] * scale < DETAIL_PIXELS) continue;
    list.push(i);
    if (list.length > DETAIL_MOST) return [];
  }
  return list;
}

function update() {
  pendingUpdate = false;
  var wh = size();
  if (!printing) {
    svg.setAttribute('viewBox', (cx - wh[0] / 2 / scale) + ' ' + (cy - wh[1] / 2 / scale) + ' ' +
      wh[0] / scale + ' ' + wh[1] / scale);
    // Names stay a readable size on the screen, not larger than their cells.
    labelPixels = Math.max(10, Math.min(15, 0.025 * scale * 1.6));
    var px = labelPixels;
    labelGroup.setAttribute('font-size', px / scale);
    labelGroup.setAttribute('transform', 'translate(0 ' + px * 0.9 / scale + ')');
  }
  var want = wanted(), keep = {}, waiting = 0;
  want.forEach(function (i) {
    keep[i] = true;
    if (drawn[i]) return;
    var file = fps[i][4];
    if (entries[i]) draw(i);
    else if (files[file] !== 'failed') { load(file); ++waiting; }
  });
  for (var k in drawn) if (!keep[k]) undraw(Number(k));
  // Files whose footprints are out of view are let go once many are kept.
  var loaded = Object.keys(files).filter(function (f) { return Array.isArray(files[f]); });
  if (loaded.length > FILES_KEPT) {
    var inUse = {};
    want.forEach(function (i) { inUse[fps[i][4]] = true; });
    loaded.forEach(function (f) {
      if (inUse[f]) return;
      files[f].forEach(function (e) { delete entries[e[0]]; });
      delete files[f];
    });
  }
  if (!printing) showLabels();
  if (!printing) {
    var d = [];
    for (var i = 0; i < fps.length; ++i) {
      if (!shown[i] || drawn[i]) continue;
      var f = fps[i];
      d.push('M' + f[0] + ' ' + f[1] + 'h' + f[2] + 'v' + f[3] + 'h' + -f[2] + 'z');
    }
    cellsPath.setAttribute('d', d.join(''));
  }
  waitingFor = waiting;
  if (waiting === 0 && !firstViewDone) {
    firstViewDone = true;
    requestAnimationFrame(function () {
      document.documentElement.setAttribute('data-ready', '1');
      readyResolve(performance.now());
    });
  }
}

// The names of the shown footprints in view, as text on the sheet; none
// when so many are in view that they could not be read.
function showLabels() {
  var wh = size(), hw = wh[0] / scale / 2, hh = wh[1] / scale / 2, inView = [];
  for (var i = 0; i < fps.length; ++i) {
    var f = fps[i];
    if (shown[i] && f[0] < cx + hw && f[0] + f[2] > cx - hw && f[1] < cy + hh + 0.05 &&
        f[1] + f[3] > cy - hh) inView.push(i);
  }
  if (inView.length > LABELS_MOST) inView = [];
  var keep = {};
  inView.forEach(function (i) {
    keep[i] = true;
    if (labels[i]) return;
    var t = document.createElementNS(SVGNS, 'text');
    t.setAttribute('x', fps[i][10]);
    t.setAttribute('y', fps[i][11]);
    t.setAttribute('data-i', i);
    t.textContent = names[i];
    labels[i] = t;
  });
  for (var k in labels) if (!keep[k]) { labels[k].remove(); delete labels[k]; }
  // A name wider than its cell is narrowed to the cell, so that it does not
  // run into the next one.
  inView.forEach(function (i) {
    var t = labels[i];
    if (names[i].length * 0.56 * labelPixels > fps[i][2] * scale) {
      t.setAttribute('textLength', fps[i][2]);
      t.setAttribute('lengthAdjust', 'spacingAndGlyphs');
    } else if (t.hasAttribute('textLength')) {
      t.removeAttribute('textLength');
    }
  });
  // In the order of the list.
  inView.forEach(function (i) { if (!labels[i].parentNode) labelGroup.appendChild(labels[i]); });
}

function unitText(u) { return u === 'NM' ? 'nanometres (NM)' : u === 'MIL' ? 'mils (MIL)' : 'none given'; }
function choose(i, zoom) {
  if (chosen >= 0) items[chosen].classList.remove('chosen');
  chosen = i;
  var box = document.getElementById('Chosen');
  if (i < 0) {
    details.hidden = true;
    if (box) box.remove();
    return;
  }
  items[i].classList.add('chosen');
  var f = fps[i];
  details.textContent = '';
  function line(label, value) {
    var p = document.createElement('div');
    if (label) { var b = document.createElement('b'); b.textContent = label; p.appendChild(b); }
    p.appendChild(document.createTextNode(value));
    details.appendChild(p);
  }
  line('', '');
  details.firstChild.appendChild(Object.assign(document.createElement('b'), {textContent: names[i]}));
  if (f[6]) line('', f[6]);
  line('Unit: ', unitText(f[7]));
  line('Pins: ', String(f[5]));
  line('Courtyard: ', f[8].toFixed(3) + ' x ' + f[9].toFixed(3) + ' in (' +
    (f[8] * 25.4).toFixed(2) + ' x ' + (f[9] * 25.4).toFixed(2) + ' mm)');
  var links = document.createElement('div');
  var zoomLink = Object.assign(document.createElement('a'), {href: '#', textContent: 'Zoom to it'});
  zoomLink.onclick = function (ev) { ev.preventDefault(); showCell(i); };
  var printLink = Object.assign(document.createElement('a'),
    {href: '#print=' + i, target: '_blank', textContent: 'True scale (P)'});
  printLink.id = 'true-scale';
  links.appendChild(zoomLink);
  links.appendChild(printLink);
  details.appendChild(links);
  details.hidden = false;
  if (!box) {
    box = document.createElementNS(SVGNS, 'rect');
    box.id = 'Chosen';
    svg.appendChild(box);
  }
  box.setAttribute('x', f[0]); box.setAttribute('y', f[1]);
  box.setAttribute('width', f[2]); box.setAttribute('height', f[3]);
  if (zoom) showCell(i);
}
function footprintAt(x, y) {
  for (var i = 0; i < fps.length; ++i) {
    var f = fps[i];
    if (shown[i] && x >= f[0] && x <= f[0] + f[2] && y >= f[1] && y <= f[1] + f[3]) return i;
  }
  return -1;
}

function startPrint(i) {
  var f = fps[i];
  body.classList.add('print');
  var m = 0.05;  // inches round the cell
  svg.setAttribute('viewBox', (f[0] - m) + ' ' + (f[1] - m) + ' ' + (f[2] + 2 * m) + ' ' + (f[3] + 2 * m));
  svg.setAttribute('width', (f[2] + 2 * m) + 'in');
  svg.setAttribute('height', (f[3] + 2 * m) + 'in');
  var board = document.getElementById('Board');
  board.setAttribute('x', f[0] - m); board.setAttribute('y', f[1] - m);
  board.setAttribute('width', f[2] + 2 * m); board.setAttribute('height', f[3] + 2 * m);
  var caption = document.createElement('p');
  caption.id = 'caption';
  caption.textContent = names[i] + ', at true scale: ' + f[8].toFixed(3) + ' x ' +
    f[9].toFixed(3) + ' in';
  var hint = document.createElement('span');
  hint.className = 'screen';
  hint.textContent = ' (print at 100 %, no fitting to the page)';
  caption.appendChild(hint);
  document.title = names[i] + ' - ' + document.title;
  view.parentNode.insertBefore(caption, view.nextSibling);
  schedule();
}

// Events.
search.addEventListener('input', function () { filter(search.value); });
document.getElementById('layers').addEventListener('change', function (ev) {
  var box = ev.target;
  if (box.dataset.layer) body.classList.toggle('no-' + box.dataset.layer, !box.checked);
});
document.getElementById('names').addEventListener('click', function (ev) {
  var item = ev.target.closest('#names > div');
  if (item) choose(Number(item.dataset.i), true);
});
view.addEventListener('wheel', function (ev) {
  ev.preventDefault();
  var r = view.getBoundingClientRect();
  var delta = ev.deltaMode === 1 ? ev.deltaY * 16 : ev.deltaY;
  zoomAt(ev.clientX - r.left, ev.clientY - r.top, Math.exp(-delta * 0.002));
}, {passive: false});
var drag = null;
view.addEventListener('pointerdown', function (ev) {
  if (printing || ev.button !== 0) return;
  drag = {x: ev.clientX, y: ev.clientY, cx: cx, cy: cy, moved: false};
  view.setPointerCapture(ev.pointerId);
  view.focus();
});
view.addEventListener('pointermove', function (ev) {
  if (!drag) return;
  var dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
  if (Math.abs(dx) + Math.abs(dy) > 3) { drag.moved = true; view.classList.add('dragging'); }
  if (drag.moved) setView(drag.cx - dx / scale, drag.cy - dy / scale, scale);
});
view.addEventListener('pointerup', function (ev) {
  if (!drag) return;
  var wasClick = !drag.moved;
  drag = null;
  view.classList.remove('dragging');
  if (wasClick) {
    var p = sheetPoint(ev.clientX, ev.clientY), i = footprintAt(p[0], p[1]);
    choose(i, false);
    if (i >= 0) items[i].scrollIntoView({block: 'nearest'});
  }
});
document.addEventListener('keydown', function (ev) {
  if (printing || ev.ctrlKey || ev.metaKey || ev.altKey) return;
  if (ev.target === search) {
    if (ev.key === 'Escape') { search.value = ''; filter(''); view.focus(); }
    return;
  }
  var wh = size(), step = 0.15 / scale;
  switch (ev.key) {
    case '+': case '=': zoomAt(wh[0] / 2, wh[1] / 2, 1.5); break;
    case '-': case '_': zoomAt(wh[0] / 2, wh[1] / 2, 1 / 1.5); break;
    case 'ArrowLeft': setView(cx - wh[0] * step, cy, scale); break;
    case 'ArrowRight': setView(cx + wh[0] * step, cy, scale); break;
    case 'ArrowUp': setView(cx, cy - wh[1] * step, scale); break;
    case 'ArrowDown': setView(cx, cy + wh[1] * step, scale); break;
    case '0': case 'Home': fit(); break;
    case '/': search.focus(); break;
    case 'p': case 'P': if (chosen >= 0) window.open('#print=' + chosen, '_blank'); break;
    case 'Escape': choose(-1); break;
    default: return;
  }
  ev.preventDefault();
});
window.addEventListener('resize', function () { viewSize = null; schedule(); });
window.addEventListener('hashchange', function () { location.reload(); });

// What tests and scripts may ask of the page.
window.kestrinView = {
  ready: ready,
  names: names,
  footprints: fps,
  state: function () {
    return {cx: cx, cy: cy, scale: scale, drawn: drawnCount, shown: shownCount,
            width: size()[0], height: size()[1], pending: waitingFor + (pendingUpdate ? 1 : 0)};
  },
  setView: setView,
  fit: fit,
  showCell: showCell,
  choose: choose,
  // The pins of a drawn footprint: [name, x, y] in the sheet's units.
  pins: function (i) { return entries[i] ? entries[i][LAYERS.length + 1] : null; },
  // Every footprint drawn, for a picture of the whole sheet.
  drawAll: function () {
    DETAIL_MOST = Infinity; DETAIL_PIXELS = 0; FILES_KEPT = Infinity; everything = true;
    return new Promise(function (resolve) {
      function check() {
        update();
        if (drawnCount === shownCount) resolve(drawnCount); else setTimeout(check, 20);
      }
      check();
    });
  },
  // The drawing as one SVG picture in the plot's units: one group per layer,
  // each holding the elements of every drawn footprint and of the sheet.
  picture: function () {
    var ser = new XMLSerializer(), out = [];
    out.push('<svg xmlns="' + SVGNS + '" viewBox="' + win.join(' ') + '">');
    out.push('<rect id="Board" x="' + win[0] + '" y="' + win[1] + '" width="' + win[2] +
      '" height="' + win[3] + '"/>');
    groups.forEach(function (g) {
      out.push('<g id="' + g.id + '" fill="currentColor" stroke="none" stroke-linecap="round" ' +
        'stroke-linejoin="round">');
      Array.prototype.forEach.call(g.children, function (part) {
        Array.prototype.forEach.call(part.children, function (e) { out.push(ser.serializeToString(e)); });
      });
      out.push('</g>');
    });
    out.push('</svg>');
    return out.join('\n');
  }
};

showCount();
if (printing) {
  startPrint(Number(location.hash.slice(7)));
} else {
  fit();
}
})();
)JS";
