// The explorer page: a source file beside the syntax tree of its document,
// linked both ways through the document's position attributes.  Plain
// JavaScript; it reads only the data embedded in the page.
'use strict';
(() => {
  const P = 'urn:quilvane:positions';
  performance.mark('qv-start');
  const data = JSON.parse(document.getElementById('qv-data').textContent);
  const $ = (id) => document.getElementById(id);
  const sourcePane = $('source');
  const treePane = $('tree');
  const queryBox = $('query');
  const countOut = $('count');

  // ---- The source as lines; the page's text is the lines joined by "\n".
  // A byte-order mark takes no column.
  let source = data.source.charCodeAt(0) === 0xfeff ? data.source.slice(1) : data.source;
  const lines = source.split(/\r\n|\r|\n/);
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  const text = lines.join('\n') + '\n';
  const lineStart = new Int32Array(lines.length + 1);
  for (let i = 0, at = 0; i <= lines.length; i++) {
    lineStart[i] = at;
    if (i < lines.length) at += lines[i].length + 1;
  }
  const total = text.length;
  source = null;
  const astral = /[\uD800-\uDFFF]/;

  // A line and a column (Unicode scalar values from 1) as an index into text.
  function indexAt(line, col) {
    if (line < 1) return 0;
    if (line > lines.length) return total;
    const s = lines[line - 1];
    let u = col - 1;
    if (astral.test(s)) {
      u = 0;
      for (let c = 1; c < col && u < s.length; c++) u += s.codePointAt(u) > 0xffff ? 2 : 1;
    }
    return lineStart[line - 1] + Math.max(0, Math.min(u, s.length + 1));
  }
  function parsePos(v) {
    const k = v.indexOf(':');
    return indexAt(+v.slice(0, k), +v.slice(k + 1));
  }
  function lineOfIndex(i) {
    let lo = 0, hi = lines.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (lineStart[mid] <= i) lo = mid; else hi = mid - 1;
    }
    return lo + 1;
  }

  // ---- The document.
  performance.mark('qv-data');
  const xml = new DOMParser().parseFromString(data.document, 'application/xml');
  const parseError = xml.getElementsByTagName('parsererror')[0];
  const root = xml.documentElement;
  const spans = new Map();
  // The element's span as [from, to) in text, or null when it has none.
  function spanOf(el) {
    let s = spans.get(el);
    if (s !== undefined) return s;
    const a = el.getAttributeNS(P, 'start'), b = el.getAttributeNS(P, 'end');
    s = a && b ? [parsePos(a), parsePos(b)] : null;
    if (s && s[1] < s[0]) s = null;
    spans.set(el, s);
    return s;
  }

  // ---- What kind of text each character is, from the positioned elements.
  const KIND_CLASS = ['', 'k', 'i', 't', 'c', 'd', 'x'];
  const KEYWORD = 1, IDENT = 2, LITERAL = 3, COMMENT = 4, DIRECTIVE = 5, INACTIVE = 6;
  const kind = new Uint8Array(total);
  const inError = new Uint8Array(total);  // inside an InternalError element
  const COMMENTS = new Set(['CommentLine', 'OpeningComment', 'ClosingComment', 'Comment']);
  const NAMES = new Set(['Name', 'Child', 'Label']);
  const LITERALS = /Literal$|^LiteralNothing$/;
  const RESERVED = new Set((
    'addhandler addressof alias and andalso ansi as assembly auto binary boolean byref byte byval call case catch ' +
    'cbool cbyte cchar cdate cdbl cdec char cint class clng cobj compare const continue csbyte cshort csng cstr ' +
    'ctype cuint culng cushort custom date decimal declare default delegate dim directcast do double each else ' +
    'elseif end endif enum erase error event exit explicit false finally for friend function get gettype global ' +
    'gosub goto handles if implements imports in inherits integer interface is isfalse isnot istrue let lib like ' +
    'long loop me mod module mustinherit mustoverride mybase myclass namespace narrowing new next not nothing ' +
    'notinheritable notoverridable object of off on operator option optional or orelse overloads overridable ' +
    'overrides paramarray partial preserve private property protected public raiseevent readonly redim rem ' +
    'removehandler resume return sbyte select set shadows shared short single static step stop strict string ' +
    'structure sub synclock text then throw to true try trycast typeof uinteger ulong unicode until ushort using ' +
    'variant wend when while widening with withevents writeonly xor').split(' '));
  function paint(s, k) { if (s && s[1] > s[0]) kind.fill(k, s[0], s[1]); }
  // The words of a leaf that is not a name: keywords, or identifiers
  // (MyBase.New, an empty "()" that holds no word at all).
  const WORD = /\[[^\]\n]*\]|[A-Za-z_][A-Za-z0-9_]*[%&@!#$]?/g;
  function paintWords(s) {
    const t = text.slice(s[0], s[1]);
    WORD.lastIndex = 0;
    for (let m; (m = WORD.exec(t));) {
      const w = m[0];
      const k = w[0] !== '[' && RESERVED.has(w.replace(/[%&@!#$]$/, '').toLowerCase()) ? KEYWORD : IDENT;
      kind.fill(k, s[0] + m.index, s[0] + m.index + w.length);
    }
  }
  function classify() {
    // [element, inside a directive]
    const stack = [[root, false]];
    while (stack.length) {
      const [el, directive] = stack.pop();
      const name = el.localName;
      const s = spanOf(el);
      let descend = true;
      if (s) {
        if (COMMENTS.has(name)) { paint(s, COMMENT); descend = false; }
        else if (directive) { /* only comments stand out in a directive */ }
        else if (name === 'InactiveLine') { paint(s, INACTIVE); descend = false; }
        else if (name === 'InternalError') { /* its text is the parser's note, not a token */ }
        else if (name === 'Directive') { paint(s, DIRECTIVE); }
        else if (LITERALS.test(name)) { paint(s, LITERAL); descend = false; }
        else if (el.firstElementChild === null) {
          if (NAMES.has(name)) paint(s, IDENT); else paintWords(s);
          descend = false;
        }
        if (name === 'InternalError' && s[1] > s[0]) inError.fill(1, s[0], s[1]);
      }
      if (!descend) continue;
      const inDirective = directive || (name === 'Directive' && s !== null);
      for (let c = el.lastElementChild; c; c = c.previousElementSibling) stack.push([c, inDirective]);
    }
    // Words that no element holds as its text are the constructs' keywords;
    // in input the parser skipped, strings, comments and words are told apart
    // by their look alone.
    const loose = /"(?:[^"\n]|"")*"?|'[^\n]*|[A-Za-z_][A-Za-z0-9_]*/g;
    for (let m; (m = loose.exec(text));) {
      const a = m.index, b = a + m[0].length, c = m[0][0];
      if (kind[a] !== 0 || kind[b - 1] !== 0) continue;
      if (!inError[a]) { if (c !== '"' && c !== "'") kind.fill(KEYWORD, a, b); continue; }
      const k = c === '"' ? LITERAL : c === "'" ? COMMENT : RESERVED.has(m[0].toLowerCase()) ? KEYWORD : IDENT;
      kind.fill(k, a, b);
    }
  }

  // ---- Syntax errors: the token the parser stopped at, on its line.
  const errors = (data.errors || []).map((e, n) => {
    const line = Math.max(1, Math.min(e.line || 1, lines.length));
    const from = indexAt(line, e.column || 1);
    const lineEnd = lineStart[line - 1] + lines[line - 1].length;
    const token = (e.token || '').replace(/[\r\n]+$/, '');
    const width = Math.min([...token].length, Math.max(0, lineEnd - from));
    let to = from;
    for (let c = 0; c < width && to < lineEnd; c++) to += text.codePointAt(to) > 0xffff ? 2 : 1;
    return { n, line, column: e.column || 1, from, to, message: e.message || 'syntax error', token: shownToken(e.token || '') };
  });
  function shownToken(t) {
    if (t === '' ) return '';
    if (/^[\r\n]+$/.test(t)) return 'end of line';
    return t;
  }
  const errAt = new Int32Array(total);  // error number + 1 for each character it underlines
  const eolErrors = new Map();  // line -> errors with nothing to underline (at a line end)
  for (const e of errors) {
    if (e.to > e.from) errAt.fill(e.n + 1, e.from, e.to);
    else { const l = lineOfIndex(e.from); if (!eolErrors.has(l)) eolErrors.set(l, []); eolErrors.get(l).push(e); }
  }
  const errLines = new Set(errors.map((e) => e.line));
  function errTitle(e) {
    return 'line ' + e.line + ', column ' + e.column + ': ' + e.message.trim() + (e.token ? " (near '" + e.token + "')" : '');
  }

  // ---- The source pane, built as one string; the text nodes are then mapped.
  const esc = (s) => s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  let textNodes = [], textStart = null;
  const CHUNK = 128;
  function renderSource() {
    const out = [];
    for (let l = 0; l < lines.length; l++) {
      // Lines come in chunks that the browser lays out only when they show.
      if (l % CHUNK === 0) {
        if (l > 0) out.push('</div>');
        out.push('<div class="chunk" style="contain-intrinsic-size:auto ', Math.min(CHUNK, lines.length - l) * 1.5, 'em">');
      }
      let i = lineStart[l];
      const end = i + lines[l].length;
      const inactive = end > i && kind[i] === INACTIVE;
      out.push('<div class="l', errLines.has(l + 1) ? ' hasErr' : '', inactive ? ' inl' : '', '" id="L', l + 1,
        '" data-n="', l + 1, '">');
      while (i < end) {
        const k = kind[i], e = errAt[i], ie = inError[i];
        let j = i + 1;
        while (j < end && kind[j] === k && errAt[j] === e && inError[j] === ie) j++;
        const body = esc(text.slice(i, j));
        const cls = KIND_CLASS[k] + (e ? ' err' : '') + (ie ? ' ie' : '');
        if (!cls) out.push(body);
        else out.push('<span class="', cls.trim(), '"', e ? ' title="' + esc(errTitle(errors[e - 1])) + '"' : '', '>', body, '</span>');
        i = j;
      }
      for (const e of eolErrors.get(l + 1) || []) out.push('<span class="err eol" title="', esc(errTitle(e)), '"></span>');
      out.push('\n</div>');
    }
    if (lines.length) out.push('</div>');
    sourcePane.innerHTML = out.join('');
    const walker = document.createTreeWalker(sourcePane, NodeFilter.SHOW_TEXT);
    textStart = new Int32Array(total + 1);
    let at = 0, k = 0;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      n.qvAt = at;
      textNodes.push(n);
      textStart[k++] = at;
      at += n.data.length;
    }
    textStart = textStart.subarray(0, k);
  }
  function locate(i) {
    let lo = 0, hi = textNodes.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (textStart[mid] <= i) lo = mid; else hi = mid - 1;
    }
    const node = textNodes[lo];
    return [node, Math.max(0, Math.min(i - textStart[lo], node.data.length))];
  }
  function rangeOf(s) {
    const r = document.createRange();
    const a = locate(s[0]), b = locate(Math.max(s[0], s[1]));
    r.setStart(a[0], a[1]);
    r.setEnd(b[0], b[1]);
    return r;
  }
  const highlights = window.CSS && CSS.highlights && typeof Highlight === 'function';
  function setHighlight(name, spansList) {
    if (!highlights) return;
    const ranges = spansList.filter((s) => s && s[1] > s[0]).map(rangeOf);
    if (ranges.length) CSS.highlights.set(name, new Highlight(...ranges));
    else CSS.highlights.delete(name);
  }
  // Scrolls the source pane so that s shows, when it does not already.
  function showInSource(s) {
    if (!s) return;
    const r = rangeOf([s[0], Math.min(s[1], s[0] + 1)]);
    const box = r.getBoundingClientRect(), pane = sourcePane.getBoundingClientRect();
    if (box.top < pane.top || box.bottom > pane.bottom) sourcePane.scrollTop += box.top - pane.top - pane.height / 3;
    if (box.left < pane.left + 50 || box.right > pane.right) sourcePane.scrollLeft += box.left - pane.left - 80;
  }

  // The innermost positioned element whose span holds index i.
  function innermost(i) {
    let best = null;
    const pending = [root];
    while (pending.length) {
      const el = pending.pop();
      const s = spanOf(el);
      if (s && !(s[0] <= i && i < s[1])) continue;
      if (s) { best = el; pending.length = 0; }
      for (let c = el.lastElementChild; c; c = c.previousElementSibling) pending.push(c);
    }
    return best;
  }

  // ---- The tree pane: rows are made when their parent is first expanded.
  const rowOf = new WeakMap();
  let selected = null, rowIds = 0;
  const matchSet = new Set();
  const holding = new Map();  // element -> how many matches lie below it
  const REVEALED = 200;  // matches whose rows a query opens the tree to
  function shortText(el, max) {
    let out = '';
    const w = xml.createTreeWalker(el, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
    for (let n = w.nextNode(); n; n = w.nextNode()) {
      out += n.data;
      if (out.length > max + 40) break;
    }
    out = out.replace(/\s+/g, ' ').trim();
    return out.length > max ? null : out;
  }
  // The element's own source text when it is short and on one line, else
  // the text of a leaf.
  function inlineText(el, hasKids) {
    const s = spanOf(el);
    if (s && s[1] - s[0] <= 48) {
      const t = text.slice(s[0], s[1]);
      if (t.indexOf('\n') < 0) return t.trim();
    }
    return hasKids ? null : shortText(el, 60);
  }
  function makeRow(el) {
    const node = document.createElement('div');
    node.className = 'n';
    node.setAttribute('role', 'treeitem');
    node.qvEl = el;
    const hasKids = el.firstElementChild !== null;
    if (hasKids) node.setAttribute('aria-expanded', 'false');
    if (el.localName === 'InternalError') node.classList.add('ie');
    if (matchSet.has(el)) node.classList.add('m');
    const r = document.createElement('div');
    r.className = 'r';
    const tw = document.createElement('span');
    tw.className = 'tw';
    const tag = document.createElement('span');
    tag.className = 'tag';
    tag.textContent = el.localName;
    r.append(tw, tag);
    for (const a of el.attributes) {
      if (a.namespaceURI === P || a.name.startsWith('xmlns')) continue;
      const at = document.createElement('span');
      at.className = 'at';
      at.textContent = ' ' + a.name + '=' + a.value;
      r.append(at);
    }
    const t = inlineText(el, hasKids);
    if (t) {
      const tx = document.createElement('span');
      tx.className = 'tx';
      tx.textContent = t;
      r.append(tx);
    }
    const start = el.getAttributeNS(P, 'start');
    if (start) {
      const ps = document.createElement('span');
      ps.className = 'ps';
      ps.textContent = start + '\u2013' + el.getAttributeNS(P, 'end');
      r.append(ps);
    }
    if (holding.has(el)) r.dataset.hold = holding.get(el);
    node.append(r);
    rowOf.set(el, node);
    return node;
  }
  function isOpen(el) { const n = rowOf.get(el); return !!n && n.getAttribute('aria-expanded') === 'true'; }
  function expand(el, open = true) {
    const node = rowOf.get(el);
    if (!node || el.firstElementChild === null) return;
    if (open && !node.qvKids) {
      const kids = document.createElement('div');
      kids.setAttribute('role', 'group');
      for (let c = el.firstElementChild; c; c = c.nextElementSibling) kids.append(makeRow(c));
      node.append(kids);
      node.qvKids = kids;
    }
    if (node.qvKids) node.qvKids.hidden = !open;
    node.setAttribute('aria-expanded', String(open));
  }
  // Expands every ancestor of el, so that its row exists and shows.
  function reveal(el) {
    const chain = [];
    for (let a = el.parentNode; a && a.nodeType === 1; a = a.parentNode) chain.push(a);
    for (let k = chain.length - 1; k >= 0; k--) if (!isOpen(chain[k])) expand(chain[k]);
    return rowOf.get(el);
  }
  function select(el, { scrollSource = true } = {}) {
    if (!el) return;
    const node = reveal(el);
    if (selected) { const old = rowOf.get(selected); if (old) { old.classList.remove('sel'); old.removeAttribute('aria-selected'); } }
    selected = el;
    node.classList.add('sel');
    node.setAttribute('aria-selected', 'true');
    if (!node.id) node.id = 'qv-n' + ++rowIds;
    treePane.setAttribute('aria-activedescendant', node.id);
    const r = node.firstChild;
    const box = r.getBoundingClientRect(), pane = treePane.getBoundingClientRect();
    if (box.top < pane.top || box.bottom > pane.bottom) treePane.scrollTop += box.top - pane.top - pane.height / 3;
    if (box.left < pane.left || box.left > pane.right - 60) treePane.scrollLeft += box.left - pane.left - 20;
    const s = spanOf(el);
    setHighlight('qv-sel', [s]);
    if (scrollSource) showInSource(s);
  }
  function nextVisible(el) {
    if (el.firstElementChild && isOpen(el)) return el.firstElementChild;
    for (let a = el; a && a !== xml; a = a.parentNode) if (a.nextElementSibling) return a.nextElementSibling;
    return null;
  }
  function prevVisible(el) {
    const p = el.previousElementSibling;
    if (!p) return el.parentNode && el.parentNode.nodeType === 1 ? el.parentNode : null;
    let d = p;
    while (d.lastElementChild && isOpen(d)) d = d.lastElementChild;
    return d;
  }

  treePane.addEventListener('click', (ev) => {
    const node = ev.target.closest('.n');
    if (!node) return;
    const el = node.qvEl;
    if (ev.target.classList.contains('tw') || ev.target.closest('.r') && selected === el) expand(el, !isOpen(el));
    select(el);
    treePane.focus({ preventScroll: true });
  });
  treePane.addEventListener('mouseover', (ev) => {
    const r = ev.target.closest('.r');
    if (!r) return;
    const s = spanOf(r.parentNode.qvEl);
    setHighlight('qv-hover', [s]);
    showInSource(s);
  });
  treePane.addEventListener('mouseleave', () => setHighlight('qv-hover', []));
  treePane.addEventListener('keydown', (ev) => {
    if (!selected) { if (ev.key.startsWith('Arrow')) { select(root); ev.preventDefault(); } return; }
    const el = selected;
    let to = null;
    switch (ev.key) {
      case 'ArrowDown': to = nextVisible(el); break;
      case 'ArrowUp': to = prevVisible(el); break;
      case 'ArrowRight':
        if (el.firstElementChild && !isOpen(el)) expand(el); else to = el.firstElementChild;
        break;
      case 'ArrowLeft':
        if (isOpen(el)) expand(el, false); else if (el.parentNode.nodeType === 1) to = el.parentNode;
        break;
      case 'Enter': case ' ': expand(el, !isOpen(el)); break;
      case 'Home': to = root; break;
      default: return;
    }
    ev.preventDefault();
    if (to) select(to);
  });

  // A click in the source selects the innermost element there.
  function indexFromPoint(x, y) {
    let node, offset;
    if (document.caretPositionFromPoint) {
      const p = document.caretPositionFromPoint(x, y);
      if (!p) return -1;
      node = p.offsetNode; offset = p.offset;
    } else if (document.caretRangeFromPoint) {
      const r = document.caretRangeFromPoint(x, y);
      if (!r) return -1;
      node = r.startContainer; offset = r.startOffset;
    } else return -1;
    if (!node || node.qvAt === undefined) return -1;
    let i = node.qvAt + offset;
    // The caret stands between characters: take the one under the pointer.
    if (i > 0) {
      const r = rangeOf([i - 1, i]);
      const box = r.getBoundingClientRect();
      if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) i -= 1;
    }
    return i;
  }
  sourcePane.addEventListener('click', (ev) => {
    if (String(window.getSelection()).length > 0) return;  // the reader is selecting text
    const i = indexFromPoint(ev.clientX, ev.clientY);
    if (i < 0) return;
    const el = innermost(i);
    if (el) select(el, { scrollSource: false });
  });

  // ---- Queries, by the browser's own XPath engine.
  let matches = [], current = -1, pendingQuery = 0;
  const resolver = (prefix) => (prefix === 'p' ? P : null);
  function elementOf(n) {
    if (n.nodeType === 2) return n.ownerElement;
    if (n.nodeType === 1) return n;
    if (n.nodeType === 9) return n.documentElement;
    return n.parentNode && n.parentNode.nodeType === 1 ? n.parentNode : null;
  }
  function clearMatches() {
    for (const el of matchSet) { const node = rowOf.get(el); if (node) node.classList.remove('m'); }
    for (const el of holding.keys()) { const node = rowOf.get(el); if (node) delete node.firstChild.dataset.hold; }
    matchSet.clear();
    holding.clear();
    matches = [];
    current = -1;
    setHighlight('qv-match', []);
  }
  function say(message, bad) {
    countOut.textContent = message;
    countOut.dataset.query = queryBox.value.trim();  // what the answer is for
    countOut.classList.toggle('bad', !!bad);
    queryBox.classList.toggle('bad', !!bad);
    queryBox.setAttribute('aria-invalid', bad ? 'true' : 'false');
  }
  function runQuery() {
    const expr = queryBox.value.trim();
    clearMatches();
    if (!expr) { say(''); return; }
    let result;
    try {
      result = xml.evaluate(expr, xml, resolver, XPathResult.ANY_TYPE, null);
      if (result.resultType === XPathResult.UNORDERED_NODE_ITERATOR_TYPE) {
        result = xml.evaluate(expr, xml, resolver, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
      }
    } catch (e) {
      say(e.message || String(e), true);
      return;
    }
    switch (result.resultType) {
      case XPathResult.NUMBER_TYPE: say('= ' + result.numberValue); return;
      case XPathResult.STRING_TYPE: say('= "' + result.stringValue + '"'); return;
      case XPathResult.BOOLEAN_TYPE: say('= ' + result.booleanValue); return;
    }
    for (let k = 0; k < result.snapshotLength; k++) {
      const el = elementOf(result.snapshotItem(k));
      matches.push(el);
      if (el) matchSet.add(el);
    }
    // Every ancestor tells how many matches it holds; the first ones show.
    for (const el of matchSet) {
      for (let a = el.parentNode; a && a.nodeType === 1; a = a.parentNode) holding.set(a, (holding.get(a) || 0) + 1);
    }
    let shown = 0;
    for (const el of matchSet) { if (shown++ >= REVEALED) break; reveal(el); }
    for (const el of matchSet) { const node = rowOf.get(el); if (node) node.classList.add('m'); }
    for (const [el, n] of holding) { const node = rowOf.get(el); if (node) node.firstChild.dataset.hold = n; }
    setHighlight('qv-match', [...matchSet].map(spanOf));
    say(matches.length === 1 ? '1 match' : matches.length + ' matches');
  }
  function step(by) {
    if (!matches.length) return;
    current = (current + by + matches.length) % matches.length;
    if (matches[current]) select(matches[current]);
    say((current + 1) + ' of ' + matches.length);
  }
  queryBox.addEventListener('input', () => {
    clearTimeout(pendingQuery);
    pendingQuery = setTimeout(runQuery, 180);
  });
  queryBox.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter') return;
    ev.preventDefault();
    if (pendingQuery) { clearTimeout(pendingQuery); pendingQuery = 0; runQuery(); }
    step(ev.shiftKey ? -1 : 1);
  });
  $('next').addEventListener('click', () => step(1));
  $('prev').addEventListener('click', () => step(-1));
  document.addEventListener('keydown', (ev) => {
    if (ev.key !== '/' || ev.ctrlKey || ev.metaKey || ev.altKey) return;
    const t = ev.target;
    if (t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement) return;
    ev.preventDefault();
    queryBox.focus();
    queryBox.select();
  });

  // The bar between the panes moves.
  const split = $('split');
  split.addEventListener('pointerdown', (ev) => {
    split.setPointerCapture(ev.pointerId);
    const move = (e) => {
      const box = split.parentNode.getBoundingClientRect();
      const share = Math.max(0.15, Math.min(0.85, (e.clientX - box.left) / box.width));
      sourcePane.style.flex = '0 0 ' + (share * 100) + '%';
    };
    const up = () => { split.removeEventListener('pointermove', move); split.removeEventListener('pointerup', up); };
    split.addEventListener('pointermove', move);
    split.addEventListener('pointerup', up);
  });

  // ---- The bar and the list of errors.
  function facts() {
    const count = data.lines || lines.length;  // as the tool counts them
    const bits = [count + (count === 1 ? ' line' : ' lines')];
    bits.push(errors.length + (errors.length === 1 ? ' syntax error' : ' syntax errors'));
    const ie = data.internal_errors || 0;
    bits.push(ie + ' InternalError');
    bits.push(data.language === 'extended' ? 'extended language' : 'default language');
    if (data.conditional) bits.push('conditional');
    $('facts').textContent = bits.join(' \u00b7 ');
    if (data.index) {
      const a = $('index-link');
      a.setAttribute('href', data.index);
      a.hidden = false;
    }
  }
  function errorList() {
    if (!errors.length) return;
    const nav = $('errors');
    const h = document.createElement('h2');
    h.textContent = errors.length === 1 ? '1 syntax error' : errors.length + ' syntax errors';
    const ol = document.createElement('ol');
    for (const e of errors) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '#L' + e.line;
      a.textContent = errTitle(e);
      a.addEventListener('click', (ev) => {
        ev.preventDefault();
        const s = [e.from, Math.max(e.to, e.from + 1)];
        select(innermost(e.from) || root, { scrollSource: false });
        setHighlight('qv-sel', [s]);
        showInSource(s);
      });
      li.append(a);
      ol.append(li);
    }
    nav.append(h, ol);
    nav.hidden = false;
  }

  // ---- Start.
  facts();
  if (parseError || !root) {
    sourcePane.textContent = text;
    say('the document does not load: ' + (parseError ? parseError.textContent : 'empty'), true);
    return;
  }
  performance.mark('qv-parsed');
  classify();
  performance.mark('qv-classified');
  renderSource();
  performance.mark('qv-source');
  errorList();
  treePane.append(makeRow(root));
  // The tree opens level by level while it fits in about a screenful.
  let rows = 1;
  for (const queue = [root]; queue.length;) {
    const el = queue.shift();
    const kids = el.childElementCount;
    if (kids === 0 || rows + kids > 40) continue;
    expand(el);
    rows += kids;
    for (let c = el.firstElementChild; c; c = c.nextElementSibling) queue.push(c);
  }
  document.body.dataset.ready = 'true';
  // For measurements: the first frame painted after the page is drawn.
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark('qv-painted')));
})();
