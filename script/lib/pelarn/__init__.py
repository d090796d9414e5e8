"""The program's scripting interface: every name of the compiled module pelarn_api.

Scripts write ``import pelarn`` or ``from pelarn import *``; the window classes are in
``pelarn.gui`` and the mesh generators in ``pelarn.mesh_util``.
"""
from pelarn_api import *
