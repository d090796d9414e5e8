# The generated pages of the help document. Run by pelarn_help_pages inside the
# program's interpreter, with HELP_OUTPUT (the folder to write), SHORTCUT_TABLES and
# COMMANDS defined before this text.
#
# The scripting reference walks the compiled modules behind pelarn, pelarn.gui and
# pelarn.mesh_util: every public class (with its constructor, methods, static
# methods, properties, enumeration values and nested classes), function and
# constant gets an entry whose id is its dotted name as scripts write it
# ("pelarn.Vector.x"), and the entry's text is the docstring the module carries.
# Every function, method and property also shows its signature: the parameter
# names and types as the binding registered them, read from the binding library's
# records (help_pages_support), with every type named as scripts write it.
import html
import importlib
import inspect
import os
import re

import help_pages_support

MODULES = [
    ("pelarn", "pelarn_api", "script_pelarn.html",
     "The document, its models, meshes, materials, textures, renderer, history, "
     "configuration and commands, and the value and image types."),
    ("pelarn.gui", "pelarn_gui_api", "script_pelarn_gui.html",
     "Windows, controls, sizers, menus, dialogs, timers and message boxes made by scripts."),
    ("pelarn.mesh_util", "pelarn_mesh_util_api", "script_pelarn_mesh_util.html",
     "Generators of primitive meshes."),
]

# Special methods worth a reference entry: the ones a script writes as an operator,
# a call or a conversion. pybind11's own helpers are left out.
SPECIAL = {
    "__init__", "__call__", "__getitem__", "__setitem__", "__delitem__", "__len__",
    "__iter__", "__next__", "__contains__", "__eq__", "__ne__", "__lt__", "__le__",
    "__gt__", "__ge__", "__add__", "__sub__", "__mul__", "__truediv__", "__floordiv__",
    "__neg__", "__pos__", "__iadd__", "__isub__", "__imul__", "__itruediv__",
    "__radd__", "__rsub__", "__rmul__", "__rtruediv__", "__bool__", "__str__",
    "__repr__", "__hash__", "__abs__", "__and__", "__or__", "__xor__", "__invert__",
    "__enter__", "__exit__",
}


# One line for each class, function or member that its module leaves without a docstring.
# The module's own docstring always wins; the reference's test fails for a class or
# function that has neither, so a new one cannot go undescribed.
SUMMARIES = {
    "pelarn.ambient_light": "A light without direction that adds its colour times its intensity everywhere, with no shadow.",
    "pelarn.byte_color": "A colour with three byte channels r, g, b (0 to 255), with arithmetic and named colours.",
    "pelarn.camera": "A camera model of the scene: position, focus, zoom, roll and projection; the Camera views and the renderer can look through it.",
    "pelarn.check_texture": "Procedural texture: a three-dimensional checkerboard of color1 and color2.",
    "pelarn.color": "A colour with three float channels r, g, b, with arithmetic and named colours.",
    "pelarn.command_manager": "The table of named commands: run a command by name, add and remove commands of your own.",
    "pelarn.depth_buffer": "The renderer's per-pixel distance to the first surface hit.",
    "pelarn.directional_light": "A light with parallel rays, like sunlight, from its position towards its focus.",
    "pelarn.document": "The open document: its data items, models, materials and texture sources, and opening, saving and importing files.",
    "pelarn.document_data": "Base of everything stored in the document: an id, a name, a selection flag and property-change events.",
    "pelarn.document_data_event_connection": "The connection of a handler to a document item's property-changed event; disconnect it to stop the calls.",
    "pelarn.dot_texture": "Procedural texture: dots of color2 on color1 (radius, shift).",
    "pelarn.edge": "One edge of a polygon mesh as a value: its two vertex indices, selection and crease.",
    "pelarn.event_connection": "The connection of a script handler to an event of the program; disconnect it to stop the calls.",
    "pelarn.face": "One face of a polygon mesh as a value: its corners' vertex and edge indices, uvs and normals, and its selection.",
    "pelarn.get_document": "Returns the open document (a document object).",
    "pelarn.get_history": "Returns the undo history (a history object).",
    "pelarn.get_renderer": "Returns the renderer (a renderer object).",
    "pelarn.group_model": "A model that only gathers child models and passes its transform on to them.",
    "pelarn.hdri": "A floating-point RGB image, such as the rendered image: load and save EXR and HDR files, apply a tone curve.",
    "pelarn.history": "The undo history: undo, redo, group several changes into one undo step.",
    "pelarn.image": "An 8-bit RGB image with alpha, read and written through the common image formats.",
    "pelarn.joint_proxy": "One joint of a skeleton: name, transform, flexibility, position and its child joints.",
    "pelarn.joint_transform": "The translation, rotation and scale of a joint, and the matrices made from them.",
    "pelarn.joint_tree": "The joints of a skeleton being edited: its root joints and all joints.",
    "pelarn.lattice_texture": "Procedural texture: a three-dimensional lattice of color2 lines on color1 (lattice_width).",
    "pelarn.light_base": "Base of the directional, point and plane lights: position, focus, colour, intensity and shadow.",
    "pelarn.marble_texture": "Procedural texture: marble veins (roughness, variation).",
    "pelarn.material": "Base of the materials: copy, reorder and delete them, and the lists of all and selected materials.",
    "pelarn.matrix": "A 4 x 4 transformation matrix with its arithmetic; m[i, j] reads row i, column j.",
    "pelarn.model": "Base of every object of the scene: its place in the model tree, its transform, selection and visibility.",
    "pelarn.noise_texture": "Procedural texture: smooth gradient noise between color1 and color2.",
    "pelarn.normal_material": "The material of pelarn: diffuse, specular, reflection, transparency, emission and back light amounts and colours, and texture layers.",
    "pelarn.pelarn_app": "The application: its folders, its version and the exit event.",
    "pelarn.pelarn_config": "The configuration store kept in config.xml: strings, ints, floats and colours by name.",
    "pelarn.plane_light": "An area light: a rectangle that shines from its surface and gives soft shadows.",
    "pelarn.point_light": "A light that shines from one point in every direction, or as a spot light into a cone.",
    "pelarn.polygon_mesh": "A polygon mesh: its vertices, edges and faces, editing, selection, and skin binding.",
    "pelarn.proc_texture": "Base of the seven procedural textures: center, size, the two colours and the projection.",
    "pelarn.quaternion": "A rotation as a quaternion (w and the vector part x, y, z), with its arithmetic.",
    "pelarn.renderer": "The renderer: its settings, effects, background, tone curve and the rendered image; starts and stops renders.",
    "pelarn.rendering_back": "The renderer's background: the upper and lower colours, an optional background image and image-based lighting.",
    "pelarn.root_model": "The top of the model tree (model.root).",
    "pelarn.skeleton": "A skeleton model: a tree of joints that meshes are bound to as skins.",
    "pelarn.template_plane": "A reference image shown as a textured rectangle in the model views.",
    "pelarn.texture": "A texture layer of a material: its source, what it drives (texture_type) and its strength (alpha).",
    "pelarn.texture_image": "A texture source read from an image file.",
    "pelarn.texture_source": "Base of the texture sources (images and procedural textures), with the lists of all and selected ones.",
    "pelarn.tone_curve": "A curve through control points that maps rendered values to displayed ones.",
    "pelarn.uv": "A texture coordinate (u, v) with its arithmetic.",
    "pelarn.vector": "A 3D point or direction (x, y, z) with its arithmetic.",
    "pelarn.vertex": "One vertex of a polygon mesh as a value: position, original position, normal, selection, fixing and visibility.",
    "pelarn.windy_texture": "Procedural texture: wind-blown streaks (roughness).",
    "pelarn.wrinkled_texture": "Procedural texture: wrinkles (roughness).",
    "pelarn.gui.box_sizer": "A sizer that lays its items out in a row or a column.",
    "pelarn.gui.button": "A push button.",
    "pelarn.gui.check_box": "A check box with a label.",
    "pelarn.gui.color_box": "A box that shows a colour and lets the user choose another.",
    "pelarn.gui.combo_box": "A drop-down list of texts, one of which is selected.",
    "pelarn.gui.dialog": "A dialog window, shown modal or modeless.",
    "pelarn.gui.directory_dialog": "The dialog in which the user chooses a folder.",
    "pelarn.gui.file_dialog": "The dialog in which the user chooses files to open or a file to save.",
    "pelarn.gui.flex_grid_sizer": "A grid sizer whose rows and columns can have different sizes and can grow.",
    "pelarn.gui.grid_sizer": "A sizer that lays its items out in a grid of equal cells.",
    "pelarn.gui.gui_color": "A colour of a window (r, g, b bytes).",
    "pelarn.gui.items_ctrl": "Base of the controls that hold a list of texts: combo box, list box and radio box.",
    "pelarn.gui.list_box": "A list of texts with single or multiple selection.",
    "pelarn.gui.menu": "A menu of the main window (see get_menu) or a submenu; scripts append items to it.",
    "pelarn.gui.menu_item": "An item of a menu: its label, check state and its click handler.",
    "pelarn.gui.notebook": "A window with tabbed pages.",
    "pelarn.gui.number_box": "A field for a number.",
    "pelarn.gui.panel": "A plain window to put controls on; also a dock window of the main window.",
    "pelarn.gui.point": "A point (x, y) in pixels.",
    "pelarn.gui.progress_bar": "A bar that shows progress.",
    "pelarn.gui.radio_box": "A group of radio buttons with a label.",
    "pelarn.gui.rectangle": "A rectangle in pixels.",
    "pelarn.gui.size": "A size (width, height) in pixels.",
    "pelarn.gui.sizer": "Base of the sizers, which place and size the windows of a panel or dialog.",
    "pelarn.gui.slider_number_box": "A field for a number with a slider beside it.",
    "pelarn.gui.static_box": "A frame with a label around a group of controls.",
    "pelarn.gui.static_box_sizer": "A box sizer drawn inside a static box.",
    "pelarn.gui.static_text": "A text label.",
    "pelarn.gui.text_box": "A field for text, on one line or several.",
    "pelarn.gui.timer": "Calls a handler after an interval, once or repeatedly.",
    "pelarn.gui.tree_ctrl": "A tree of labelled items.",
    "pelarn.gui.tree_item_id": "Names one item of a tree control.",
    "pelarn.gui.uv_box": "A pair of fields for a (u, v) value.",
    "pelarn.gui.vector_box": "Three fields for an (x, y, z) value.",
    "pelarn.gui.window": "Base of every window that scripts make or reach: position, size, showing, enabling, deleting and events.",
    "pelarn.gui.window_event_connection": "The connection of a handler to a window's event; disconnect it to stop the calls.",
    # Members of the geometry values, which the module registers without docstrings.
    "pelarn.gui.point.x": "The x coordinate in pixels.",
    "pelarn.gui.point.y": "The y coordinate in pixels.",
    "pelarn.gui.size.width": "The width in pixels.",
    "pelarn.gui.size.height": "The height in pixels.",
    "pelarn.gui.rectangle.x": "The x coordinate of the left edge.",
    "pelarn.gui.rectangle.y": "The y coordinate of the top edge.",
    "pelarn.gui.rectangle.width": "The width in pixels.",
    "pelarn.gui.rectangle.height": "The height in pixels.",
    "pelarn.gui.rectangle.left": "x.",
    "pelarn.gui.rectangle.top": "y.",
    "pelarn.gui.rectangle.right": "x + width - 1, the last column inside.",
    "pelarn.gui.rectangle.bottom": "y + height - 1, the last row inside.",
    "pelarn.gui.rectangle.top_left": "The top left corner.",
    "pelarn.gui.rectangle.top_right": "The top right corner (right, top).",
    "pelarn.gui.rectangle.bottom_left": "The bottom left corner (left, bottom).",
    "pelarn.gui.rectangle.bottom_right": "The bottom right corner (right, bottom).",
    "pelarn.gui.rectangle.pos": "(x, y); setting it moves the rectangle and keeps its size.",
    "pelarn.gui.rectangle.size": "(width, height); setting it keeps the position.",
    "pelarn.gui.rectangle.contains": "Whether the point, or the whole rectangle, lies inside this rectangle.",
    "pelarn.gui.rectangle.inflate": "Grows the rectangle by the size's width on the left and on the right and by its height at the top and at the bottom.",
    "pelarn.gui.gui_color.r": "The red channel, 0 to 255; setting it makes the colour opaque.",
    "pelarn.gui.gui_color.g": "The green channel, 0 to 255; setting it makes the colour opaque.",
    "pelarn.gui.gui_color.b": "The blue channel, 0 to 255; setting it makes the colour opaque.",
    "pelarn.gui.tree_item_id.ok": "Whether the id names an item.",
}

# Special methods are documented by the operation they give a script.
OPERATORS = {
    "__init__": "Constructor.", "__call__": "Calling the object.", "__getitem__": "Reading obj[key].",
    "__setitem__": "Writing obj[key] = value.", "__delitem__": "del obj[key].", "__len__": "len(obj).",
    "__iter__": "Iterating over the object.", "__next__": "The next item of the iteration.",
    "__contains__": "The test x in obj.", "__eq__": "a == b.", "__ne__": "a != b.", "__lt__": "a < b.",
    "__le__": "a <= b.", "__gt__": "a > b.", "__ge__": "a >= b.", "__add__": "a + b.", "__sub__": "a - b.",
    "__mul__": "a * b.", "__truediv__": "a / b.", "__floordiv__": "a // b.", "__neg__": "-a.", "__pos__": "+a.",
    "__iadd__": "a += b.", "__isub__": "a -= b.", "__imul__": "a *= b.", "__itruediv__": "a /= b.",
    "__radd__": "b + a.", "__rsub__": "b - a.", "__rmul__": "b * a.", "__rtruediv__": "b / a.",
    "__bool__": "Truth value of the object.", "__str__": "str(obj).", "__repr__": "repr(obj).",
    "__hash__": "hash(obj), consistent with ==.", "__abs__": "abs(obj).", "__and__": "a & b.", "__or__": "a | b.",
    "__xor__": "a ^ b.", "__invert__": "~a.", "__enter__": "Entering a with block.", "__exit__": "Leaving a with block.",
}


# The compiled modules' names, as signatures print them, and the names scripts
# import instead.
SCRIPT_MODULE_NAMES = [(re.compile(r"(?<![\w.])" + re.escape(compiled) + r"\."), package + ".")
                       for package, compiled, _file, _summary in MODULES]

# A type registered after a function that uses it keeps its C++ name in that
# function's signature: each is mapped to its class.
CPP_TYPE_NAMES = sorted(help_pages_support.cpp_type_names().items(), key=lambda item: -len(item[0]))


def script_names(text):
    """The text with every registered type named as scripts write it."""
    for cpp, python in CPP_TYPE_NAMES:
        if cpp in text:
            text = re.sub(r"(?<![\w:])" + re.escape(cpp) + r"(?![\w:])", python, text)
    for pattern, package in SCRIPT_MODULE_NAMES:
        text = pattern.sub(package, text)
    return text


def split_signature(signature):
    """("(a: int, b: List[int, str]) -> bool") -> (["a: int", "b: List[int, str]"], "bool")."""
    depth, start, params, i = 0, 1, [], 1
    while i < len(signature):
        c = signature[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == "," and depth == 0:
            params.append(signature[start:i].strip())
            start = i + 1
        i += 1
    last = signature[start:i].strip()
    if last:
        params.append(last)
    rest = signature[i + 1:].strip()
    return params, rest[2:].strip() if rest.startswith("->") else ""


def overloads(obj):
    """[(parameters, result), ...] of a callable, one per overload, with the types as
    scripts name them; parameters keep self. None when nothing tells them."""
    records = help_pages_support.overloads(obj)
    if records is not None:
        return [split_signature(script_names(signature)) for signature, _is_method in records]
    try:
        signature = inspect.signature(obj)
    except (TypeError, ValueError):
        return None
    return [split_signature(str(signature))]


def call_signatures(name, obj, drop_self, constructor=False):
    """The lines that show how a script calls obj under the given name."""
    found = overloads(obj)
    if not found:
        return []
    lines = []
    for params, result in found:
        if drop_self and params:
            params = params[1:]
        line = "%s(%s)" % (name, ", ".join(params))
        if result and not constructor:
            line += " -> " + result
        lines.append(line)
    return lines


def property_signature(name, raw):
    """"name: type" of a property, with the type the setter takes when it differs."""
    getter = overloads(raw.fget) if raw.fget is not None else None
    setter = overloads(raw.fset) if raw.fset is not None else None
    if not getter and not setter:
        return []
    shown = getter[0][1] if getter else ""
    line = "%s: %s" % (name, shown or "object")
    if setter:
        taken = [params[-1].split(": ", 1)[-1] for params, _result in setter if params]
        if taken and taken != [shown]:
            line += "  (set from %s)" % " or ".join(taken)
    return [line]


def signature_html(lines):
    if not lines:
        return ""
    return "<pre class=\"signature\">" + "\n".join(html.escape(line) for line in lines) + "</pre>"


def page(title, body, nav_extra=""):
    return (
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>" + html.escape(title) + " - pelarn help</title>\n"
        "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
        "<nav class=\"top\"><a href=\"index.html\">Contents</a> | "
        "<a href=\"scripting.html\">Scripting</a>" + nav_extra + "</nav>\n"
        + body + "\n</body>\n</html>\n")


def doc_text(obj):
    doc = getattr(obj, "__doc__", None)
    if not isinstance(doc, str):
        return ""
    return inspect.cleandoc(doc).strip()


def doc_html(text):
    if not text:
        return "<p class=\"undocumented\">(no description)</p>"
    return "<pre class=\"doc\">" + html.escape(text) + "</pre>"


def is_enum(cls):
    return hasattr(cls, "__members__") and isinstance(getattr(cls, "__members__"), dict)


def kind_of_member(cls, name, raw):
    """The kind of a class member as scripts see it, or None to leave it out."""
    if isinstance(raw, property):
        return "class-wide property" if type(raw).__name__ == "pybind11_static_property" else "property"
    if isinstance(raw, staticmethod):
        return "static method"
    if isinstance(raw, classmethod):
        return "class method"
    if inspect.isclass(raw):
        return "class"
    if callable(raw):
        return "method"
    # Class attributes: constants and enumeration values.
    if type(raw) in (int, float, str, bool) or (is_enum(type(raw)) and type(raw) is not cls):
        return "constant"
    return None


def member_doc(raw):
    if isinstance(raw, (staticmethod, classmethod)):
        return doc_text(raw.__func__)
    if isinstance(raw, property):
        text = doc_text(raw)
        if not text and raw.fget is not None:
            text = doc_text(raw.fget)
        return text
    if type(raw) in (int, float, str, bool):
        return ""
    return doc_text(raw)


def member_signature(dotted, name, kind, raw):
    if kind.endswith("property"):
        return property_signature(name, raw)
    if kind in ("static method", "class method"):
        return call_signatures(dotted + "." + name, raw.__func__, drop_self=False)
    if kind == "method":
        if name == "__init__":
            return call_signatures(dotted, raw, drop_self=True, constructor=True)
        return call_signatures(name, raw, drop_self=True)
    return []


def members_of(cls, dotted):
    """(name, kind, doc, extra, signature lines) of the members the class itself defines."""
    out = []
    enum_values = set(cls.__members__) if is_enum(cls) else set()
    for name, raw in cls.__dict__.items():
        if name in enum_values:
            continue
        if name.startswith("_") and name not in SPECIAL:
            continue
        if name == "__hash__" and raw is None:
            continue
        if name == "__init__" and help_pages_support.overloads(raw) is None:
            continue  # Python's own: the class has no constructor scripts can call
        if is_enum(cls) and (name.startswith("__") or name in ("name", "value")):
            continue  # the enumeration machinery, the same for every enumeration
        kind = kind_of_member(cls, name, raw)
        if kind is None:
            continue
        if kind == "class":
            continue  # nested classes get entries of their own
        extra = ""
        text = member_doc(raw) or SUMMARIES.get(dotted + "." + name) or OPERATORS.get(name, "")
        if kind.endswith("property"):
            extra = "read-only" if raw.fset is None else "read/write"
            if not text and kind.startswith("class-wide"):
                # Python drops the docstrings of class-wide properties, so the
                # reference says what they are: values read from the class itself.
                text = "Read as %s.%s from the class itself; no object is needed." % (cls.__name__, name)
        elif kind == "constant":
            extra = "= " + repr(raw)
        out.append((name, kind, text, extra, member_signature(dotted, name, kind, raw)))
    out.sort(key=lambda m: (m[0] != "__init__", not m[1].endswith("property"), m[0]))
    return out


def nested_classes(cls):
    return sorted((name, raw) for name, raw in cls.__dict__.items()
                  if inspect.isclass(raw) and not name.startswith("_"))


def write_class(out, toc, dotted, cls, depth):
    bases = [b for b in cls.__bases__ if b.__name__ not in ("object", "pybind11_object")]
    kind = "enumeration" if is_enum(cls) else "class"
    heading = "h%d" % min(2 + depth, 4)
    out.append("<section class=\"entry %s\" id=\"%s\">" % (kind, html.escape(dotted)))
    out.append("<%s>%s <code>%s</code></%s>" % (heading, kind, html.escape(dotted), heading))
    toc.append((depth, dotted, kind))
    if bases:
        links = []
        for b in bases:
            target = base_names.get(b)
            links.append("<a href=\"%s\"><code>%s</code></a>" % (html.escape(target[0] + "#" + target[1]), html.escape(target[1]))
                         if target else "<code>%s</code>" % html.escape(b.__name__))
        out.append("<p class=\"bases\">Derived from " + ", ".join(links)
                   + "; the members of the base are available too.</p>")
    out.append(doc_html(doc_text(cls) or SUMMARIES.get(dotted, "")))
    if is_enum(cls):
        out.append("<table class=\"values\"><tr><th>Value</th><th>Number</th></tr>")
        for name, value in cls.__members__.items():
            out.append("<tr id=\"%s\"><td><code>%s</code></td><td>%d</td></tr>"
                       % (html.escape(dotted + "." + name), html.escape(name), int(value)))
        out.append("</table>")
    members = members_of(cls, dotted)
    if members:
        out.append("<dl class=\"members\">")
        for name, kind, text, extra, signature in members:
            member_id = dotted + "." + name
            label = "<code>%s</code> <span class=\"kind\">%s%s</span>" % (
                html.escape(name), kind, (", " + html.escape(extra)) if extra else "")
            out.append("<dt id=\"%s\">%s</dt><dd>%s%s</dd>"
                       % (html.escape(member_id), label, signature_html(signature), doc_html(text)))
        out.append("</dl>")
    out.append("</section>")
    for name, inner in nested_classes(cls):
        write_class(out, toc, dotted + "." + name, inner, depth + 1)


def public_names(module):
    return sorted(name for name in dir(module) if not name.startswith("_"))


# Where each class is documented, so that base classes link across pages.
base_names = {}
for package, compiled, file_name, _summary in MODULES:
    importlib.import_module(package)
    module = importlib.import_module(compiled)
    for name in public_names(module):
        obj = getattr(module, name)
        if inspect.isclass(obj):
            base_names.setdefault(obj, (file_name, package + "." + name))

for package, compiled, file_name, summary in MODULES:
    importlib.import_module(package)
    module = importlib.import_module(compiled)
    body, toc = [], []
    classes, functions, constants = [], [], []
    for name in public_names(module):
        obj = getattr(module, name)
        if inspect.isclass(obj):
            classes.append((name, obj))
        elif inspect.ismodule(obj):
            continue
        elif callable(obj):
            functions.append((name, obj))
        else:
            constants.append((name, obj))
    entries = []
    for name, cls in classes:
        write_class(entries, toc, package + "." + name, cls, 0)
    if functions:
        entries.append("<h2 id=\"functions\">Functions</h2>\n<dl class=\"members\">")
        for name, fn in functions:
            dotted = package + "." + name
            toc.append((0, dotted, "function"))
            entries.append("<dt id=\"%s\"><code>%s</code> <span class=\"kind\">function</span></dt><dd>%s%s</dd>"
                           % (html.escape(dotted), html.escape(dotted),
                              signature_html(call_signatures(dotted, fn, drop_self=False)),
                              doc_html(doc_text(fn) or SUMMARIES.get(dotted, ""))))
        entries.append("</dl>")
    if constants:
        entries.append("<h2 id=\"constants\">Constants</h2>\n<table class=\"values\">"
                       "<tr><th>Name</th><th>Value</th></tr>")
        for name, value in constants:
            dotted = package + "." + name
            toc.append((0, dotted, "constant"))
            shown = repr(value) if type(value) in (int, float, str, bool) else (
                "%s (%d)" % (str(value), int(value)) if hasattr(value, "__int__") else str(value))
            entries.append("<tr id=\"%s\"><td><code>%s</code></td><td><code>%s</code></td></tr>"
                           % (html.escape(dotted), html.escape(dotted), html.escape(shown)))
        entries.append("</table>")

    body.append("<h1>Scripting reference: <code>%s</code></h1>" % html.escape(package))
    body.append("<p>%s Scripts write <code>import %s</code>. This page is generated from the "
                "program's own module when the program is built, so it lists exactly what the "
                "program offers.</p>" % (html.escape(summary), html.escape(package)))
    body.append("<p>%d classes, %d functions, %d constants.</p>" % (len(classes), len(functions), len(constants)))
    body.append("<div class=\"toc\"><h2>Contents</h2><ul class=\"reference-toc\">")
    for depth, dotted, kind in toc:
        if kind == "constant":
            continue
        body.append("<li class=\"depth%d\"><a href=\"#%s\">%s</a> <span class=\"kind\">%s</span></li>"
                    % (depth, html.escape(dotted), html.escape(dotted[len(package) + 1:]), kind))
    if constants:
        body.append("<li><a href=\"#constants\">Constants</a></li>")
    body.append("</ul></div>")
    body.extend(entries)
    others = " | ".join("<a href=\"%s\">%s</a>" % (f, p) for p, _c, f, _s in MODULES)
    with open(os.path.join(HELP_OUTPUT, file_name), "w", encoding="utf-8") as f:
        f.write(page("Scripting reference: " + package, "\n".join(body), " | " + others))


# The shortcut keys: each window's built-in table, then every command by category.
user_text = {name: text for _category, name, text in COMMANDS}
body = ["<h1>Shortcut keys</h1>",
        "<p>Each of these windows has its own table of keys. The tables below are the built-in "
        "keys; <b>File &gt; Shortcut keys setting...</b> changes them, and the program keeps "
        "the changed tables in the per-user folder (<code>~/.pelarn/</code>) in the file named "
        "under each heading. A key works while the focus is in its window (or in a window "
        "inside it); keys of the main window work everywhere except in modal dialogs.</p>"]
for window, file_name, keys in SHORTCUT_TABLES:
    anchor = "keys-" + file_name.split("-")[0]
    body.append("<h2 id=\"%s\">%s</h2>" % (anchor, html.escape(window)))
    body.append("<p>Kept in <code>%s</code>.</p>" % html.escape(file_name))
    body.append("<table class=\"keys\"><tr><th>Key</th><th>Command</th><th>What it does</th></tr>")
    for key, command in keys:
        body.append("<tr><td><kbd>%s</kbd></td><td><code>%s</code></td><td>%s</td></tr>"
                    % (html.escape(key), html.escape(command), html.escape(user_text.get(command, ""))))
    body.append("</table>")
body.append("<h2 id=\"commands\">Every command</h2>")
body.append("<p>Any of these commands can be given a key in the shortcut key dialog, and scripts "
            "run them by name with <a href=\"script_pelarn.html#pelarn.command_manager\">"
            "<code>command_manager.exec</code></a>.</p>")
category = None
for cat, name, text in COMMANDS:
    if cat != category:
        if category is not None:
            body.append("</table>")
        category = cat
        body.append("<h3 id=\"commands-%s\">%s</h3>" % (html.escape(cat.lower().replace(" ", "-")), html.escape(cat)))
        body.append("<table class=\"keys\"><tr><th>Command</th><th>What it does</th></tr>")
    body.append("<tr><td><code>%s</code></td><td>%s</td></tr>" % (html.escape(name), html.escape(text)))
if category is not None:
    body.append("</table>")
with open(os.path.join(HELP_OUTPUT, "shortcut_keys.html"), "w", encoding="utf-8") as f:
    f.write(page("Shortcut keys", "\n".join(body)))
