#!/usr/bin/env python3
"""Reads an .xlsx file with openpyxl, as a spreadsheet program would, and prints the cells of
every sheet with the type the reader gives them: n (number), d (date), s (text), b (yes/no).
A file the reader refuses ends with its error on standard error and exit code 1."""
import datetime
import json
import sys

import openpyxl


def main():
    try:
        book = openpyxl.load_workbook(sys.argv[1])
    except Exception as error:  # any refusal is the answer
        print(f"{type(error).__name__}: {error}", file=sys.stderr)
        return 1
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                value = cell.value
                if value is None:
                    continue
                if isinstance(value, bool):
                    cells[cell.coordinate] = ["b", value]
                elif isinstance(value, (int, float)):
                    cells[cell.coordinate] = ["n", value]
                elif isinstance(value, (datetime.datetime, datetime.date)):
                    cells[cell.coordinate] = ["d", value.strftime("%Y-%m-%d")]
                else:
                    cells[cell.coordinate] = ["s", str(value)]
        sheets.append({"name": sheet.title, "cells": cells})
    json.dump(sheets, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
