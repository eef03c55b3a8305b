#!/usr/bin/env python3
"""Reference Base64 for the tests: one hex input per argument, printed as
its standard and URL-safe encodings separated by a space, one line each."""
import base64
import sys

for arg in sys.argv[1:]:
    data = bytes.fromhex(arg)
    print(base64.b64encode(data).decode(), base64.urlsafe_b64encode(data).decode())
