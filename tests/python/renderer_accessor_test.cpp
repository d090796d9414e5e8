/*
 * Drives the program's renderer from Python through the accessors of pelarn_api, then checks the
 * result both in the script's output and on the C++ renderer itself. Settings written by a script
 * change the renderer at once and announce themselves by name, while images, depth buffers and
 * tone curves are copied in both directions. Effects run apart from the test's thread, and their
 * end event waits in the idle task queue, so a test that starts them has to call finish_run()
 * before it looks for that event. Handlers needed after their script has ended are kept in
 * Python's builtins module.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_manager.h"
#include "core/idle_task_queue.h"
#include "core/static_object_registry.h"
#include "rendering/pelarn_renderer.h"
#include "python/script_test.h"
#include "support/gated_effect.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class renderer_accessor_test : public script_renderer_test {
protected:
    // Looked up on each call and not stored, since a test may replace the registered renderer. One
    // has to be registered, as the pointer is not checked.
    pelarn_renderer& renderer() { return *find_renderer(); }

    // Lets the renderer end its run and fires the queued end event, as the main loop
    // would.
    void finish_run()
    {
        // The wait comes first because the end event is queued by the finishing run; emptying the
        // queue earlier could miss it. The loop also takes tasks that are queued while others run.
        renderer().wait_until_idle(20000);
        while (has_idle_tasks()) run_idle_task();
    }
};

TEST_F(renderer_accessor_test, settings_reach_the_renderer_and_announce_themselves)
{
    // The handler that divides by zero is connected first, so the names collected by the second
    // one show that a failing handler does not stop the others. Eleven settings are assigned,
    // which gives eleven names starting with show_back. The NaN is refused with a ValueError and
    // cache_error keeps its 0.5, a value that a binary float holds exactly.
    const script_result r = run("import pelarn_api as P\n"
                                "r = P.get_renderer(); names = []\n"
                                "c1 = r.connect_property_changed(lambda s, n: 1 / 0)\n"
                                "c2 = r.connect_property_changed(lambda s, n: names.append((type(s).__name__, n)))\n"
                                "r.show_back = False; r.show_shadow = False; r.use_default_light = False\n"
                                "r.exclude_invisible_models = False; r.use_gi = True; r.use_cache = False\n"
                                "r.anti_alias = 3; r.max_trace = 7; r.thread_count = 2; r.sampling_count = 64\n"
                                "r.cache_error = 0.5\n"
                                "print(r.show_back, r.show_shadow, r.use_default_light, r.exclude_invisible_models,\n"
                                "      r.use_gi, r.use_cache, r.anti_alias, r.max_trace, r.thread_count,\n"
                                "      r.sampling_count, r.cache_error)\n"
                                "print(names[0], len(names))\n"
                                "try:\n"
                                "    r.cache_error = float('nan')\n"
                                "except ValueError:\n"
                                "    print('refused', r.cache_error)\n"
                                "c1.disconnect(); c2.disconnect()\n"
                                "try:\n"
                                "    P.renderer()\n"
                                "except TypeError:\n"
                                "    print('no constructor')\n");
    EXPECT_EQ(r.out, "False False False False True False 3 7 2 64 0.5\n"
                     "('renderer', 'show_back') 11\n"
                     "refused 0.5\n"
                     "no constructor\n")
        << r.err;
    // The handler's error goes to the error text only; the assignment that fired the event
    // succeeds and the script runs on.
    EXPECT_NE(r.err.find("ZeroDivisionError"), std::string::npos) << "the failing handler is printed";
    // Read from C++ as well, so a value merely remembered by the accessor would not pass.
    EXPECT_TRUE(renderer().use_gi());
    EXPECT_EQ(renderer().max_trace(), 7);
}

TEST_F(renderer_accessor_test, the_background_accessor_changes_the_renderers_background)
{
    const std::string folder = make_temp_dir("pelarn-renderer-accessor");
    const std::string picture = folder + "/sky.hdr";
    // Six properties are assigned before the names are counted, hence the 6 and above_color as the
    // first. The script saves a small picture itself so that load_image has a real file to read.
    // Infinity and the map type 3 both end in a ValueError, and the printed values show that the
    // earlier intensity and map type stay in force.
    const script_result r = run("import pelarn_api as P\n"
                                "b = P.get_renderer().back; names = []\n"
                                "c = b.connect_property_changed(lambda s, n: names.append((type(s).__name__, n)))\n"
                                "b.above_color = P.color(0.5, 0.25, 1); b.below_color = P.color(0, 1, 0)\n"
                                "b.intensity = 2; b.sampling_count = 8; b.use_ibl = True\n"
                                "b.map_type = P.rendering_back_map_type.probe\n"
                                "print(b.above_color, b.below_color, b.intensity, b.sampling_count, b.use_ibl, b.map_type)\n"
                                "print(names[0], len(names), b.is_image_loaded, repr(b.image_filename))\n"
                                "sky = P.hdri(8, 4)\n"
                                "sky[1, 1] = P.color(1, 1, 1)\n"
                                "sky.save('" + picture + "')\n"
                                "b.load_image('" + picture + "')\n"
                                "print(b.is_image_loaded, b.image_filename.endswith('sky.hdr'))\n"
                                "b.delete_image()\n"
                                "print(b.is_image_loaded)\n"
                                "try:\n"
                                "    b.intensity = float('inf')\n"
                                "except ValueError:\n"
                                "    print('refused', b.intensity)\n"
                                "try:\n"
                                "    b.map_type = P.rendering_back_map_type(3)\n"
                                "except ValueError:\n"
                                "    print('refused', b.map_type)\n"
                                "c.disconnect()\n");
    EXPECT_EQ(r.out, "(0.5, 0.25, 1) (0, 1, 0) 2.0 8 True rendering_back_map_type.probe\n"
                     "('rendering_back', 'above_color') 6 False ''\n"
                     "True True\n"
                     "False\n"
                     "refused 2.0\n"
                     "refused rendering_back_map_type.probe\n")
        << r.err;
    // The refused assignments must not have reached the renderer either.
    EXPECT_EQ(renderer().back().intensity(), 2.0f);
    EXPECT_EQ(renderer().back().map_type(), rendering_back_map_type::probe);
    std::filesystem::remove_all(folder);
}

TEST_F(renderer_accessor_test, images_and_the_tone_curve_cross_by_value)
{
    // Writing a pixel of img changes only the script's copy, so the renderer's pixel stays black
    // until a whole image is assigned. Assigning the 4 by 3 image also changes the renderer's
    // size, and a 2 by 2 depth buffer is then refused for not matching it. The tone curve behaves
    // alike: after add_cp the copy has 3 points and the renderer's curve 2, until the copy is
    // assigned back.
    const script_result r = run("import pelarn_api as P\n"
                                "r = P.get_renderer(); names = []\n"
                                "c = r.connect_property_changed(lambda s, n: names.append(n))\n"
                                "img = r.image\n"
                                "print(img.width, img.height, r.image_width, r.image_height)\n"
                                "img[0, 0] = P.color(1, 0, 0)\n"
                                "print(r.image[0, 0])\n"
                                "small = P.hdri(4, 3); small[3, 2] = P.color(0, 0, 2)\n"
                                "r.image = small\n"
                                "print(r.image_width, r.image_height, r.image[3, 2], 'image' in names)\n"
                                "d = r.depth_buffer; d[1, 1] = 5.0; r.depth_buffer = d\n"
                                "print(r.depth_buffer[1, 1])\n"
                                "try:\n"
                                "    r.depth_buffer = P.depth_buffer(2, 2)\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('invalid depth buffer size!'), r.depth_buffer.width)\n"
                                "t = r.tone; t.add_cp(0.5, 0.8)\n"
                                "print(r.tone.cp_count, t.cp_count)\n"
                                "r.tone = t\n"
                                "print(r.tone.all_cp == t.all_cp)\n"
                                "r.resize_image(6, 5); print(r.image_width, r.image_height)\n"
                                "r.image_width = 8; r.image_height = 2; print(r.image_width, r.image_height)\n"
                                "r.image_width = 20000; r.image_height = 0; print(r.image_width, r.image_height)\n"
                                "try:\n"
                                "    r.resize_image(65536, 65536)\n"
                                "except ValueError:\n"
                                "    print('too large', r.image_width, r.image_height)\n"
                                "c.disconnect()\n");
    // The two ways of resizing treat bad sizes differently. Setting a width of 20000 or a height
    // of 0 is ignored without an error, so "8 2" is printed twice. resize_image raises instead for
    // 65536 by 65536, whose 2^32 pixels would wrap to 0 in 32 bits, and the size again stays 8 by
    // 2.
    EXPECT_EQ(r.out, "400 300 400 300\n"
                     "(0, 0, 0)\n"
                     "4 3 (0, 0, 2) True\n"
                     "5.0\n"
                     "True 4\n"
                     "2 3\n"
                     "True\n"
                     "6 5\n"
                     "8 2\n"
                     "8 2\n"
                     "too large 8 2\n")
        << r.err;
    // The point added by the script has arrived: the two the curve began with and the new one.
    EXPECT_EQ(renderer().tone_curve().cp_count(), 3);
}

TEST_F(renderer_accessor_test, buffer_and_document_changes_are_refused_while_a_render_runs)
{
    const std::string folder = make_temp_dir("pelarn-renderer-busy");
    const std::string picture = folder + "/pic.png";
    // Saved before the render starts, so that the load attempts below name a picture that exists
    // and the busy renderer is the reason for their refusal.
    ASSERT_FALSE(run("import pelarn_api as P\nP.image(2, 2).save('" + picture + "')\n").raised);
    // Holds the run inside the effect until open() is called, which keeps the renderer busy for as
    // long as the script needs. The test owns the effect and deletes it at the end.
    auto* effect = new gated_effect;
    renderer().add_effect(effect);
    ASSERT_TRUE(renderer().apply_effects());
    // Without this wait the script could start before the effects run has got to the gate.
    effect->wait_until_reached();
    ASSERT_TRUE(renderer().is_busy());

    // Thirteen changes are tried: five to the image and depth buffers, two to the background
    // picture, three to the texture, and three to the document and history. Entries without a
    // lambda are bound methods, called by the same loop. One that went through would append False,
    // and one refused for another reason would also count as False, so 13 of 13 needs the busy
    // message each time. The hook and its list go into builtins because the script's own names
    // vanish when it ends.
    const script_result r = run("import pelarn_api as P\n"
                                "r = P.get_renderer(); t = P.texture_image.new()\n"
                                "ended = []\n"
                                "import builtins; builtins.end_hook = r.connect_rendering_end(lambda s: ended.append(s))\n"
                                "builtins.ended = ended\n"
                                "attempts = [lambda: setattr(r, 'image', P.hdri(2, 2)),\n"
                                "            lambda: setattr(r, 'depth_buffer', r.depth_buffer),\n"
                                "            lambda: setattr(r, 'image_width', 10), lambda: setattr(r, 'image_height', 10),\n"
                                "            lambda: r.resize_image(10, 10),\n"
                                "            lambda: r.back.load_image('" + picture + "'), lambda: r.back.delete_image(),\n"
                                "            lambda: t.load('" + picture + "'), t.unload, t.reload,\n"
                                "            P.get_document().init, lambda: P.get_document().load('x.pelarn'),\n"
                                "            P.get_history().clear]\n"
                                "refused = []\n"
                                "for f in attempts:\n"
                                "    try:\n"
                                "        f()\n"
                                "        refused.append(False)\n"
                                "    except RuntimeError as e:\n"
                                "        refused.append(str(e).endswith('renderer busy'))\n"
                                "print(refused.count(True), len(refused), r.image_width, r.image.width, t.is_alive)\n");
    // Reading is still allowed while busy: both widths are 400 as before, and the texture is alive
    // because neither the document nor the history was cleared.
    EXPECT_EQ(r.out, "13 13 400 400 True\n") << r.err;

    // Opens the gate first; waiting for the renderer before that would never see it become idle.
    effect->open();
    finish_run();
    EXPECT_FALSE(renderer().is_busy());
    EXPECT_EQ(renderer().image_width(), 400);
    // One run gives one end event, whose sender arrives as a renderer accessor. The hook is
    // disconnected and the names deleted so that later scripts do not find them, and the width
    // refused before can now be set.
    const script_result after = run("import builtins\n"
                                    "print(len(builtins.ended), type(builtins.ended[0]).__name__)\n"
                                    "builtins.end_hook.disconnect(); del builtins.end_hook, builtins.ended\n"
                                    "import pelarn_api as P\n"
                                    "P.get_renderer().image_width = 10; print(P.get_renderer().image_width)\n");
    EXPECT_EQ(after.out, "1 renderer\n10\n") << after.err;
    // Taken out of the renderer before it is deleted, so the renderer is not left with a pointer
    // to freed memory. The run is over by now, so nothing is still using it.
    renderer().remove_effect(effect);
    delete effect;
    std::filesystem::remove_all(folder);
}

TEST_F(renderer_accessor_test, the_rendering_actions_run_the_render_commands)
{
    std::vector<std::string> ran;
    // In the order the scripts call the actions, so one comparison checks both the names and the
    // sequence. Two differ from the method names: stop() runs stop_rendering and apply_effects()
    // runs apply_rendering_effects.
    const std::vector<std::string> commands = {"render_selections", "render_all", "stop_rendering",
                                               "apply_rendering_effects"};
    // Tried first with the commands not registered: the four calls must then pass quietly and not
    // raise.
    const script_result unregistered = run("import pelarn_api as P\nr = P.get_renderer()\n"
                                           "r.render_selections(); r.render_all(); r.stop(); r.apply_effects()\n");
    EXPECT_FALSE(unregistered.raised) << unregistered.err;
    // The name is captured by copy because the action runs after the loop has moved on. ran is
    // captured by reference, so the commands have to be removed before this test returns.
    for (const std::string& name : commands)
        command_manager::instance().add(name, name, "Rendering", [&ran, name] { ran.push_back(name); });
    const script_result r = run("import pelarn_api as P\nr = P.get_renderer()\n"
                                "r.render_selections(); r.render_all(); r.stop(); r.apply_effects()\n");
    for (const std::string& name : commands) command_manager::instance().remove(name);
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_EQ(ran, commands);
}

TEST_F(renderer_accessor_test, start_and_effect_events_reach_their_handlers)
{
    // The handlers use the bare name seen, which Python finds in builtins when the script's
    // globals have no such name. That is why they still work when the events fire after this
    // script has ended.
    const script_result r = run("import pelarn_api as P, builtins\n"
                                "r = P.get_renderer(); builtins.seen = []\n"
                                "builtins.hooks = [r.connect_rendering_start(lambda s: seen.append('start')),\n"
                                "                  r.connect_effect_start(lambda s: seen.append('effects')),\n"
                                "                  r.connect_rendering_end(lambda s: seen.append('end'))]\n");
    ASSERT_FALSE(r.raised) << r.err;
    // Started from C++ after the script has finished, so the handlers are called outside any
    // script run.
    ASSERT_TRUE(renderer().apply_effects());
    finish_run();
    const script_result after = run("import builtins\n"
                                    "print(builtins.seen)\n"
                                    "for h in builtins.hooks: h.disconnect()\n"
                                    "del builtins.hooks, builtins.seen\n");
    // Applying effects renders nothing, so the rendering start handler stays silent, while the end
    // event is shared by both kinds of run.
    EXPECT_EQ(after.out, "['effects', 'end']\n") << after.err;
}

TEST_F(renderer_accessor_test, an_accessor_kept_past_its_renderer_raises)
{
    // Both accessors are kept in builtins to outlive the script. The background's accessor is kept
    // separately because it too depends on the renderer being alive.
    ASSERT_FALSE(run("import pelarn_api as P, builtins\n"
                     "builtins.kept = P.get_renderer(); builtins.kept_back = builtins.kept.back\n")
                     .raised);
    // The new renderer is made while the old one still holds its memory, so it cannot
    // take the old one's address.
    pelarn_renderer* old = find_renderer();
    // Unregistered before the new one is registered, so that a lookup finds the new renderer and
    // not the one about to be deleted.
    static_object_registry::instance().remove_static_object(old);
    register_renderer();
    delete old;
    // Both reads must raise although a new renderer is registered by now: a kept accessor belongs
    // to the renderer it was made for and does not pass over to its successor.
    const script_result r = run("import builtins\n"
                                "for f in (lambda: builtins.kept.use_gi, lambda: builtins.kept_back.intensity):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).endswith('the renderer of the proxy has been deleted!'))\n"
                                "del builtins.kept, builtins.kept_back\n");
    EXPECT_EQ(r.out, "True\nTrue\n") << r.err;
}

} // namespace
} // namespace pelarn::test
