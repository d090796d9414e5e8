/*
 * Registers file handlers written as Python classes with the document and checks how saving,
 * loading and importing go through them. The tests run scripts in the embedded interpreter,
 * compare what the scripts print with exact text, and look for Python errors in the captured error
 * output. The document chooses a handler by comparing its file type with the ending of the path,
 * here `.names`, and then calls the handler's save or load. The document's handler list is the
 * state the tests share, so the fixture empties it of their types after each one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/document.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

// Takes the tests' handlers out of the document again, so that one left behind cannot be picked
// for a `.names` path in a later test.
class script_file_handler_test : public script_test {
protected:
    void TearDown() override
    {
        // Removal by type takes one handler per call, so it is repeated until ValueError says that
        // none is left; that error is the loop's only way out. Both spellings are needed because
        // types are told apart by case and one test adds a handler for 'Names'.
        run("import pelarn_api as P\n"
            "for t in ('names', 'Names'):\n"
            "    try:\n"
            "        while True: P.get_document().remove_file_handler(t)\n"
            "    except ValueError:\n"
            "        pass\n");
        script_test::TearDown();
    }
};

// A format holding one group name per line.
const char* const names_format = "import pelarn_api as P\n"
                                 "calls = []\n"
                                 "class names_format:\n"
                                 "    file_type = 'names'\n"
                                 "    file_type_for_user = 'Model names'\n"
                                 "    load_supported = True\n"
                                 "    save_supported = True\n"
                                 "    def save(self, path):\n"
                                 "        calls.append(('save', path))\n"
                                 "        with open(path, 'w') as f:\n"
                                 "            f.write('\\n'.join(m.name for m in P.model.root.children))\n"
                                 "        return 'ignored'\n"
                                 "    def load(self, path, importing):\n"
                                 "        calls.append(('load', importing))\n"
                                 "        for n in reversed(open(path).read().split('\\n')):\n"
                                 "            P.group_model.new().name = n\n"
                                 "fmt = names_format()\n"
                                 "d = P.get_document()\n"
                                 "d.add_file_handler(fmt)\n";

// Loading replaces the two groups with the two from the file, while importing adds two more,
// giving 4. A single undo goes back to 2, so the whole import is one history step although the
// handler creates its groups one by one. The string that save returns does not count as a failure.
TEST_F(script_file_handler_test, a_script_format_saves_loads_and_imports_through_the_document)
{
    const std::string path = ::testing::TempDir() + "script_file_handler_test.names";
    // The script continues the one in names_format and uses its `d` and `calls`, so the two must
    // run as one text. `calls[0]` is checked apart from the rest because it holds the path, which
    // has to reach the handler unchanged.
    const script_result r = run(std::string(names_format) +
                                "a = P.group_model.new(); a.name = 'x'\n"
                                "b = P.group_model.new(); b.name = 'y'\n"
                                "d.save('" + path + "')\n"
                                "d.load('" + path + "')\n"
                                "print([m.name for m in P.model.root.children], repr(d.filename))\n"
                                "d.import_other_file('" + path + "')\n"
                                "print(len(P.model.root.children), calls[1:], calls[0] == ('save', '" + path + "'))\n"
                                "P.get_history().undo()\n"
                                "print(len(P.model.root.children))\n");
    EXPECT_EQ(r.out, "['y', 'x'] ''\n4 [('load', False), ('load', True)] True\n2\n") << r.err;
    std::remove(path.c_str());
}

// The class claims to support saving but has no save method, so that call ends in AttributeError,
// while its load raises KeyError itself. The script sees both as RuntimeError with the document's
// own text, and the Python error itself goes to the error output.
TEST_F(script_file_handler_test, python_failures_become_the_failure_texts)
{
    // The split drops what stands before the first ': ' in the message, so only the failure text
    // is compared. Neither call needs a file at that path, as the handler fails before it would
    // open one.
    const script_result r = run("import pelarn_api as P\n"
                                "class broken:\n"
                                "    file_type = 'names'\n"
                                "    file_type_for_user = 'broken'\n"
                                "    load_supported = True\n"
                                "    save_supported = True\n"
                                "    def load(self, path, importing):\n"
                                "        raise KeyError('bad file')\n"
                                "d = P.get_document()\n"
                                "d.add_file_handler(broken())\n"
                                "for f in (lambda: d.save('/tmp/a.names'), lambda: d.load('/tmp/a.names')):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).split(': ', 1)[1])\n");
    EXPECT_EQ(r.out, "Failed to save `/tmp/a.names`\nFailed to load `/tmp/a.names`\n") << r.err;
    EXPECT_NE(r.err.find("AttributeError"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("KeyError: 'bad file'"), std::string::npos) << r.err;
}

// The same object is in the list twice here, once from names_format and once from the script's
// first line. Each removal takes one entry, by position or by keyword, and the third finds nothing
// and raises ValueError.
TEST_F(script_file_handler_test, handlers_are_removed_by_object_one_at_a_time)
{
    const script_result r = run(std::string(names_format) +
                                "d.add_file_handler(fmt)\n"
                                "d.remove_file_handler(fmt)\n"
                                "d.remove_file_handler(handler=fmt)\n"
                                "try:\n"
                                "    d.remove_file_handler(fmt)\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('unknown file handler'))\n");
    EXPECT_EQ(r.out, "True\n") << r.err;
    // Asks the C++ side as well, so that the list itself is seen to be free of the type, not only
    // the script's view of it.
    EXPECT_EQ(doc().find_file_handler("names", true, true), nullptr);
}

// Both objects are accepted when added and fail only when a handler is looked for. 'Names' does
// not match the ending `names`, and the other class lacks the support flags, so reading them
// raises AttributeError. That error is reported and the object passed over, which leaves the load
// with no handler.
TEST_F(script_file_handler_test, unusable_objects_are_never_picked)
{
    const script_result r = run("import pelarn_api as P\n"
                                "class upper:\n"
                                "    file_type = 'Names'\n"
                                "    file_type_for_user = 'upper'\n"
                                "    load_supported = True\n"
                                "    save_supported = True\n"
                                "class no_flags:\n"
                                "    file_type = 'names'\n"
                                "    file_type_for_user = 'no flags'\n"
                                "d = P.get_document()\n"
                                "d.add_file_handler(upper()); d.add_file_handler(no_flags())\n"
                                "try:\n"
                                "    d.load('/tmp/x.names')\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('not supported file type'))\n");
    EXPECT_EQ(r.out, "True\n") << r.err;
    EXPECT_NE(r.err.find("AttributeError"), std::string::npos) << r.err;
}

// The document reads `file_type` while it walks its list, and this property tries to remove its
// own handler at that moment. The removal is refused with "document busy", so the property fails,
// the handler is passed over and the save finds no supported type.
TEST_F(script_file_handler_test, handlers_cannot_change_the_handler_list_while_the_document_walks_it)
{
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "class greedy:\n"
                                "    file_type_for_user = 'greedy'\n"
                                "    load_supported = True\n"
                                "    save_supported = True\n"
                                "    @property\n"
                                "    def file_type(self):\n"
                                "        d.remove_file_handler(self)\n"
                                "        return 'names'\n"
                                "    def save(self, path):\n"
                                "        d.remove_file_handler('names')\n"
                                "g = greedy()\n"
                                "d.add_file_handler(g)\n"
                                "try:\n"
                                "    d.save('/tmp/y.names')\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('not supported file type'))\n"
                                "d.remove_file_handler(g)\n"
                                "print('removed')\n");
    // The word 'removed' shows that the handler was still listed after the walk: had the removal
    // inside the property worked, the last call would have raised ValueError.
    EXPECT_EQ(r.out, "True\nremoved\n") << r.err;
    EXPECT_NE(r.err.find("document busy"), std::string::npos) << r.err;
}

} // namespace
} // namespace pelarn::test
