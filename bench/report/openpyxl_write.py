#!/usr/bin/python3
# The report sheet of report_bench through openpyxl in write-only mode: the
# same rows (row(i) as in report_bench.cc), cells and styles. Prints
# "seconds S", the time of building and saving the workbook.
import math
import sys
import time
from datetime import date, timedelta

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName

ZONAS = ["Norte", "Sur", "Este", "Oeste", "Centro"]


def row(i):
    cantidad = float(i * 31 % 50 + 1)
    precio = (i * 17 % 10000) / 100.0
    return (date(2025, 1, 1) + timedelta(days=i % 365), ZONAS[i % 5],
            "Vendedor %03d" % (i * 7 % 100), "Producto %04d de la linea %d" % (i * 13 % 1000, i % 10),
            cantidad, precio, math.floor(cantidad * precio * 100 + 0.5) / 100, float(1 + i % 12))


def main():
    path, rows = sys.argv[1], int(sys.argv[2])
    start = time.perf_counter()
    book = Workbook(write_only=True)
    sheet = book.create_sheet("Reporte")
    sheet.freeze_panes = "A2"
    font = Font(name="Arial", size=10)
    white = Font(name="Arial", size=10, bold=True, color="FFFFFFFF")
    black = PatternFill("solid", fgColor="FF000000")
    left, right = Alignment(horizontal="left"), Alignment(horizontal="right")
    medium, thin = Side(style="medium"), Side(style="thin")
    formats = ["dd/mm/yyyy", None, None, None, "0", "#,##0.00", "#,##0.00", "#,##0"]

    def cell(value, c, last):
        x = WriteOnlyCell(sheet, value)
        x.font = font
        x.alignment = right if c >= 4 else left
        if formats[c]:
            x.number_format = formats[c]
        if last:
            x.border = Border(bottom=medium)
        return x

    heading = []
    for name in ["FECHA", "ZONA", "VENDEDOR", "PRODUCTO", "CANTIDAD", "PRECIO", "IMPORTE", "MES"]:
        x = WriteOnlyCell(sheet, name)
        x.font, x.fill, x.border = white, black, Border(top=medium, bottom=thin)
        heading.append(x)
    sheet.append(heading)
    for i in range(rows):
        values = row(i)
        sheet.append([cell(v, c, i + 1 == rows) for c, v in enumerate(values)])
    last = rows + 1
    totals = []
    for c in range(8):
        value = {4: "=SUBTOTAL(1,E2:E%d)" % last, 6: "=SUBTOTAL(9,G2:G%d)" % last}.get(c)
        x = WriteOnlyCell(sheet, value)
        x.font, x.fill = white, black
        if value:
            x.number_format, x.alignment = "#,##0.00", right
        totals.append(x)
    sheet.append(totals)
    sheet.auto_filter.ref = "A1:H%d" % last
    book.defined_names.append(DefinedName("rango_tabla", attr_text="Reporte!$A$1:$H$%d" % last))
    book.save(path)
    print("seconds %.6f" % (time.perf_counter() - start))


main()
