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

class scene_script_end_to_end_test : public script_application_test {};

TEST_F(scene_script_end_to_end_test, a_scene_built_by_a_script_undoes_exactly_and_reads_back_after_save_and_open)
{
    const std::string folder = make_temp_dir("pelarn-scene-end-to-end");
    std::string script = build_scene;
    const auto put = [&script](const std::string& name, const std::string& value) {
        for (std::size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + value.size()))
            script.replace(at, name.size(), "'" + value + "'");
    };
    put("PICTURE", folder + "/picture.png");
    put("PATH", folder + "/scene.pelarn");
    const script_result r = run(script);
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
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pelarn::test
