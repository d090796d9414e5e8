"""Windows, controls, sizers, menus, dialogs and timers made by scripts: every name of
the compiled module pelarn_gui_api."""
from pelarn_gui_api import *
