#!/usr/bin/python3
"""Writes a small workbook by hand, part by part, so that the reader meets every cell form:
shared strings with runs and a phonetic run, inline strings, exponent numbers, dates by a
built-in and a custom format, a formula's text result, a boolean, gaps between cells and a
row left out. Usage: make_xlsx.py OUT.xlsx [KIND]

KIND gives a sheet of a few kilobytes that asks for far more than it holds: "row-jumps"
(values a million rows apart), "far-columns" (a value at column XFD on thousands of rows),
"formatted-tail" (a small table, a value in row 1000, and formatted empty cells out to XFD
and row 1048576)."""
import sys
import zipfile

CT = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/data.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
</Types>"""
RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WORKBOOK = """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Statement" sheetId="7" r:id="rId9"/><sheet name="Other" sheetId="8" r:id="rId10"/></sheets>
</workbook>"""
WB_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId10" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/other.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/data.xml"/>
</Relationships>"""
STRINGS = """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<si><t>Txn Date</t></si>
<si><r><rPr><b/></rPr><t xml:space="preserve">UPI/RAVI </t></r><r><t>&amp; SONS</t></r><rPh sb="0" eb="1"><t>IGNORED</t></rPh></si>
<si><t>Deposit</t></si>
</sst>"""
STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy\\ hh:mm"/><numFmt numFmtId="165" formatCode="&quot;Rs&quot;\\ #,##0.00"/></numFmts>
<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>
</styleSheet>"""
SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>2</v></c></row>
<row r="2"><c r="A2" s="1"><v>46361</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" s="3"><v>1.5E3</v></c></row>
<row r="4"><c r="A4" s="2"><v>46362.75</v></c><c r="B4" t="inlineStr"><is><t>inline text</t></is></c><c r="C4"><v>2500.5</v></c></row>
<row r="5"><c r="B5" t="str"><f>A1&amp;"x"</f><v>Txn Datex</v></c><c r="D5" t="b"><v>1</v></c></row>
</sheetData></worksheet>"""
OTHER = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row><c t="inlineStr"><is><t>second</t></is></c><c><v>2</v></c></row>
</sheetData></worksheet>"""


def hostile(kind):
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns='
            '"http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>\n')
    rows = ['<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>2</v></c></row>']
    if kind == "row-jumps":
        for i in range(1, 41):
            n = i * 1000000
            rows.append('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (n, n, i))
    elif kind == "far-columns":
        for n in range(2, 5002):
            rows.append('<row r="%d"><c r="A%d"><v>%d</v></c><c r="XFD%d"><v>1</v></c></row>' % (n, n, n, n))
    elif kind == "formatted-tail":
        rows.append('<row r="2"><c r="A2"><v>5</v></c><c r="B2" t="inlineStr"><is><t>five</t></is></c>'
                    '<c r="C2" s="3"/><c r="XFD2" s="3"/></row>')
        for n in range(3, 1000):
            rows.append('<row r="%d"><c r="C%d" s="3"/><c r="XFD%d" s="3"><v></v></c></row>' % (n, n, n))
        rows.append('<row r="1000"><c r="B1000"><v>7</v></c><c r="Z1000" t="inlineStr"><is><t></t></is></c></row>')
        rows.append('<row r="1048576"><c r="A1048576" s="3"/><c r="XFD1048576" s="3"/></row>')
    else:
        raise SystemExit("unknown kind " + kind)
    return head + "\n".join(rows) + "\n</sheetData></worksheet>"


if len(sys.argv) > 2:
    SHEET = hostile(sys.argv[2])

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", CT)
    z.writestr("_rels/.rels", RELS)
    z.writestr("xl/workbook.xml", WORKBOOK)
    z.writestr("xl/_rels/workbook.xml.rels", WB_RELS)
    z.writestr("xl/sharedStrings.xml", STRINGS)
    z.writestr("xl/styles.xml", STYLES)
    z.writestr("xl/worksheets/data.xml", SHEET)
    z.writestr("xl/worksheets/other.xml", OTHER)
