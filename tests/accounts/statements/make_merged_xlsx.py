#!/usr/bin/python3
"""A statement workbook as a bank's download page makes it: a title merged across the
columns, an account block, text dates, Debit/Credit columns with "-" in the unused one, a
footer. Usage: make_merged_xlsx.py OUT.xlsx"""
import sys

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Statement"
ws.append(["STATE-STYLE BANK OF INDIA"])
ws.merge_cells("A1:G1")
ws.append(["Account Statement from 1 Dec 2026 to 15 Dec 2026"])
ws.merge_cells("A2:G2")
ws.append(["Account Name", "P K OWNER"])
ws.append(["Account Number", "00000031234567890"])
ws.append([])
ws.append(["Txn Date", "Value Date", "Description", "Ref No./Cheque No.", "Debit", "Credit", "Balance"])
rows = [
    ("6 Dec 2026", "6 Dec 2026", "BY TRANSFER-UPI/CR/634544440001/RAVI KUMAR/ICIC/ravikumar@ok/Paym", "TRANSFER FROM 4897691162095", "-", "9,125.00", "59,125.00"),
    ("7 Dec 2026", "7 Dec 2026", "TO TRANSFER-UPI/DR/634544440002/GROCER/HDFC/x@ok/milk", "TRANSFER TO 4897691162095", "1,200.00", "-", "57,925.00"),
    ("8 Dec 2026", "8 Dec 2026", "BY TRANSFER-NEFT*HDFC0000001*HDFCN52026120812345*MEERA IYER", "-", "-", "9,125.00", "67,050.00"),
]
for r in rows:
    ws.append(list(r))
ws.append([])
ws.append(["**This is a computer generated statement**"])
ws.merge_cells(start_row=ws.max_row, start_column=1, end_row=ws.max_row, end_column=7)
wb.save(sys.argv[1])
