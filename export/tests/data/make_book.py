#!/usr/bin/env python3
"""Writes book.xlsx: the small workbook the export tests write into (two sheets, shared strings,
styles, a formula and document properties, so the tests can check that only the target cells
change). Run it from this folder; the output is deterministic."""
import zipfile

NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PR = 'http://schemas.openxmlformats.org/package/2006/relationships'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

parts = {
    '[Content_Types].xml': DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
    '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
    '</Types>',
    '_rels/.rels': DECL + f'<Relationships xmlns="{PR}">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
    '</Relationships>',
    'docProps/core.xml': DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Curve selection</dc:title></cp:coreProperties>',
    'xl/workbook.xml': DECL + f'<workbook xmlns="{NS}" xmlns:r="{R}"><sheets>'
    '<sheet name="Notes" sheetId="2" r:id="rId2"/>'
    '<sheet name="Frame 3" sheetId="1" r:id="rId1"/>'
    '</sheets></workbook>',
    'xl/_rels/workbook.xml.rels': DECL + f'<Relationships xmlns="{PR}">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>'
    '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    '<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
    '</Relationships>',
    'xl/styles.xml': DECL + f'<styleSheet xmlns="{NS}">'
    '<numFmts count="1"><numFmt numFmtId="164" formatCode="0.0"/></numFmts>'
    '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>'
    '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
    '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>'
    '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
    '</styleSheet>',
    'xl/sharedStrings.xml': DECL + f'<sst xmlns="{NS}" count="3" uniqueCount="3">'
    '<si><t>Curve selection</t></si><si><t>Slot 1</t></si><si><t>old name</t></si></sst>',
    # Rows 1, 5 and 8 exist; C5 holds a shared string, C8 a styled number with a formula, D8 a
    # number beside it; row 12 has no position written (it follows row 8 as row 9).
    'xl/worksheets/sheet1.xml': DECL + f'<worksheet xmlns="{NS}" xmlns:r="{R}"><dimension ref="A1:D9"/><sheetData>'
    '<row r="1"><c r="A1" t="s" s="1"><v>0</v></c></row>'
    '<row r="5"><c r="A5"><v>5</v></c><c r="C5" t="s"><v>2</v></c></row>'
    '<row r="8"><c r="C8" s="2"><f>D8*2</f><v>20</v></c><c r="D8"><v>10</v></c></row>'
    '<row><c r="A9"><v>9</v></c></row>'
    '</sheetData></worksheet>',
    'xl/worksheets/sheet2.xml': DECL + f'<worksheet xmlns="{NS}"><sheetData>'
    '<row r="1"><c r="A1" t="s"><v>1</v></c></row></sheetData></worksheet>',
}


def write(filename, parts):
    with zipfile.ZipFile(filename, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode('utf-8'))


write('book.xlsx', parts)

# The same workbook with a calculation chain, as a spreadsheet program saves it: chain.xlsx keeps
# entries on both sheets beside the formula in C8 of "Frame 3" (sheet id 1), chain_single.xlsx
# has C8 as its only entry. E8 of "Frame 3" and C8 and B1 of "Notes" hold formulas as well.
def with_chain(entries):
    p = dict(parts)
    p['[Content_Types].xml'] = p['[Content_Types].xml'].replace(
        '<Override PartName="/docProps/core.xml"',
        '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>'
        '<Override PartName="/docProps/core.xml"')
    p['xl/_rels/workbook.xml.rels'] = p['xl/_rels/workbook.xml.rels'].replace(
        '</Relationships>',
        '<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>'
        '</Relationships>')
    p['xl/worksheets/sheet1.xml'] = p['xl/worksheets/sheet1.xml'].replace(
        '<c r="D8"><v>10</v></c></row>', '<c r="D8"><v>10</v></c><c r="E8"><f>C8+1</f><v>21</v></c></row>')
    p['xl/worksheets/sheet2.xml'] = p['xl/worksheets/sheet2.xml'].replace(
        '<row r="1"><c r="A1" t="s"><v>1</v></c></row>',
        '<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1"><f>1+1</f><v>2</v></c></row>'
        '<row r="8"><c r="C8"><f>B1*3</f><v>6</v></c></row>')
    p['xl/calcChain.xml'] = DECL + f'<calcChain xmlns="{NS}">' + entries + '</calcChain>'
    return p


write('chain.xlsx', with_chain('<c r="C8" i="1"/><c r="E8"/><c r="C8" i="2"/><c r="B1" l="1"/>'))
write('chain_single.xlsx', with_chain('<c r="C8" i="1"/>'))

# formulas.xlsx: "Frame 3" with formulas that several cells share. Row 8 holds a shared formula
# whose master is C8 (D8 and E8 follow it), row 11 an array formula over C11:D11, row 20 the
# values they read.
def with_formulas():
    p = dict(parts)
    p['xl/worksheets/sheet1.xml'] = (
        DECL + f'<worksheet xmlns="{NS}" xmlns:r="{R}"><sheetData>'
        '<row r="1"><c r="A1" t="s" s="1"><v>0</v></c></row>'
        '<row r="8"><c r="C8"><f t="shared" ref="C8:E8" si="0">C20*2</f><v>2</v></c>'
        '<c r="D8"><f t="shared" si="0"/><v>4</v></c><c r="E8"><f t="shared" si="0"/><v>6</v></c></row>'
        '<row r="11"><c r="C11"><f t="array" ref="C11:D11">C20:D20*10</f><v>10</v></c><c r="D11"><v>20</v></c></row>'
        '<row r="20"><c r="C20"><v>1</v></c><c r="D20"><v>2</v></c><c r="E20"><v>3</v></c></row>'
        '</sheetData></worksheet>')
    return p


write('formulas.xlsx', with_formulas())


# datafile.xlsx: the data file of the data-file export. Sheet "Data": column A holds the key of
# standard IEC, frame size 3, slot 2 as a spreadsheet program saves it (shared strings, numbers),
# column B is free, column C holds another key with its row 4 as a text. Sheet "Full": row 1
# taken in every column from A to ZZ, so no column can be found or claimed.
def column(n):
    s = ''
    while n:
        n, rem = divmod(n - 1, 26)
        s = chr(65 + rem) + s
    return s


def data_file():
    p = dict(parts)
    p['xl/workbook.xml'] = (DECL + f'<workbook xmlns="{NS}" xmlns:r="{R}"><sheets>'
                            '<sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Full" sheetId="2" r:id="rId2"/>'
                            '</sheets></workbook>')
    p['xl/sharedStrings.xml'] = (DECL + f'<sst xmlns="{NS}" count="4" uniqueCount="4">'
                                 '<si><t>IEC</t></si><si><r><t>Ky</t></r><r><t>r3</t></r><rPh><t>x</t></rPh></si>'
                                 '<si><t>UL/CSA</t></si><si><t>Kyr2</t></si></sst>')
    p['xl/worksheets/sheet1.xml'] = (
        DECL + f'<worksheet xmlns="{NS}" xmlns:r="{R}"><sheetData>'
        '<row r="1"><c r="A1"><v>2</v></c><c r="C1" t="inlineStr"><is><t>2</t></is></c></row>'
        '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="C2" t="s"><v>2</v></c></row>'
        '<row r="3"><c r="A3" t="s"><v>1</v></c><c r="C3" t="s"><v>3</v></c></row>'
        '<row r="4"><c r="A4"><v>2</v></c><c r="C4" t="inlineStr"><is><t>1</t></is></c></row>'
        '<row r="5"><c r="A5" t="inlineStr"><is><t>earlier breaker</t></is></c></row>'
        '</sheetData></worksheet>')
    full = ''.join(f'<c r="{column(n)}1"><v>1</v></c>' for n in range(1, 26 + 26 * 26 + 1))
    p['xl/worksheets/sheet2.xml'] = (DECL + f'<worksheet xmlns="{NS}"><sheetData><row r="1">' + full +
                                     '</row></sheetData></worksheet>')
    return p


write('datafile.xlsx', data_file())
