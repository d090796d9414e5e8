"""Generators of primitive meshes: every name of the compiled module pelarn_mesh_util_api."""
from pelarn_mesh_util_api import *
