#!/usr/bin/env python3
"""Writes resources/PCAXml.xml: a "PCAroot" element whose "Province" children
carry their name in the attribute "name", each with one "City" child (name in
"name") per city, in display order."""

import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pca_data import PROVINCES  # noqa: E402


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'PCAXml.xml')
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<PCAroot>']
    for province, cities in PROVINCES:
        lines.append('  <Province name=%s>' % quoteattr(province))
        for city in cities.split():
            lines.append('    <City name=%s/>' % quoteattr(city))
        lines.append('  </Province>')
    lines.append('</PCAroot>')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
