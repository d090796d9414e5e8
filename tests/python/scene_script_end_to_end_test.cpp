// The whole road of a script, as the application runs one without windows: it
// builds a scene from nothing (meshes from a generator and from element lists, a
// skeleton bound to a mesh, every kind of light, a camera, materials with
// procedural and image textures, a template plane) and the renderer's settings,
// checks that every change of the document is one undo step, takes everything back
// with undo and finds the empty scene, redoes it, saves it, opens it again and reads
// back every value it set. Reading a picture file, the camera's projection flag and
// the renderer's settings record no undo step, as in the user interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Runs Python scripts inside the application and judges them by the text they print. A test copies
// a script held in a raw string, writes paths in a new temporary folder over its uppercase
// placeholders, hands it to run and compares the output with a literal, with the error text
// streamed into the failure message. The scripts do the comparing: they set values through
// pelarn_api, save, open and print whether the states agree, so one True can stand for many
// values. The folder must outlive run, because pictures, model files and documents are written and
// read there.
const char* const build_scene = R"(
import os, pelarn_api as P, pelarn_mesh_util_api as U
d, h = P.get_document(), P.get_history()

# Values as they compare: floats to the precision the file keeps, matrices by element.
def norm(v):
    if isinstance(v, float):
        return round(v, 4)
    if isinstance(v, P.matrix):
        return tuple(round(v[i, j], 4) for i in range(4) for j in range(4))
    return repr(v)

def vals(o, names):
    return [(n, norm(getattr(o, n))) for n in names]

MODEL = ['name', 'visible', 'transform_matrix']
LIGHT = MODEL + ['pos', 'color', 'intensity', 'shadow', 'used_in_model_view', 'used_in_rendering']
KINDS = {
    'polygon_mesh': MODEL + ['vertices', 'faces', 'edges', 'subdiv_level', 'mirror_dir', 'mirror_pos',
                             'mirror_interpolate', 'thickness', 'crease_angle'],
    'skeleton': MODEL,
    'template_plane': ['ok'],
    'camera': ['pos', 'focus', 'zoom', 'orthogonal', 'roll', 'yaw', 'pitch'],
    'point_light': LIGHT + ['radius', 'is_spot_light', 'spot_angle', 'spot_softness', 'focus'],
    'directional_light': LIGHT + ['focus'],
    'plane_light': LIGHT + ['width', 'height', 'roll', 'sampling_count', 'both_side', 'focus'],
    'ambient_light': ['name', 'pos', 'intensity', 'color', 'used_in_model_view', 'used_in_rendering'],
    'group_model': MODEL + ['expand'],
    'root_model': [],
}
MATERIAL = ['name', 'diffuse', 'diffuse_color', 'specular', 'specular_color', 'specular_sharpness',
            'reflection', 'reflection_color', 'transparency', 'transparency_color', 'refraction',
            'radiance', 'radiance_color', 'backlight', 'backlight_color', 'texture_count']
PROC = ['name', 'center', 'size', 'color1', 'color2', 'project_type']
SOURCE = {
    'texture_image': ['name', 'ok', 'width', 'height'],
    'dot_texture': PROC + ['shift', 'radius'],
    'marble_texture': PROC + ['roughness', 'variation'],
    'check_texture': PROC,
}

def snapshot():
    out = []
    for m in P.model.all:
        k = type(m).__name__
        row = [k] + vals(m, KINDS[k])
        if k == 'polygon_mesh':
            row.append(sorted((j, [round(w, 4) for w in ws]) for j, ws in m.skin_weights.items()))
            row.append(m.bound_skeleton.name if m.bound_skeleton else None)
            row.append([f.material.name if f.material else None for f in m.faces])
        elif k == 'skeleton':
            tree = m.make_joint_tree()  # its joints live as long as the tree
            row.append([(j.name, repr(j.pos), j.parent.name if j.parent else None) for j in tree.all])
        elif k == 'template_plane':
            row.append(os.path.normpath(m.filename))
        out.append(row)
    for s in P.texture_source.all:
        row = [type(s).__name__] + vals(s, SOURCE[type(s).__name__])
        if type(s).__name__ == 'texture_image':
            row.append(os.path.normpath(s.filename))
        out.append(row)
    for m in P.material.all:
        out.append(['material'] + vals(m, MATERIAL) +
                   [vals(t, ['name', 'texture_type', 'alpha']) + [t.source.name] for t in m.textures])
    return out

steps = 0
def step(f, what=None):
    global steps
    before = P.undo_steps()
    r = f()
    steps += 1
    assert P.undo_steps() == before + 1, (what or f, P.undo_steps() - before)
    return r

def set_all(o, **values):
    for n, v in values.items():
        step(lambda: setattr(o, n, v), (type(o).__name__, n))

# A picture for the image texture and the template plane, made by the script.
pic = P.image(4, 2)
for x in range(4):
    for y in range(2):
        pic[x, y] = P.byte_color(60 * x, 120 * y, 200)
pic.save(PICTURE)

h.capacity = 1000  # every step of the build stays undoable
h.clear()
empty = snapshot()

# Texture sources and materials.
img = step(P.texture_image.new)
img.load(PICTURE)  # a picture is read from its file, not recorded
set_all(img, name='photo')
dots = step(P.dot_texture.new)
set_all(dots, name='dots', center=P.vector(1, 2, 3), size=P.vector(10, 20, 30), color1=P.color(1, 0.5, 0),
        color2=P.color(0, 0.25, 1), project_type=P.proc_texture_project_type.zx, shift=0.25, radius=0.125)
marble = step(P.marble_texture.new)
set_all(marble, name='marble', roughness=0.75, variation=0.375)
extra = step(marble.copy)
set_all(extra, name='spare')
step(lambda: extra.move(0))
step(extra.delete)
red = step(P.normal_material.new)
set_all(red, name='red', diffuse=0.75, diffuse_color=P.color(1, 0, 0), specular=0.5,
        specular_color=P.color(1, 1, 0.5), specular_sharpness=20, reflection=0.25,
        reflection_color=P.color(0.5, 0.5, 1), transparency=0.125, transparency_color=P.color(0, 1, 0),
        refraction=1.5, radiance=0.0625, radiance_color=P.color(1, 0.5, 0.25), backlight=0.375,
        backlight_color=P.color(0.25, 0.25, 0.25))
photo_layer = step(lambda: red.add_texture(img))
bump = step(lambda: red.insert_texture(0, dots))
set_all(bump, name='bumps', texture_type=P.texture_type.bump, alpha=0.5)
set_all(photo_layer, name='photo layer', alpha=0.75)
stone = step(P.normal_material.new)
set_all(stone, name='stone', diffuse=0.5)
step(lambda: stone.add_texture(marble))
step(lambda: stone.move(0))

# Meshes, a skeleton bound to one of them, a template plane.
box = step(P.polygon_mesh.new)
set_all(box, name='box')
vs, fs = U.box_mesh(P.vector(0, 1, 0), P.vector(2, 2, 2), 2, 1, 1)
for f in fs[:3]:
    f.material = red
for f in fs[3:5]:
    f.material = stone
step(lambda: box.edit(vs, fs))
set_all(box, subdiv_level=1, thickness=0.5, crease_angle=45)
leg = step(P.polygon_mesh.new)
set_all(leg, name='leg')
step(lambda: leg.edit([P.vertex(x, y, 0) for y in (0, 1, 2) for x in (0, 1)],
                      [P.face(0, 2, 3, 1), P.face(2, 4, 5, 3)]))
set_all(leg, mirror_dir=P.mesh_mirror_dir.x, mirror_pos=0.5, mirror_interpolate=True)
skl = step(P.skeleton.new)
set_all(skl, name='bones')
t = skl.make_joint_tree()
hip = t.new_root(); hip.name = 'hip'
knee = hip.new_child(); knee.name = 'knee'
knee.set_pos(P.vector(0, 2, 0), P.joint_pos_setting_type.translate)
step(lambda: skl.edit(t))
step(lambda: leg.bind_skeleton(skl, 2, 4.0))
plane = step(P.template_plane.new)
plane.load(PICTURE)  # read from its file, not recorded

# Every kind of light, and a camera.
lamp = step(P.point_light.new)
set_all(lamp, name='lamp', pos=P.vector(1, 8, 2), color=P.color(1, 0.75, 0.5), intensity=2, shadow=False,
        radius=0.25, is_spot_light=True, spot_angle=40, spot_softness=0.5)
sun = step(P.directional_light.new)
set_all(sun, name='sun', pos=P.vector(0, 10, 10), focus=P.vector(0, 0, 1), intensity=0.5,
        used_in_model_view=False)
panel = step(P.plane_light.new)
set_all(panel, name='panel', width=3, height=2, roll=15, sampling_count=8, both_side=True)
sky = step(P.ambient_light.new)
set_all(sky, name='sky', intensity=0.25, color=P.color(0.5, 0.5, 1))
rig = step(P.group_model.new)
set_all(rig, name='rig', visible=False)
moved = P.matrix(); moved.translate(P.vector(3, 0, -2))
step(lambda: setattr(rig, 'transform_matrix', moved), 'transform')
step(lambda: lamp.move(rig, 0), 'move into group')
cam = step(P.camera.new)
set_all(cam, pos=P.vector(1, 2, 30), focus=P.vector(0, 1, 0), zoom=2, roll=5)
cam.orthogonal = True  # the camera records no undo step for its projection

# The renderer's settings are not undo steps; they go with the document file.
r = P.get_renderer()
r.use_gi = True; r.anti_alias = 2; r.max_trace = 6; r.sampling_count = 48; r.cache_error = 0.75
r.show_back = False; r.exclude_invisible_models = False
r.back.above_color = P.color(0.25, 0.5, 1); r.back.intensity = 1.5
curve = r.tone; curve.add_cp(0.5, 0.625); curve.interpolation_type = P.tone_curve_interpolation_type.linear
r.tone = curve
RENDER = ['use_gi', 'anti_alias', 'max_trace', 'sampling_count', 'cache_error', 'show_back',
          'exclude_invisible_models']
settings = lambda: (vals(r, RENDER), vals(r.back, ['above_color', 'intensity']), r.tone.all_cp,
                    r.tone.interpolation_type)
rendered = settings()

built = snapshot()
print('steps', steps, 'models', len(P.model.all), 'sources', len(P.texture_source.all),
      'materials', len(P.material.all))
for _ in range(steps):
    h.undo()
print('undone', snapshot() == empty, h.undo())
for _ in range(steps):
    h.redo()
print('redone', snapshot() == built)
d.save(PATH)
d.load(PATH)
again = snapshot()
print('opened', again == built, settings() == rendered, d.is_modified)
for a, b in zip(built, again):
    if a != b: print(a, '\n', b)
# A few of the values read back, by name from the opened document.
named = {m.name: m for m in P.model.all if hasattr(m, 'name')}
box, leg = named['box'], named['leg']
print([f.material.name if f.material else None for f in box.faces])
print(leg.bound_skeleton.name, len(leg.skin_weights), box.subdiv_level, leg.mirror_dir)
red = [m for m in P.material.all if m.name == 'red'][0]
print([(t.name, t.texture_type, t.alpha, t.source.name) for t in red.textures])
photo = P.texture_source.all[0]
print(photo.name, photo.ok, photo.width, photo.height, photo.image[1, 1])
print([type(m).__name__ for m in P.model.all if not hasattr(m, 'name')], named['lamp'].parent.name)
)";

// Adds nothing to its base but gives the tests below a suite name of their own. They rely on the
// base for run and for saving and opening .pelarn documents, since none of them adds a file
// handler itself.
class scene_script_end_to_end_test : public script_application_test {};

// The script compares whole states through snapshot, which lists models, texture sources and
// materials as plain values. A class without an entry in KINDS or SOURCE raises KeyError there, so
// a new one has to be added to the table. Floats are rounded to four places; a value such as
// 0.0625 still passes unchanged. The loaded picture and the camera's projection are part of the
// snapshot although they record no step, so redo must bring the objects back with that state still
// on them.
TEST_F(scene_script_end_to_end_test, a_scene_built_by_a_script_undoes_exactly_and_reads_back_after_save_and_open)
{
    // Holds both the picture that the script writes and then loads, and the saved document. The
    // script makes its own picture, so this test needs no data file.
    const std::string folder = make_temp_dir("pelarn-scene-end-to-end");
    // In the script, step makes one change, asserts that the undo count grew by exactly one and
    // adds to steps, which later drives the undo and redo loops. A recorded change made outside
    // step would put those loops out of line with the history. The capacity is raised to 1000
    // before building so that the first steps are not dropped. The total is 47 steps for textures
    // and materials (4 of them for the spare copy), 17 for meshes, skeleton and template plane,
    // and 37 for lights, group and camera: 101.
    std::string script = build_scene;
    // Replaces every occurrence of a placeholder with the value as a Python string literal. The
    // search is case-sensitive and knows no word boundaries, so a placeholder must not occur
    // elsewhere in the script, and the value must be text that can stand unescaped between single
    // quotes.
    const auto put = [&script](const std::string& name, const std::string& value) {
        // The search resumes at the last character of the inserted value, so a placeholder word
        // inside the path is not replaced again. With an 8-character value put at position 10, the
        // quoted text fills 10 to 19 and the search goes on from 18.
        for (std::size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + value.size()))
            script.replace(at, name.size(), "'" + value + "'");
    };
    put("PICTURE", folder + "/picture.png");
    put("PATH", folder + "/scene.pelarn");
    // A failed assert in step ends the script before its first print, so the output is then empty
    // and the reason has to be sought in r.err.
    const script_result r = run(script);
    // The 11 models are the root, two meshes, the skeleton, the template plane, four lights, the
    // group and the camera; the 3 sources exclude the deleted spare. The False after "undone" is
    // one more undo, which finds nothing left. A 2 by 1 by 1 box has 2 * (2 + 2 + 1) = 10 faces:
    // three red, two stone, five without material. The dots were inserted at index 0, so "bumps"
    // precedes the photo layer added earlier. Pixel (1, 1) is (60 * 1, 120 * 1, 200). The 2 after
    // "bones" counts the skin weight entries.
    EXPECT_EQ(r.out, "steps 101 models 11 sources 3 materials 2\n"
                     "undone True False\n"
                     "redone True\n"
                     "opened True True False\n"
                     "['red', 'red', 'red', 'stone', 'stone', None, None, None, None, None]\n"
                     "bones 2 1 mesh_mirror_dir.x\n"
                     "[('bumps', <texture_type.bump: 4>, 0.5, 'dots'), "
                     "('photo layer', <texture_type.diffuse: 0>, 0.75, 'photo')]\n"
                     "photo True 4 2 (60, 120, 200)\n"
                     "['camera', 'template_plane'] rig\n")
        << r.err;
    // Reached after a mismatch too, because EXPECT_EQ does not leave the test; an ASSERT above
    // would skip the removal.
    std::filesystem::remove_all(folder);
}

// Pictures whose file names are not UTF-8 (Latin-1 and Shift-JIS bytes, bytes no
// encoding makes) loaded as a texture image, a template plane and the background:
// after a save and an open each has the same file name, as bytes, and is loaded.
const char* const pictures_by_bytes = R"(
import os, pelarn_api as P
d, back = P.get_document(), P.get_renderer().back
folder = os.fsdecode(FOLDER)
for name in (b'caf\xe9', b'\x83e\x83N\x83X\x83`\x83\x83', b'bad\xff\xfe\xc3', b'ok\xc3\xa9 \xf0\x9f\x8e\xa8 100%E9'):
    d.init()
    pic = os.path.join(folder, os.fsdecode(name + b'.png'))
    sky = os.path.join(folder, os.fsdecode(name + b'.hdr'))
    P.image(3, 2).save(pic)
    P.hdri(4, 2).save(sky)
    width = P.texture_image.new()
    width.load(pic)
    width = width.width
    P.template_plane.new().load(pic)
    back.load_image(sky)
    d.save(os.path.join(folder, 'doc.pelarn'))
    d.init()
    print(name, back.is_image_loaded, end=' ')
    d.load(os.path.join(folder, 'doc.pelarn'))
    image = P.texture_source.all[0]
    plane = [m for m in P.model.all if type(m).__name__ == 'template_plane'][0]
    print(os.fsencode(image.filename) == os.fsencode(pic), image.width == width and width > 0,
          os.fsencode(plane.filename) == os.fsencode(pic), plane.ok,
          os.fsencode(back.image_filename) == os.fsencode(sky), back.is_image_loaded)
)";

// The script calls d.init() twice per name. The first call starts from an empty document, so
// texture_source.all[0] is the current picture; the second, after the save, drops the loaded
// state, so what is read afterwards must come from the file. Names pass through os.fsdecode, which
// turns undecodable bytes into surrogates, and are compared after os.fsencode has turned them back
// into bytes.
TEST_F(scene_script_end_to_end_test, pictures_named_by_bytes_that_are_not_utf8_load_again_after_save_and_open)
{
    const std::string folder = make_temp_dir("pelarn-pictures-by-bytes");
    std::string script = pictures_by_bytes;
    // The script has a single FOLDER, and 6 is its length. It becomes a bytes literal because the
    // script passes it to os.fsdecode; Python accepts only ASCII characters in such a literal, so
    // the folder's path must be ASCII. Were the word absent, find would give npos and replace
    // would throw std::out_of_range.
    script.replace(script.find("FOLDER"), 6, "b'" + folder + "'");
    const script_result r = run(script);
    // The first flag in a row is the background after d.init(), which must be False, or the last
    // True would prove nothing. The six that follow are the image's name and width, the plane's
    // name and ok, and the background's name and loaded state. The final file name is valid UTF-8
    // with a literal %E9, which has to come back as those three characters and not as a byte.
    EXPECT_EQ(r.out, "b'caf\\xe9' False True True True True True True\n"
                     "b'\\x83e\\x83N\\x83X\\x83`\\x83\\x83' False True True True True True True\n"
                     "b'bad\\xff\\xfe\\xc3' False True True True True True True\n"
                     "b'ok\\xc3\\xa9 \\xf0\\x9f\\x8e\\xa8 100%E9' False True True True True True True\n")
        << r.err;
    std::filesystem::remove_all(folder);
}

// Names read from OBJ and MQO files that are not UTF-8 (Latin-1, Shift-JIS, bytes no
// encoding makes) read in a script as file names do, with surrogate escapes, and are
// the same after a save and an open; a texture named in Shift-JIS bytes is loaded
// from its file.
const char* const names_from_files = R"(
import os, pelarn_api as P
d = P.get_document()
folder = os.fsdecode(FOLDER)
def write(name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
P.image(2, 2).save(os.path.join(folder, os.fsdecode(b'\x83e\x83N.png')))
write('names.obj', b'v 0 0 0\nv 1 0 0\nv 0 1 0\no caf\xe9\nf 1 2 3\ng \x83O\x83\x8b\x81[\x83v\nf 1 2 3\n'
                   b'o bad\xff\xfe\nf 1 2 3\n')
write('names.mqo', b'Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial 2 {\r\n'
                   b'\t"\x8d\xde\x8e\xbf" col(1 1 1 1) tex("\x83e\x83N.png")\r\n\t"caf\xe9 \xc3" col(1 1 1 1)\r\n}\r\n'
                   b'Object "\x83I\x83u\x83W\x83F\x83N\x83g" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n'
                   b'\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t}\r\n}\r\nEof\r\n')
d.import_other_file(os.path.join(folder, 'names.obj'))
d.import_other_file(os.path.join(folder, 'names.mqo'))
def names():
    items = list(P.model.root.children) + list(P.material.all) + list(P.texture_source.all)
    items += [t for m in P.material.all for t in m.textures]
    return [(type(x).__name__, x.name) for x in items]
before = names()
for kind, name in before:
    print(kind, os.fsencode(name))
print('loaded', [t.ok for t in P.texture_source.all])
d.save(os.path.join(folder, 'names.pelarn'))
d.load(os.path.join(folder, 'names.pelarn'))
print('same', names() == before, [t.ok for t in P.texture_source.all])
)";

// The script writes both model files in binary mode so that the name bytes reach the importers
// untouched. The picture is saved into the same folder before the import, because the MQO material
// refers to it by its bare file name. The function names collects the root's children, materials,
// texture sources and the materials' textures as (type, name) pairs, once after the import and
// once after the open, and compares the two lists.
TEST_F(scene_script_end_to_end_test, names_read_from_obj_and_mqo_files_that_are_not_utf8_reach_scripts_and_are_kept)
{
    const std::string folder = make_temp_dir("pelarn-names-from-files");
    std::string script = names_from_files;
    // A bytes literal again, since this script also decodes the folder with os.fsdecode before
    // joining names to it.
    script.replace(script.find("FOLDER"), 6, "b'" + folder + "'");
    const script_result r = run(script);
    // The o, g and o lines of the OBJ file are each followed by a face and give three meshes; the
    // MQO object gives the fourth. Of the two materials just the first names a picture, hence one
    // texture source and one texture, both called after the file. The backslashes are doubled
    // because print shows non-ASCII bytes as escapes.
    EXPECT_EQ(r.out, "polygon_mesh b'caf\\xe9'\n"
                     "polygon_mesh b'\\x83O\\x83\\x8b\\x81[\\x83v'\n"
                     "polygon_mesh b'bad\\xff\\xfe'\n"
                     "polygon_mesh b'\\x83I\\x83u\\x83W\\x83F\\x83N\\x83g'\n"
                     "normal_material b'\\x8d\\xde\\x8e\\xbf'\n"
                     "normal_material b'caf\\xe9 \\xc3'\n"
                     "texture_image b'\\x83e\\x83N.png'\n"
                     "texture b'\\x83e\\x83N.png'\n"
                     "loaded [True]\n"
                     "same True [True]\n")
        << r.err;
    std::filesystem::remove_all(folder);
}

// A joint name keeps the rule of every other name: NUL, U+FFFE and U+FFFF, which no
// document can carry, and a lone surrogate raise ValueError and change nothing, so
// the document still saves; a byte that is not UTF-8 is kept through save and open.
TEST_F(scene_script_end_to_end_test, joint_names_keep_the_name_rule_and_the_document_saves)
{
    const std::string folder = make_temp_dir("pelarn-joint-names");
    std::string script = R"(
import os, pelarn_api as P
d = P.get_document()
s = P.skeleton.new()
s.name = 'rig'
t = s.make_joint_tree()
t.new_root().name = 'hip \udce9'
s.edit(t)
for bad in ('a\0b', 'a\ufffeb', 'a\uffffb', 'a\ud800b'):
    t = s.make_joint_tree()
    try:
        t.roots[0].name = bad
    except ValueError as e:
        print(str(e).split(': ', 1)[1])
    s.edit(t)
path = os.path.join(FOLDER, 'joints.pelarn')
d.save(path)
d.load(path)
rig = [m for m in P.model.all if m.name == 'rig'][0]
t = rig.make_joint_tree()
print(*[ascii(j.name) for j in t.all])
)";
    // A str literal this time, because os.path.join cannot mix bytes with the str 'joints.pelarn'.
    script.replace(script.find("FOLDER"), 6, "'" + folder + "'");
    const script_result r = run(script);
    const std::string refusal = "a name cannot hold NUL, U+FFFE or U+FFFF, which a document cannot carry\n";
    // The lines follow the order of the bad names: NUL, U+FFFE and U+FFFF share one text, and
    // U+D800 has its own. The name kept is allowed because a surrogate escape is 0xDC00 plus the
    // byte, so byte 0xE9 is U+DCE9, inside U+DC80..U+DCFF. The quotes around it come from ascii.
    EXPECT_EQ(r.out, refusal + refusal + refusal +
                         "a name cannot hold the lone surrogate U+D800: only U+DC80..U+DCFF, which stand for bytes "
                         "that are not UTF-8\n"
                         "'hip \\udce9'\n")
        << r.err;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pelarn::test
