#!/usr/bin/env python3
"""Regenerates the generated files of the application bundle (resources/)
that are not pictures: the province and city list and the message sound.
The pictures are drawn by the picture generator (`make art`); the string
tables and Info.plist are kept by hand."""

import make_pca
import make_sound

if __name__ == '__main__':
    make_pca.main()
    make_sound.main()
