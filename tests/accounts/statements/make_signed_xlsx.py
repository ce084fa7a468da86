#!/usr/bin/python3
"""A statement as a workbook, written by openpyxl: a title block, real date cells, one signed
amount column (credits positive, debits negative). Usage: make_signed_xlsx.py OUT.xlsx"""
import datetime
import sys

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Account Statement"
ws.append(["KOTAK-STYLE BANK"])
ws.append(["Account", "1234567890"])
ws.append([])
ws.append(["Sl No", "Posting Date", "Transaction Remarks", "Transaction ID", "Amount (INR)", "Balance"])
rows = [
    (1, datetime.datetime(2026, 12, 11, 9, 30), "UPI/634588880001/Sita Rao/sitarao@ybl/rent", "S1", 7440.0, 1000),
    (2, datetime.datetime(2026, 12, 11, 12, 0), "POS PURCHASE", "S2", -1200.5, 1000),
    (3, datetime.datetime(2026, 12, 12), "UPI/634588880003/unknown payer/x@ybl", "S3", 333, 1000),
]
for r in rows:
    ws.append(list(r))
for row in ws.iter_rows(min_row=5, min_col=2, max_col=2):
    for c in row:
        c.number_format = "dd-mm-yyyy hh:mm"
wb.save(sys.argv[1])
