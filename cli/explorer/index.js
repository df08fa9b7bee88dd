// The index page of a run: one row per file, sorted by any column and
// filtered by name.  Plain JavaScript over the data embedded in the page.
'use strict';
(() => {
  const data = JSON.parse(document.getElementById('qv-data').textContent);
  const rows = data.files || [];
  const body = document.querySelector('#files tbody');
  const filter = document.getElementById('filter');
  const heads = [...document.querySelectorAll('#files th')];
  let key = 'name', descending = false;
  const number = (n) => n.toLocaleString('en-US');

  function totals() {
    const sum = (k) => rows.reduce((t, r) => t + (r[k] || 0), 0);
    const count = (s) => rows.filter((r) => r.status === s).length;
    document.getElementById('totals').textContent = [
      number(rows.length) + (rows.length === 1 ? ' file' : ' files'),
      number(count('ok')) + ' ok', number(count('syntax-errors')) + ' with syntax errors', number(count('failed')) + ' failed',
      number(sum('errors')) + ' syntax errors', number(sum('internal')) + ' InternalError',
      number(sum('lines')) + ' lines', number(sum('bytes')) + ' bytes',
    ].join(' \u00b7 ');
  }
  function cell(tr, value, cls) {
    const td = document.createElement('td');
    if (cls) td.className = cls;
    if (value instanceof Node) td.append(value); else td.textContent = value;
    tr.append(td);
  }
  function render() {
    const needle = filter.value.trim().toLowerCase();
    const shown = rows.filter((r) => !needle || r.name.toLowerCase().includes(needle));
    const order = (a, b) => {
      const x = a[key], y = b[key];
      const c = typeof x === 'number' ? x - y : String(x).localeCompare(String(y));
      return c || a.name.localeCompare(b.name);
    };
    shown.sort((a, b) => (descending ? -order(a, b) : order(a, b)));
    const frag = document.createDocumentFragment();
    for (const r of shown) {
      const tr = document.createElement('tr');
      tr.className = r.status;
      let name = r.name;
      if (r.href) {
        name = document.createElement('a');
        name.setAttribute('href', r.href);
        name.textContent = r.name;
      }
      cell(tr, name, 'name');
      cell(tr, r.status.replace('-', ' ') + (r.reason ? ': ' + r.reason : ''), 'status');
      cell(tr, number(r.errors), 'num errors');
      cell(tr, number(r.internal), 'num internal');
      cell(tr, number(r.lines), 'num lines');
      cell(tr, number(r.bytes), 'num bytes');
      frag.append(tr);
    }
    body.replaceChildren(frag);
    document.getElementById('shown').textContent = shown.length === rows.length ? '' : 'showing ' + shown.length + ' of ' + rows.length;
    for (const th of heads) {
      if (th.dataset.key === key) th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    }
  }
  for (const th of heads) {
    th.querySelector('button').addEventListener('click', () => {
      const k = th.dataset.key;
      // Counts start with the largest first; names and states with A.
      if (k === key) descending = !descending; else { key = k; descending = th.classList.contains('num'); }
      render();
    });
  }
  filter.addEventListener('input', render);
  document.addEventListener('keydown', (ev) => {
    if (ev.key === '/' && ev.target !== filter) { ev.preventDefault(); filter.focus(); }
  });
  totals();
  render();
  document.body.dataset.ready = 'true';
})();
