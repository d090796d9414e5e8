#!/usr/bin/env python3
# A skin on a deep joint chain, opened and rendered as a user does it:
#   taskset -c 0 python3 bench/program/skinned_chain.py build/pelarn [depths]
# e.g. ... build/pelarn "1000 10000 100000". For each depth a native document of one
# skeleton whose joints form one chain and one triangle mesh bound to it, weighted
# wholly to the deepest joint (the skin table lists every joint, as the program saves
# it), is rendered with "pelarn DOC --render"; the line gives the wall time from the
# start of the program to its end.
import os
import shutil
import subprocess
import sys
import tempfile
import time

exe = os.path.abspath(sys.argv[1])
depths = [int(d) for d in (sys.argv[2] if len(sys.argv) > 2 else '1000 10000 100000').split()]
link = '0 0.001 0 1 0 0 0 1 1 1'


def write_document(path, depth):
    with open(path, 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n'
                '<pelarn-document xmlns="urn:pelarn:document" version="0.3.5">\n'
                '  <static-object name="root_model">\n    <reflist name="children">\n'
                '      <refitem>id2</refitem>\n      <refitem>id3</refitem>\n'
                '    </reflist>\n  </static-object>\n'
                '  <object classname="skeleton" id="id2">\n    <sub-object-list name="joints">\n')
        for i in range(depth):
            f.write('      <sub-object><property name="id">%d</property><property name="parent_id">%d</property>'
                    '<property name="transform">%s</property></sub-object>\n' % (i, i - 1, link))
        f.write('    </sub-object-list>\n    <property name="name">chain</property>\n  </object>\n'
                '  <object classname="polygon_mesh" id="id3">\n'
                '    <reference name="bound_skeleton">id2</reference>\n'
                '    <list name="verteces"><item>0 0 0</item><item>1 0 0</item><item>0 1 0</item></list>\n'
                '    <list name="faces"><item>3 0 1 2 </item></list>\n'
                '    <list name="face_uv"><item>0 0 1 0 0 1 </item></list>\n'
                '    <reflist name="face_materials"><refitem>null</refitem></reflist>\n')
        for i in range(depth):
            w = 1 if i == depth - 1 else 0
            f.write('    <property name="joint_initial_transform_id%d">%s</property>\n' % (i, link))
            f.write('    <list name="skin_weights_id%d"><item>%d</item><item>%d</item><item>%d</item></list>\n'
                    % (i, w, w, w))
        f.write('    <property name="name">skin</property>\n  </object>\n</pelarn-document>\n')


folder = tempfile.mkdtemp()
try:
    for depth in depths:
        path = os.path.join(folder, 'chain%d.pelarn' % depth)
        write_document(path, depth)
        start = time.perf_counter()
        run = subprocess.run([exe, path, '--render'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        seconds = time.perf_counter() - start
        if run.returncode != 0:
            sys.exit(run.stdout)
        print('skinned chain of %d joints: opened and rendered in %.2f s' % (depth, seconds), flush=True)
finally:
    shutil.rmtree(folder, ignore_errors=True)
