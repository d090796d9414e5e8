// The script class `timer`.
#include "python/gui/gui_script_test.h"

namespace pelarn::test {

// Scripts create timers and connect Python handlers to them, then the tests pump the event loop so
// that ticks can arrive. State passes between the separate scripts through `kept`, which also
// holds the timer, since a timer stops once its last reference goes. Tests first wait for a count
// or a call list to reach a mark, then in several cases pump further to show that nothing more is
// added.
class timer_test : public gui_script_test {
protected:
    // Pumps events until the Python expression prints "True".
    bool wait_for(const std::string& condition, int timeout_ms = 3000)
    {
        // The condition is evaluated anew on each poll and its printed text compared, so it must
        // yield a real bool: a bare count of 3 prints "3" and would never match.
        return pump_until([&] { return value(condition) == "True"; }, timeout_ms);
    }
};

TEST_F(timer_test, a_running_timer_calls_its_handlers_until_stopped)
{
    // Connecting the same handler again returns False. Before the first start the interval reads
    // 0, and start() itself returns True.
    const gui_script_result r = run("t = timer.new()\n"
                                    "kept['t'] = t\n"
                                    "kept['n'] = 0\n"
                                    "def tick():\n"
                                    "    kept['n'] += 1\n"
                                    "print(t.connect(tick), t.connect(tick), t.has_connection(tick), t.is_running, "
                                    "t.interval, t.is_one_shot, end=' ')\n"
                                    "print(t.start(10, False), t.is_running, t.interval, t.is_one_shot, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True False True False 0 False True True 10 False");
    ASSERT_TRUE(wait_for("kept['n'] >= 3"));
    // The second stop() shows that stopping a stopped timer does not raise. The count is saved in
    // the same script, before more events are pumped, so any late tick would make the two numbers
    // differ.
    ASSERT_FALSE(run("kept['t'].stop()\nkept['t'].stop()\nkept['stopped_at'] = kept['n']").raised);
    pump_events(10);
    EXPECT_EQ(value("kept['n'] == kept['stopped_at'], kept['t'].is_running"), "True False");
}

TEST_F(timer_test, a_one_shot_timer_calls_once_and_stops)
{
    ASSERT_FALSE(run("t = timer.new()\nkept['t'] = t\nkept['n'] = 0\n"
                     "t.connect(handler=lambda: kept.__setitem__('n', kept['n'] + 1))\n"
                     "t.start(milliseconds=5, one_shot=True)")
                     .raised);
    ASSERT_TRUE(wait_for("kept['n'] == 1"));
    // Pumping on after the first call gives a timer that wrongly repeats the chance to raise the
    // count to 2.
    pump_events(10);
    EXPECT_EQ(value("kept['n'], kept['t'].is_running, kept['t'].is_one_shot"), "1 False True");
}

TEST_F(timer_test, connections_follow_python_equality)
{
    // Python builds a new bound method at each `o.m`, equal to the last but not the same object.
    // Matching by identity would accept the second connect and fail to find the handler on
    // disconnect.
    const gui_script_result r = run("class owner:\n"
                                    "    def m(self):\n"
                                    "        pass\n"
                                    "o = owner()\n"
                                    "t = timer.new()\n"
                                    "print(t.connect(o.m), t.connect(o.m), t.has_connection(o.m), end=' ')\n"
                                    "t.disconnect(o.m)\n"
                                    "print(t.has_connection(o.m), t.has_connection(print), end=' ')\n"
                                    "try:\n"
                                    "    t.disconnect(handler=o.m)\n"
                                    "except ValueError:\n"
                                    "    print('ValueError', end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True False True False False ValueError");
}

TEST_F(timer_test, a_raising_handler_stops_neither_the_others_nor_the_timer)
{
    // `bad` is connected first, so the count grows only if the notification goes on past the
    // exception. Reaching 2 also needs the timer to survive the first failing tick.
    ASSERT_FALSE(run("t = timer.new()\nkept['t'] = t\nkept['n'] = 0\n"
                     "def bad():\n"
                     "    raise RuntimeError('tick failed')\n"
                     "t.connect(bad)\n"
                     "t.connect(lambda: kept.__setitem__('n', kept['n'] + 1))\n"
                     "t.start(5, False)")
                     .raised);
    EXPECT_TRUE(wait_for("kept['n'] >= 2"));
    EXPECT_EQ(value("kept['t'].is_running"), "True");
}

TEST_F(timer_test, dropping_the_last_reference_stops_the_timer)
{
    ASSERT_FALSE(run("t = timer.new()\nkept['t'] = t\nkept['n'] = 0\n"
                     "t.connect(lambda: kept.__setitem__('n', kept['n'] + 1))\n"
                     "t.start(5, False)")
                     .raised);
    ASSERT_TRUE(wait_for("kept['n'] >= 1"));
    ASSERT_FALSE(run("del kept['t']\nimport gc\ngc.collect()\nkept['at'] = kept['n']").raised);
    pump_events(20);
    EXPECT_EQ(value("kept['n'] == kept['at']"), "True");
}

TEST_F(timer_test, a_handler_may_drop_the_last_reference_to_its_own_timer)
{
    // Only `kept` refers to the timer, so popping it drops the last reference.
    ASSERT_FALSE(run("kept['t'] = timer.new()\nkept['calls'] = []\n"
                     "def drop():\n"
                     "    kept['calls'].append('drop')\n"
                     "    kept.pop('t', None)\n"
                     "kept['t'].connect(drop)\n"
                     "kept['t'].connect(lambda: kept['calls'].append('after'))\n"
                     "kept['t'].start(5, False)")
                     .raised);
    // Both entries come from one tick: the handler after `drop` is still called although the last
    // reference in `kept` has gone.
    ASSERT_TRUE(wait_for("len(kept['calls']) >= 2"));
    pump_events(20);
    // The timer went with its last reference after the notification: no more calls.
    EXPECT_EQ(value("kept['calls']"), "['drop', 'after']");
}

TEST_F(timer_test, a_handler_disconnecting_a_later_one_ends_the_loop_with_an_index_error)
{
    ASSERT_FALSE(run("t = timer.new()\nkept['t'] = t\nkept['calls'] = []\n"
                     "def second():\n"
                     "    kept['calls'].append('second')\n"
                     "def first():\n"
                     "    kept['calls'].append('first')\n"
                     "    if t.has_connection(second):\n"
                     "        t.disconnect(second)\n"
                     "        t.connect(lambda: kept['calls'].append('new'))\n"
                     "t.connect(first)\n"
                     "t.connect(second)\n"
                     "t.start(5, False)")
                     .raised);
    // On the first tick `first` removes `second` and connects the lambda, which takes the second
    // place and is called in that same tick. The next tick starts with `first` again, giving
    // first, new, first; walking a copy of the handlers would have called `second`.
    ASSERT_TRUE(wait_for("len(kept['calls']) >= 3"));
    ASSERT_FALSE(run("kept['t'].stop()").raised);
    // Only three entries are compared because more ticks may come in before the stop.
    EXPECT_EQ(value("kept['calls'][:3]"), "['first', 'new', 'first']");
}

TEST_F(timer_test, start_restarts_with_the_new_interval_and_refuses_negative_ones)
{
    // The `if` runs both starts, and the tuple is built only when each returns True, so the second
    // start has to succeed on a running timer and replace 50 with 20.
    EXPECT_EQ(value("[(t.interval, t.is_one_shot, t.is_running) for t in [timer.new()] "
                    "if t.start(50, False) and t.start(20, True)]"),
              "[(20, True, True)]");
    EXPECT_EQ(raised_by("timer.new().start(-1, False)").substr(0, 11), "ValueError:");
    EXPECT_EQ(raised_by("timer()").substr(0, 10), "TypeError:");
    // Zero is the lowest interval accepted, while -1 is refused.
    EXPECT_EQ(value("[t.start(0, True) for t in [timer.new()]]"), "[True]");
}

} // namespace pelarn::test
