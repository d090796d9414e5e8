// Keeps the window library non-empty while its folders are still being filled.
namespace pelarn { void gui_library_anchor() {} }
