# Closes top-level windows of another program the way a window manager's close
# button does. Arguments: the program's process id, then window titles. With the one
# argument --window-manager it waits instead until a window manager runs on the
# display (60 seconds at most). Waits for a
# shown window of that process with each title, in order, and sends it
# WM_DELETE_WINDOW until it is gone. Exits non-zero when a window does not show up or
# does not close within 60 seconds. A title written "maximize:TITLE" is first
# maximized the way a window manager's maximize button asks for it, and closed once
# the manager says it is maximized. A title written "move:X:Y:W:H:TITLE" is first
# moved and sized the way a user drags its border: its frame's top-left corner (the
# manager's border and title bar included) to X, Y and its inside to W x H; it is
# closed once the frame is there. A title written "fullscreen:TITLE" is first shown
# full screen the way a user asks the window manager for it, and closed once its
# inside covers the screen: the toolkit heard of that change before the close, since
# a program reads its events in the order the display server sent them.
# Used by the tests that run the windowed program as a child process under Xvfb.
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]

class client_message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

class window_attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("window_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(window_attributes)]
is_viewable = 2
client_message_type = 33
wait_seconds = 60

d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")

# A window can go away between listing it and asking about it: the program closes its
# own windows (a splash, a question) while this looks. Such a request fails with
# BadWindow, which Xlib's own handler answers by ending this process; here the call
# just fails and the window is not the one looked for.
error_handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x.XSetErrorHandler.restype = ctypes.c_void_p
x.XSetErrorHandler.argtypes = [error_handler]
ignore_errors = error_handler(lambda display, event: 0)
x.XSetErrorHandler(ignore_errors)

def windows(w):
    root = ctypes.c_ulong(); parent = ctypes.c_ulong(); children = ctypes.POINTER(ctypes.c_ulong)(); n = ctypes.c_uint()
    if not x.XQueryTree(d, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(n)):
        return []
    found = [children[i] for i in range(n.value)]
    result = []
    for c in found:
        result.append(c)
        result.extend(windows(c))
    return result

cardinal_type = 6

def owner_pid(w):
    actual_type = ctypes.c_ulong(); actual_format = ctypes.c_int(); count = ctypes.c_ulong()
    remaining = ctypes.c_ulong(); data = ctypes.c_void_p()
    atom = x.XInternAtom(d, b"_NET_WM_PID", 0)
    if x.XGetWindowProperty(d, w, atom, 0, 1, 0, cardinal_type, ctypes.byref(actual_type), ctypes.byref(actual_format),
                            ctypes.byref(count), ctypes.byref(remaining), ctypes.byref(data)) != 0:
        return None
    if count.value != 1 or not data.value:
        return None
    return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]

def find(title):
    found = []
    for w in windows(x.XDefaultRootWindow(d)):
        name = ctypes.c_char_p()
        attributes = window_attributes()
        if (x.XFetchName(d, w, ctypes.byref(name)) and name.value == title.encode()
                and x.XGetWindowAttributes(d, w, ctypes.byref(attributes)) and attributes.map_state == is_viewable
                and owner_pid(w) == pid):
            found.append(w)
    return found or None

def window_manager_runs():
    actual_type = ctypes.c_ulong(); actual_format = ctypes.c_int(); count = ctypes.c_ulong()
    remaining = ctypes.c_ulong(); data = ctypes.c_void_p()
    atom = x.XInternAtom(d, b"_NET_SUPPORTING_WM_CHECK", 0)
    window_type = 33
    if x.XGetWindowProperty(d, x.XDefaultRootWindow(d), atom, 0, 1, 0, window_type, ctypes.byref(actual_type),
                            ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(remaining),
                            ctypes.byref(data)) != 0:
        return False
    return count.value == 1

if sys.argv[1:] == ["--window-manager"]:
    deadline = time.time() + wait_seconds
    while not window_manager_runs():
        if time.time() > deadline:
            sys.exit("no window manager")
        time.sleep(0.1)
    sys.exit(0)

atom_type = 4

def maximized(w):
    actual_type = ctypes.c_ulong(); actual_format = ctypes.c_int(); count = ctypes.c_ulong()
    remaining = ctypes.c_ulong(); data = ctypes.c_void_p()
    if x.XGetWindowProperty(d, w, x.XInternAtom(d, b"_NET_WM_STATE", 0), 0, 16, 0, atom_type,
                            ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(count),
                            ctypes.byref(remaining), ctypes.byref(data)) != 0 or not data.value:
        return False
    states = [ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[i] for i in range(count.value)]
    return (x.XInternAtom(d, b"_NET_WM_STATE_MAXIMIZED_VERT", 0) in states
            and x.XInternAtom(d, b"_NET_WM_STATE_MAXIMIZED_HORZ", 0) in states)

def message(w, message_type, data):
    e = client_message()
    e.type = client_message_type
    e.send_event = 1
    e.window = w
    e.message_type = x.XInternAtom(d, message_type, 0)
    e.format = 32
    for i, value in enumerate(data):
        e.data[i] = value
    return e

def maximize(w):
    e = message(w, b"_NET_WM_STATE", [1,  # add
                                       x.XInternAtom(d, b"_NET_WM_STATE_MAXIMIZED_VERT", 0),
                                       x.XInternAtom(d, b"_NET_WM_STATE_MAXIMIZED_HORZ", 0),
                                       1])  # asked by an application
    substructure_redirect_and_notify = (1 << 20) | (1 << 19)
    x.XSendEvent(d, x.XDefaultRootWindow(d), 0, substructure_redirect_and_notify, ctypes.byref(e))
    x.XFlush(d)

def fill_screen(w):
    e = message(w, b"_NET_WM_STATE", [1,  # add
                                       x.XInternAtom(d, b"_NET_WM_STATE_FULLSCREEN", 0), 0,
                                       2])  # asked by the user
    substructure_redirect_and_notify = (1 << 20) | (1 << 19)
    x.XSendEvent(d, x.XDefaultRootWindow(d), 0, substructure_redirect_and_notify, ctypes.byref(e))
    x.XFlush(d)

x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]

def move(w, left, top, width, height):
    north_west_gravity, all_given, asked_by_the_user = 1, 0xf << 8, 2 << 12
    e = message(w, b"_NET_MOVERESIZE_WINDOW", [north_west_gravity | all_given | asked_by_the_user, left, top, width, height])
    substructure_redirect_and_notify = (1 << 20) | (1 << 19)
    x.XSendEvent(d, x.XDefaultRootWindow(d), 0, substructure_redirect_and_notify, ctypes.byref(e))
    x.XFlush(d)

def frame_corner(w):
    # The manager's frame is the child of the root that holds the window.
    root = x.XDefaultRootWindow(d)
    while True:
        r = ctypes.c_ulong(); parent = ctypes.c_ulong(); children = ctypes.POINTER(ctypes.c_ulong)(); n = ctypes.c_uint()
        if not x.XQueryTree(d, w, ctypes.byref(r), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(n)):
            return None
        if parent.value == root:
            break
        w = parent.value
    attributes = window_attributes()
    if not x.XGetWindowAttributes(d, w, ctypes.byref(attributes)):
        return None
    return (attributes.x, attributes.y)

def inside_size(w):
    attributes = window_attributes()
    if not x.XGetWindowAttributes(d, w, ctypes.byref(attributes)):
        return None
    return (attributes.width, attributes.height)

pid = int(sys.argv[1])
for title in sys.argv[2:]:
    to_maximize = title.startswith("maximize:")
    if to_maximize:
        title = title[len("maximize:"):]
    to_fill_screen = title.startswith("fullscreen:")
    if to_fill_screen:
        title = title[len("fullscreen:"):]
    to_move = None
    if title.startswith("move:"):
        left, top, width, height, title = title[len("move:"):].split(":", 4)
        to_move = (int(left), int(top))
        to_size = (int(width), int(height))
    deadline = time.time() + wait_seconds
    w = find(title)
    while w is None and time.time() < deadline:
        time.sleep(0.2)
        w = find(title)
    if w is None:
        sys.exit("no window " + title)
    # Let the toolkit finish showing the window before it is asked to close.
    time.sleep(0.5)
    if to_maximize:
        for target in w:
            maximize(target)
        while not all(maximized(target) for target in w):
            if time.time() > deadline:
                sys.exit("window " + title + " was not maximized")
            time.sleep(0.2)
        # Let the toolkit hear of the new state and size.
        time.sleep(1.0)
    if to_fill_screen:
        for target in w:
            fill_screen(target)
        screen = (x.XDisplayWidth(d, 0), x.XDisplayHeight(d, 0))
        while not all(inside_size(target) == screen for target in w):
            if time.time() > deadline:
                sys.exit("window " + title + " was not shown full screen")
            time.sleep(0.2)
    if to_move:
        for target in w:
            move(target, *to_move, *to_size)
        while not all(frame_corner(target) == to_move and inside_size(target) == to_size for target in w):
            if time.time() > deadline:
                sys.exit("window " + title + " was not moved")
            time.sleep(0.2)
        # Let the toolkit hear of the move.
        time.sleep(1.0)
    # Without a window manager a close sent while the toolkit is still busy starting up
    # can go unanswered; a user would click again, and so does this: the request is
    # repeated until the window is gone.
    deadline = time.time() + wait_seconds
    while w is not None:
        for target in w:
            e = message(target, b"WM_PROTOCOLS", [x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)])
            x.XSendEvent(d, target, 0, 0, ctypes.byref(e))
        x.XFlush(d)
        for _ in range(10):
            time.sleep(0.2)
            w = find(title)
            if w is None:
                break
        if w is not None and time.time() > deadline:
            sys.exit("window " + title + " did not close")
