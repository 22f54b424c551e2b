// Baseline for the work-table benchmark: SheetJS (npm xlsx) writing the
// same table to the same sheet formats. Prints one line per format:
//   <bookType> <milliseconds>
// Usage: node sheetjs_write.js ROWS WK1_ROWS OUT_DIR
// The rows are those of worktable_bench.cc's row(): the repair run's layout.
const XLSX = require('xlsx');
const path = require('path');

const rows = parseInt(process.argv[2], 10);
const wk1Rows = parseInt(process.argv[3], 10);
const outDir = process.argv[4];

function table(n) {
  const aoa = [['fecha', 'tipo', 'numero', 'linea', 'cant', 'producto', 'descrip', 'importe']];
  const base = Date.UTC(2025, 6, 1);
  for (let i = 0; i < n; i++) {
    aoa.push([
      new Date(base + (i % 365) * 86400000),
      'FC' + String(i % 100000).padStart(5, '0'),
      i % 10000000,
      i % 1000000,
      i % 1000,
      i * 7,
      'PRODUCTO ' + i,
      Math.round(((i % 100000) / 7) * 1000) / 1000,
    ]);
  }
  return aoa;
}

function time(bookType, n, file) {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(table(n)), 'Hoja1');
  const start = process.hrtime.bigint();
  XLSX.writeFile(wb, path.join(outDir, file), {bookType});
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(bookType + ' ' + ms.toFixed(1));
}

time('biff2', rows, 'sheetjs.b2.xls');
time('biff5', rows, 'sheetjs.b5.xls');
time('wk1', wk1Rows, 'sheetjs.wk1');
