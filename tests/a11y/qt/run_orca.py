#!/usr/bin/python3
"""Starts the screen reader Orca as its own launcher (/usr/bin/orca) does, with the differences a
test needs: its debug log holds what it speaks and when it is ready, each line written at once,
so that a test can wait for them (the whole log would slow it down several times); no braille;
and it does not refuse to start while another Orca of this user runs (another test's, in a
session of its own). Usage: run_orca.py PREFS_DIR DEBUG_LOG"""

import sys

sys.prefix = "/usr"

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[2], "w", buffering=1, encoding="utf-8")
KEPT = ("SPEECH OUTPUT", "ORCA: Starting registry")
write = debug.println


def println(level, text="", timestamp=False):
    if isinstance(text, str) and text.startswith(KEPT):
        write(level, text, timestamp)


debug.println = println

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {"enableBraille": False})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
