#!/usr/bin/env python3
"""Regenerates the generated files of the application bundle (resources/):
the province and city list, the message sound, the skin pictures and the
pictures of the start pages, the login screen and the home grid. The string
tables and Info.plist are kept by hand."""

import make_pca
import make_screens
import make_skin
import make_sound

if __name__ == '__main__':
    make_pca.main()
    make_sound.main()
    make_skin.main()
    make_screens.main()
