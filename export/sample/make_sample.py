#!/usr/bin/env python3
"""Writes the shipped sample export configuration and curve-selection workbook into data/:
zandrix-export.xml and zandrix-sample.xlsx. Run from the repository root; deterministic output."""
import zipfile
from xml.sax.saxutils import quoteattr, escape

POSITIONS = ["name", "device", "tripunit", "In", "Ir", "Tr", "Isd", "Tsd", "Ii", "I2T"]
# What the export writes in each row: the rated current in amperes, Ir and Ii as multiples of In,
# Isd as a multiple of Ir (the device database's values), the times in seconds and milliseconds.
LABELS = ["Designation", "Breaker", "Trip unit", "In [A]", "Ir [× In]", "tr [s]", "Isd [× Ir]", "tsd [ms]", "Ii [× In]", "I2t"]
UNITS = ["QJ", "QJX", "QK", "QP", "QPX", "QW"]
SIZES = ["2", "3", "4"]
COLUMNS = {"1": "C", "2": "D", "3": "E"}
FIRST_ROW = 5

def config():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Export configuration: workbook, worksheet and cells per standard, frame size, column slot',
           '     and trip-unit kind. A relative folder counts from this file\'s folder. -->',
           '<zandrix>', '  <export>']
    for norm in ["IEC", "UL/CSA"]:
        out.append(f'    <norm value={quoteattr(norm)} path="." filename="zandrix-sample.xlsx">')
        out.append('      <family name="Kyr">')
        for bg in SIZES:
            out.append(f'        <bg value="{bg}" name="Frame {bg}">')
            for nr, col in COLUMNS.items():
                out.append(f'          <col nr="{nr}">')
                for unit in UNITS:
                    pos = "".join(f'<pos name="{p}" col="{col}" row="{FIRST_ROW + k}"/>' for k, p in enumerate(POSITIONS))
                    out.append(f'            <unit name="{unit}">{pos}</unit>')
                out.append('          </col>')
            out.append('        </bg>')
        out.append('      </family>')
        out.append('    </norm>')
    out += ['  </export>', '</zandrix>', '']
    return "\n".join(out)

NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PR = 'http://schemas.openxmlformats.org/package/2006/relationships'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

def text_cell(ref, text, style=0):
    s = f' s="{style}"' if style else ''
    return f'<c r="{ref}" t="inlineStr"{s}><is><t>{escape(text)}</t></is></c>'

def sheet(bg):
    rows = [f'<row r="2">{text_cell("A2", f"Curve selection, frame size {bg}", 1)}</row>',
            f'<row r="4">{text_cell("A4", "Setting", 1)}' + "".join(text_cell(f"{c}4", f"Column {n}", 1) for n, c in COLUMNS.items()) + '</row>']
    for k, label in enumerate(LABELS):
        r = FIRST_ROW + k
        rows.append(f'<row r="{r}">{text_cell(f"A{r}", label)}</row>')
    return (DECL + f'<worksheet xmlns="{NS}" xmlns:r="{R}"><cols><col min="1" max="1" width="18" customWidth="1"/>'
            '<col min="3" max="5" width="14" customWidth="1"/></cols><sheetData>' + "".join(rows) + '</sheetData></worksheet>')

def workbook():
    sheets = {f'xl/worksheets/sheet{i + 1}.xml': sheet(bg) for i, bg in enumerate(SIZES)}
    overrides = "".join(f'<Override PartName="/{p}" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' for p in sheets)
    parts = {
        '[Content_Types].xml': DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        + overrides + '</Types>',
        '_rels/.rels': DECL + f'<Relationships xmlns="{PR}"><Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        'xl/workbook.xml': DECL + f'<workbook xmlns="{NS}" xmlns:r="{R}"><sheets>'
        + "".join(f'<sheet name="Frame {bg}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i, bg in enumerate(SIZES)) + '</sheets></workbook>',
        'xl/_rels/workbook.xml.rels': DECL + f'<Relationships xmlns="{PR}">'
        + "".join(f'<Relationship Id="rId{i + 1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet{i + 1}.xml"/>' for i in range(len(SIZES)))
        + f'<Relationship Id="rId{len(SIZES) + 1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
        'xl/styles.xml': DECL + f'<styleSheet xmlns="{NS}">'
        '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
        '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
        '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>'
        '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>',
    }
    parts.update(sheets)
    with zipfile.ZipFile('data/zandrix-sample.xlsx', 'w') as z:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode('utf-8'))

open('data/zandrix-export.xml', 'w', encoding='utf-8').write(config())
workbook()
