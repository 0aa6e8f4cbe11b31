#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints what the engine's tests compare, as JSON:
{"active": title, "sheets": [{"title", "cells": {ref: [type, value]}, "styles": {ref: text},
"merged": [...], "heights": {row: height}, "widths": {col: width}, "printArea", "images",
"selection"}]}
    xlsx_readback.py FILE"""
import json, sys

import openpyxl


def style(c):
    f, b, n = c.fill, c.border, c.font
    return '|'.join(str(x) for x in (
        f.fill_type, f.fgColor.rgb, b.left.style, b.right.style, b.top.style, b.bottom.style,
        n.name, n.b, n.i, n.color.rgb if n.color is not None else None, c.alignment.horizontal,
        c.number_format))


wb = openpyxl.load_workbook(sys.argv[1])
out = {'active': wb.active.title, 'sheets': []}
for ws in wb.worksheets:
    cells, styles = {}, {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                v = c.value
                cells[c.coordinate] = [c.data_type, v if isinstance(v, (int, float, str)) else str(v)]
            if c.has_style:
                styles[c.coordinate] = style(c)
    out['sheets'].append({
        'title': ws.title, 'cells': cells, 'styles': styles,
        'merged': sorted(str(r) for r in ws.merged_cells.ranges),
        'heights': {str(k): d.height for k, d in ws.row_dimensions.items() if d.height},
        'widths': {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
        'printArea': ws.print_area, 'images': len(ws._images),
        'selection': ws.sheet_view.selection[0].activeCell if ws.sheet_view.selection else None,
    })
print(json.dumps(out, ensure_ascii=False))
