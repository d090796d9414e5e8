/*
 * Checks the life of item accessors and of the watches that notice when an item leaves the
 * document, then names, property handlers, connections, and the conversion of C++ items to Python.
 * The common rule is that death is final: once an item is removed, its accessors and watches stay
 * dead even when an undo puts the same item back, and a new accessor is needed. Tests of copying
 * and watching work on the C++ classes directly, the others mostly through scripts whose printed
 * text is compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "python/document_data_proxy.h"
#include "python/document_item_watch.h"
#include "python/event_connection.h"
#include "python/object_to_python.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"
#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class document_data_proxy_test : public script_test {};

TEST_F(document_data_proxy_test, accessors_die_with_their_item_and_stay_dead_after_undo)
{
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.new_test_item('a')\n"
                                "b = P.new_test_item('b')\n"
                                "same = [x for x in [a] ][0]\n"
                                "P.remove_test_item(a)\n"
                                "print(a.is_alive, same.is_alive, b.is_alive)\n"
                                "P.get_history().undo()\n"
                                "print(a.is_alive)\n"
                                "try:\n"
                                "    a.name\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).endswith('the real object of the proxy has been deleted!'))\n"
                                "P.get_history().redo()\n"
                                "P.get_history().undo()\n"
                                "print(a.is_alive, hash(a) == 0)\n");
    // The accessor `a` stays dead through the undo, the redo and the second undo. Its `is_alive`
    // and hash can still be read, the hash as 0, while reading the name raises.
    EXPECT_EQ(r.out, "False False True\nFalse\nTrue\nFalse True\n") << r.err;
    ASSERT_EQ(doc().data_list().size(), 2u) << "the undo put the item back";
}

// Every watch of the process shares one slot of the document: a removal tells the
// watches of the removed items alone, each once, also when a watch's handler destroys
// another watch of the same item, and the watches of other items keep theirs.
TEST_F(document_data_proxy_test, watches_share_one_document_slot_and_hear_only_their_items_removal)
{
    auto* kept = new script_item;
    auto* removed = new script_item;
    doc().add_data(kept);
    doc().add_data(removed);
    // Made before the slots are counted, so that the shared slot already exists and the 200
    // watches below must add none.
    const py::document_item_watch first(removed);
    const std::size_t slots = doc().data_list_changed.num_slots();
    std::vector<std::unique_ptr<py::document_item_watch>> many;
    // Odd numbers watch `kept` and even ones `removed`, 100 each: after the removal watch 0 holds
    // null and watch 1 still holds `kept`.
    for (int i = 0; i < 200; ++i) many.push_back(std::make_unique<py::document_item_watch>(i % 2 ? kept : removed));
    EXPECT_EQ(doc().data_list_changed.num_slots(), slots) << "no slot of its own for a watch";

    int told = 0;
    // Declared before the watch whose handler refers to it, so it outlives that handler; it is
    // filled further down, once that watch exists.
    std::unique_ptr<py::document_item_watch> doomed;
    // Its handler destroys a watch of the same item that has not been told yet.
    const py::document_item_watch destroying(removed, [&] {
        ++told;
        doomed.reset();
    });
    doomed = std::make_unique<py::document_item_watch>(removed, [&] { ++told; });
    // A copy takes the handler along and is told on its own. Its handler resets `doomed` a second
    // time, which does nothing to an empty pointer.
    const py::document_item_watch copied(destroying);
    doc().remove_data(removed);
    EXPECT_EQ(first.item(), nullptr);
    EXPECT_EQ(copied.item(), nullptr);
    for (std::size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(many[i]->item(), i % 2 ? kept : nullptr) << "watch " << i;
    // `destroying` and `copied` add one each. Had `doomed` been told before it was destroyed, the
    // count would be 3.
    EXPECT_EQ(told, 2) << "both copies of the handler once, none of the destroyed watch";
    EXPECT_EQ(doomed, nullptr);
    hist().undo();
    EXPECT_EQ(first.item(), nullptr) << "never turns back";
}

TEST_F(document_data_proxy_test, a_copy_of_a_flagged_accessor_stays_dead)
{
    // The item stays in the document throughout, so the accessors are dead through the flag alone.
    // Copying and assigning both carry the flag over, even onto an accessor that was alive, while
    // a new accessor of the same item starts alive.
    auto* item = new script_item;
    doc().add_data(item);
    py::document_data_proxy flagged(item);
    flagged.set_deleted();
    const py::document_data_proxy copy(flagged);
    EXPECT_FALSE(copy.is_alive());
    py::document_data_proxy assigned(item);
    assigned = flagged;
    EXPECT_FALSE(assigned.is_alive());
    EXPECT_TRUE(py::document_data_proxy(item).is_alive());
}

TEST_F(document_data_proxy_test, an_item_outside_the_document_gives_a_dead_accessor)
{
    // This item lives on the stack and is never added, so its accessor is dead from the start,
    // with the same message as for a removed item. A null item is allowed too, and hashes to 0
    // without throwing.
    script_item outside;
    const py::document_data_proxy p(&outside);
    EXPECT_FALSE(p.is_alive());
    EXPECT_THROW_MESSAGE(p.name(), std::logic_error, "the real object of the proxy has been deleted!");
    EXPECT_EQ(py::document_data_proxy(nullptr).hash(), 0u);
}

TEST_F(document_data_proxy_test, equal_accessors_work_as_dictionary_keys)
{
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.new_test_item('a')\n"
                                "b = P.new_test_item('b')\n"
                                "a2 = [o for o in (a,)][0]\n"
                                "d = {a: 1}\n"
                                "print(a == a2, a != b, a is not a2, d[a2], a == None)\n"
                                "P.remove_test_item(a); P.remove_test_item(b)\n"
                                "print(a == b, hash(a) == hash(b) == 0)\n");
    // Accessors of different items become equal once both are dead. They must then share a hash as
    // well, because Python requires equal keys to have equal hashes; both give 0.
    EXPECT_EQ(r.out, "True True False 1 False\nTrue True\n") << r.err;
}

TEST_F(document_data_proxy_test, name_is_undoable_and_select_is_not_recorded)
{
    run("import pelarn_api as P\nP.get_history().clear()\n");
    // Creating the item is itself a step, so the history is cleared after it. The undo that
    // follows `select` then returns False and leaves the selection on. Setting the name to 'b'
    // twice records one step: the first undo gives 'a' back and the second finds nothing.
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "h.clear()\n"
                                "a = P.new_test_item('a')\n"
                                "h.clear()\n"
                                "a.select = True\n"
                                "print(h.undo(), a.select)\n"
                                "a.name = 'b'\n"
                                "a.name = 'b'\n"
                                "print(h.undo(), a.name, h.undo(), a.id > 0)\n");
    EXPECT_EQ(r.out, "False True\nTrue a False True\n") << r.err;
}

// A name that a document file cannot hold is refused where the script sets it, as a
// value out of its domain is (ValueError), and the item keeps its name and history.
TEST_F(document_data_proxy_test, a_name_a_document_cannot_hold_raises_value_error_and_changes_nothing)
{
    // The backslashes are doubled so that Python, not C++, decodes the escapes. `split` cuts the
    // text before the first colon and leaves the reason to compare. The last name shows that a
    // control character such as U+0007 is accepted, and that one undo leads back to 'a'.
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "a = P.new_test_item('a')\n"
                                "h.clear()\n"
                                "for bad in ('x\\0y', '\\ufffe', '\\uffff'):\n"
                                "    try:\n"
                                "        a.name = bad\n"
                                "    except ValueError as e:\n"
                                "        print(str(e).split(': ', 1)[1])\n"
                                "a.name = 'bell\\x07'\n"
                                "print(repr(a.name), h.undo(), a.name)\n");
    const std::string refusal = "a name cannot hold NUL, U+FFFE or U+FFFF, which a document cannot carry\n";
    EXPECT_EQ(r.out, refusal + refusal + refusal + "'bell\\x07' True a\n") << r.err;
}

// Names are kept as bytes and cross as file names do: a byte that is not UTF-8 reads
// as its surrogate escape, and that str set back gives the byte. A surrogate that
// stands for no byte, or escapes that spell UTF-8 text, would read back as another
// str: ValueError naming the problem, where pybind11 gave a TypeError of the type.
TEST_F(document_data_proxy_test, names_cross_as_bytes_and_a_lone_surrogate_raises_value_error)
{
    // An escape is U+DC00 plus the byte, so U+DCE9 is byte E9, and the name given as bytes reads
    // back with U+DC83 for each byte 83. U+DC41 is refused because byte 41 is plain ASCII. U+DCC3
    // with U+DCA9 spells the UTF-8 bytes of one letter, so that text itself must be given. In the
    // last pair the first surrogate, U+D83C, is the one named. The final line shows that no
    // refusal changed the name.
    const script_result r = run("import os, pelarn_api as P\n"
                                "a = P.new_test_item('a')\n"
                                "a.name = 'caf\\udce9 \\u65e5 \\U0001f3a8'\n"
                                "print(ascii(a.name), os.fsencode(a.name))\n"
                                "a.name = b'\\x83e\\x83N'\n"
                                "print(ascii(a.name))\n"
                                "for bad in ('x\\ud800', '\\udfff', '\\udc41', '\\udcc3\\udca9', '\\ud83c\\udfa8'):\n"
                                "    try:\n"
                                "        a.name = bad\n"
                                "    except ValueError as e:\n"
                                "        print(str(e).split(': ', 1)[1])\n"
                                "print(ascii(a.name))\n");
    const std::string lone = "a name cannot hold the lone surrogate ";
    const std::string only = ": only U+DC80..U+DCFF, which stand for bytes that are not UTF-8\n";
    EXPECT_EQ(r.out, "'caf\\udce9 \\u65e5 \\U0001f3a8' b'caf\\xe9 \\xe6\\x97\\xa5 \\xf0\\x9f\\x8e\\xa8'\n"
                     "'\\udc83e\\udc83N'\n" +
                         lone + "U+D800" + only + lone + "U+DFFF" + only + lone + "U+DC41" + only +
                         "a name cannot hold surrogate escapes of bytes that are UTF-8 text: give the text itself\n" +
                         lone + "U+D83C" + only + "'\\udc83e\\udc83N'\n")
        << r.err;
    ASSERT_EQ(document::instance().data_list().size(), 1u);
    // The literal is split because a C++ hex escape takes in all hex digits that follow it, and
    // the letter e is one.
    EXPECT_EQ(document::instance().data_list()[0]->name(), "\x83" "e\x83N");
}

TEST_F(document_data_proxy_test, property_handlers_get_the_accessor_and_the_name_and_outlive_their_connection_object)
{
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.new_test_item('a')\n"
                                "seen = []\n"
                                "P.new_test_item('other').connect_property_changed(lambda s, n: seen.append('other'))\n"
                                "a.connect_property_changed(lambda sender, name: seen.append((sender == a, name)))\n"
                                "a.name = 'b'\n"
                                "a.select = True\n"
                                "a.value = 2\n"
                                "print(seen)\n");
    // The script keeps none of the connection objects, yet the handler on `a` still runs. The
    // handler on the other item stays silent, as it hears the changes of its own item alone.
    EXPECT_EQ(r.out, "[(True, 'name'), (True, 'select'), (True, 'value')]\n") << r.err;
}

TEST_F(document_data_proxy_test, a_failing_handler_is_printed_and_the_signal_goes_on)
{
    // The two failing handlers are connected before the one that records, so the recorded names
    // prove that the signal went past them. `sys.exit` matters because SystemExit is not an
    // ordinary Exception and would otherwise end the run. The second change shows that a handler
    // stays connected after it failed.
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.new_test_item('a')\n"
                                "seen = []\n"
                                "def bad(s, n):\n"
                                "    raise KeyError('handler broke')\n"
                                "def leaves(s, n):\n"
                                "    import sys; sys.exit(5)\n"
                                "a.connect_property_changed(bad)\n"
                                "a.connect_property_changed(leaves)\n"
                                "a.connect_property_changed(lambda s, n: seen.append(n))\n"
                                "a.name = 'x'\n"
                                "a.name = 'y'\n"
                                "print(seen, a.name)\n");
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(r.out, "['name', 'name'] y\n");
    EXPECT_NE(r.err.find("KeyError: 'handler broke'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SystemExit: 5"), std::string::npos) << r.err;
}

// A handler that sets the property it watches recurses to Python's limit: the error
// is printed where the script's errors go, as any handler error is (not as a dump of
// the bare object on the process's own error stream), and the run goes on.
TEST_F(document_data_proxy_test, a_handler_recursing_to_the_limit_is_printed_as_an_error)
{
    // Must exist before the script runs, to catch what goes to the process's own error stream and
    // not to the script's.
    stderr_capture process_errors;
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.new_test_item('a')\n"
                                "def again(s, n):\n"
                                "    s.value = s.value + 1\n"
                                "a.connect_property_changed(again)\n"
                                "a.value = 1\n"
                                "print('went on', a.value > 100)\n");
    const std::string printed = process_errors.text();
    EXPECT_FALSE(r.raised);
    // The value passes 100 because every nested call sets it before the limit is reached, and
    // those assignments stay.
    EXPECT_EQ(r.out, "went on True\n");
    EXPECT_NE(r.err.find("RecursionError: maximum recursion depth exceeded"), std::string::npos) << r.err;
    // Both phrases come from Python's fallback for an error it can't print through `sys.stderr`,
    // so they must be absent from both streams.
    for (const char* dump : {"object address", "lost sys.stderr"}) {
        EXPECT_EQ(r.err.find(dump), std::string::npos) << r.err;
        EXPECT_EQ(printed.find(dump), std::string::npos) << printed;
    }
}

TEST_F(document_data_proxy_test, connections_disconnect_once_and_go_quiet_when_the_item_leaves)
{
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.new_test_item('a')\n"
                                "seen = []\n"
                                "c = a.connect_property_changed(lambda s, n: seen.append(n))\n"
                                "print(type(c).__name__, c.connected)\n"
                                "c.disconnect(); c.disconnect()\n"
                                "a.name = 'b'\n"
                                "print(c.connected, seen)\n"
                                "d = a.connect_property_changed(lambda s, n: seen.append(n))\n"
                                "P.remove_test_item(a)\n"
                                "print(d.connected)\n"
                                "d.disconnect()\n"
                                "print(d.connected)\n");
    // A second `disconnect` does nothing. Removing the item ends the connection without a call, so
    // `connected` is already False, and disconnecting after that is allowed too.
    EXPECT_EQ(r.out, "document_data_event_connection True\nFalse []\nFalse\nFalse\n") << r.err;
}

TEST_F(document_data_proxy_test, conversion_picks_the_class_by_its_registered_name)
{
    namespace pb = pybind11;
    // No script runs in this test, so the interpreter has to be started here, before the first
    // pybind11 object is made.
    python_interpreter::instance().start();
    auto* item = new script_item;
    doc().add_data(item);
    script_item outside;
    const pb::object in_document = py::object_to_python(item);
    EXPECT_EQ(pb::str(pb::type::of(in_document).attr("__name__")).cast<std::string>(), "test_item");
    EXPECT_TRUE(in_document.attr("is_alive").cast<bool>());
    // Each conversion makes a new Python object: two accessors of one item are equal but not
    // identical, so scripts should compare them with `==` and not with `is`.
    EXPECT_TRUE(in_document.equal(py::object_to_python(item)));
    EXPECT_FALSE(in_document.is(py::object_to_python(item)));
    // An item outside the document still converts, to a dead accessor. None is the result for a
    // null pointer and for a class that has no accessor.
    EXPECT_FALSE(py::object_to_python(&outside).attr("is_alive").cast<bool>());
    EXPECT_TRUE(py::object_to_python(nullptr).is_none());
    // A registered class without an accessor.
    accessorless_item plain;
    EXPECT_TRUE(py::object_to_python(&plain).is_none());
}

} // namespace
} // namespace pelarn::test
