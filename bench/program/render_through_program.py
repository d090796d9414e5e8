#!/usr/bin/env python3
"""Times `pelarn DOC --render` of documents whose textures cost the program something,
for two builds of the program side by side:

    bench/program/render_through_program.py FIRST_PELARN SECOND_PELARN [--runs N] [--core C]

e.g. bench/program/render_through_program.py build/pelarn ../old/build/pelarn --core 3.
Naming the same program twice shows the noise of the measurement: its ratios should
stand near 1.0.

In a temporary folder it writes the shipped path-traced box, made small (one camera
ray a pixel, four indirect samples), four times:
- plain: the same 50 materials on the sphere as below, without textures, which shows
  what the render itself costs;
- damaged_textures: 50 materials on the sphere, each with a texture of its own, a
  PNG that the toolkit refuses (a valid signature and header, then garbage image
  data), so that every one is read and left out with a warning;
- damaged_in_stream: the same, but each picture's image data begins as a zlib stream
  does before its garbage, so that only decompressing it refuses it;
- large_texture: one material on the sphere with an 8192 x 4096 PNG texture.
The documents are written as text from the example, as the program saves them: the
program runs scripts only inside its window, which a timed render must not need.

Each document is rendered once by each program unmeasured (the files reach the page
cache; the warnings are counted, so a document that does not exercise its textures
is caught), then the two programs alternately, first second first second ..., N
times each, every run pinned to core C with taskset. A run counts only if the program
ends with status 0 and writes its picture (DOC.exr, beside the document). Prints, for
each document and program, the median and the range of the wall times, and the ratio
of the first program's median to the second's."""
import argparse
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

source_dir = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
damaged_count = 50
large_size = (8192, 4096)
left_out = 'warning: the texture image is left out'


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png_file(width, height, image_data):
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + png_chunk(b'IDAT', image_data) +
            png_chunk(b'IEND', b''))


def damaged_png(index, stream_start=b''):
    """A PNG whose signature and header are sound and whose image data is garbage,
    different in every file, after `stream_start`."""
    garbage = random.Random(index).randbytes(200 + index)
    return png_file(64 + index, 48, stream_start + garbage)


def large_png(width, height):
    """A picture that compresses about as a photograph does: a gradient from top to
    bottom under three bits of noise in every sample, each row a fresh stretch of noise."""
    row_bytes = width * 3
    pool = random.Random(1).randbytes(row_bytes * 64)
    compressor = zlib.compressobj(1)
    parts = []
    for y in range(height):
        level = 255 * y // height
        table = bytes(min(255, level + (b & 7) * 4) for b in range(256))
        start = random.Random(y).randrange(len(pool) - row_bytes)
        parts.append(compressor.compress(b'\x00' + pool[start:start + row_bytes].translate(table)))
    parts.append(compressor.flush())
    return png_file(width, height, b''.join(parts))


def set_first_property(text, name, value):
    tag = '<property name="%s">' % name
    start = text.index(tag) + len(tag)
    end = text.index('</property>', start)
    return text[:start] + value + text[end:]


def textured_document(example, pictures):
    """The example with a material for each picture, the materials spread over the
    sphere's faces: a texture image, a diffuse layer over it and a material with that
    layer, or for None a material alone."""
    first_material = re.search(r'  <object classname="normal_material" id="id22">\n(.*?)  </object>\n', example,
                               re.S)
    material_body = re.sub(r'<reflist name="textures"/>', '%s', first_material.group(1).replace('%', '%%'))
    objects, image_ids, material_ids = [], [], []
    for i, picture in enumerate(pictures):
        image_id, layer_id, material_id = 'id%d' % (1000 + i), 'id%d' % (2000 + i), 'id%d' % (3000 + i)
        layers = '<reflist name="textures"/>'
        if picture is not None:
            objects.append('  <object classname="texture_image" id="%s">\n'
                           '    <property name="filename">%s</property>\n'
                           '    <property name="name">picture%d</property>\n'
                           '    <property name="select">0</property>\n  </object>\n' % (image_id, picture, i))
            objects.append('  <object classname="texture" id="%s">\n'
                           '    <property name="texture_type">0</property>\n'
                           '    <property name="alpha">1</property>\n'
                           '    <reference name="source">%s</reference>\n'
                           '    <property name="name">layer%d</property>\n'
                           '    <property name="select">0</property>\n  </object>\n' % (layer_id, image_id, i))
            layers = '<reflist name="textures"><refitem>%s</refitem></reflist>' % layer_id
            image_ids.append(image_id)
        body = (material_body % layers).replace('<property name="name">white</property>',
                                                '<property name="name">material%d</property>' % i)
        objects.append('  <object classname="normal_material" id="%s">\n%s  </object>\n' % (material_id, body))
        material_ids.append(material_id)
    text = example.replace(first_material.group(0), ''.join(objects) + first_material.group(0), 1)
    refitems = ''.join('      <refitem>%s</refitem>\n' % i for i in image_ids)
    text = text.replace('<static-object name="texture_source_list">\n    <reflist name="items"/>',
                        '<static-object name="texture_source_list">\n    <reflist name="items">\n%s    </reflist>'
                        % refitems, 1)
    text = re.sub(r'(<static-object name="material_list">\n    <reflist name="items">\n(?:      <refitem>id\d+</refitem>\n)*)',
                  lambda m: m.group(1) + ''.join('      <refitem>%s</refitem>\n' % i for i in material_ids), text,
                  count=1)
    sphere = re.search(r'<object classname="polygon_mesh" id="id28">.*?<reflist name="face_materials">\n(.*?)    </reflist>',
                       text, re.S)
    faces = sphere.group(1).count('<refitem>')
    spread = ''.join('      <refitem>%s</refitem>\n' % material_ids[f % len(material_ids)] for f in range(faces))
    return text[:sphere.start(1)] + spread + text[sphere.end(1):]


def write_documents(folder):
    """Writes the four documents, each in a folder of its own with its pictures, and
    returns (name, document, warnings expected) for each."""
    with open(os.path.join(source_dir, 'examples', 'box_path_tracing.pelarn')) as f:
        example = f.read()
    example = set_first_property(example, 'anti_alias', '1')
    example = set_first_property(example, 'sampling_count', '4')
    documents = []

    def write(name, text, pictures, warnings):
        os.makedirs(os.path.join(folder, name))
        for picture, data in pictures.items():
            with open(os.path.join(folder, name, picture), 'wb') as f:
                f.write(data)
        document = os.path.join(folder, name, name + '.pelarn')
        with open(document, 'w') as f:
            f.write(text)
        documents.append((name, document, warnings))

    write('plain', textured_document(example, [None] * damaged_count), {}, 0)
    damaged = {'damaged%02d.png' % i: damaged_png(i) for i in range(damaged_count)}
    write('damaged_textures', textured_document(example, sorted(damaged)), damaged, damaged_count)
    # A zlib stream's header (deflate, 32 KB window, default level) before the garbage:
    # these are refused only by decompressing them.
    damaged = {'damaged%02d.png' % i: damaged_png(i, b'\x78\x9c') for i in range(damaged_count)}
    write('damaged_in_stream', textured_document(example, sorted(damaged)), damaged, damaged_count)
    write('large_texture', textured_document(example, ['large.png']), {'large.png': large_png(*large_size)}, 0)
    return documents


def render(program, document, core, home):
    """One pinned render: its wall time and its messages; fails the benchmark if the
    program fails or writes no picture."""
    picture = document + '.exr'
    if os.path.exists(picture):
        os.remove(picture)
    environment = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    environment.update(HOME=home, LANG='C.UTF-8')
    start = time.perf_counter()
    run = subprocess.run(['taskset', '-c', str(core), program, document, '--render'], env=environment,
                         cwd=os.path.dirname(document), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    elapsed = time.perf_counter() - start
    if run.returncode != 0 or not os.path.isfile(picture):
        sys.exit('%s %s --render ended with status %d%s:\n%s' %
                 (program, document, run.returncode, '' if os.path.isfile(picture) else ' and wrote no picture',
                  run.stdout))
    return elapsed, run.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('first')
    parser.add_argument('second')
    parser.add_argument('--runs', type=int, default=5, help='timed runs of each program for each document')
    parser.add_argument('--core', type=int, default=3, help='the one core every render runs on')
    args = parser.parse_args()
    programs = [os.path.abspath(args.first), os.path.abspath(args.second)]
    folder = tempfile.mkdtemp(prefix='render-through-program-')
    try:
        home = os.path.join(folder, 'home')
        os.makedirs(home)
        documents = write_documents(folder)
        print('first:  %s\nsecond: %s\ncore %d, %d runs each, alternating' % (programs[0], programs[1], args.core,
                                                                             args.runs))
        for name, document, warnings in documents:
            for program in programs:
                said = render(program, document, args.core, home)[1]
                if said.count(left_out) != warnings:
                    sys.exit('%s: %d textures left out where %d should be:\n%s' %
                             (name, said.count(left_out), warnings, said))
            times = [[], []]
            for _ in range(args.runs):
                for which, program in enumerate(programs):
                    times[which].append(render(program, document, args.core, home)[0])
            medians = [statistics.median(t) for t in times]
            print('%-18s first %6.3f s (%.3f-%.3f)  second %6.3f s (%.3f-%.3f)  first/second %.2fx' %
                  (name, medians[0], min(times[0]), max(times[0]), medians[1], min(times[1]), max(times[1]),
                   medians[0] / medians[1]))
            sys.stdout.flush()
    finally:
        shutil.rmtree(folder)


if __name__ == '__main__':
    main()
