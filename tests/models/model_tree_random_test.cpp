// Random sequences of tree operations, each one undo step, taken back one by one to
// the start and made again to the end: every state must come back bit for bit.
#include <functional>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "models/model_test_fixture.h"
#include "models/model_tree_operations.h"

namespace pelarn::test {
namespace {

constexpr int steps_per_run = 150;
// Copies of copies grow the tree fast; past this size the runs stop copying.
constexpr int copy_limit = 100;

// Every random choice of a run is drawn from one generator seeded with the test parameter, so a
// failing seed can be repeated. Adding, removing or reordering draws changes the whole sequence
// that follows.
class model_tree_random_test : public model_test, public ::testing::WithParamInterface<unsigned int> {
protected:
    // Counts up through a run, so inserted models get different names; copies repeat the name of
    // their source.
    int next_name = 0;
    std::mt19937 rng{GetParam()};

    // Both bounds are inclusive, and lo must not exceed hi.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    matrix random_matrix()
    {
        // The scale stays between 0.5 and 2 and the rotation axis has a y component of 1, so
        // neither a zero scale nor a zero axis can arise.
        matrix m;
        m.equally_scale(std::uniform_real_distribution<float>(0.5f, 2.0f)(rng));
        m.rotate(vector(static_cast<float>(uniform(-3, 3)), 1.0f, static_cast<float>(uniform(-3, 3))),
                 static_cast<float>(uniform(-170, 170)));
        m.translate(vector(static_cast<float>(uniform(-50, 50)), static_cast<float>(uniform(-50, 50)),
                           static_cast<float>(uniform(-50, 50))));
        return m;
    }

    std::vector<int> random_values()
    {
        std::vector<int> values(static_cast<std::size_t>(uniform(0, 4)));
        for (int& v : values) v = uniform(-9, 9);
        return values;
    }

    std::vector<model*> tree() { return model::all(); }

    model* any_model() { return pick(tree()); }
    // Relies on model::all() listing the root first. Gives null when the root is the only model
    // left, which callers have to check.
    model* any_but_root()
    {
        std::vector<model*> list = tree();
        list.erase(list.begin());
        return list.empty() ? nullptr : pick(list);
    }
    std::vector<element_model*> element_models()
    {
        std::vector<element_model*> list;
        for (model* m : tree()) {
            if (auto* e = dynamic_cast<element_model*>(m)) list.push_back(e);
        }
        return list;
    }
    // The list must not be empty, since uniform(0, -1) is not a valid range.
    template <class T>
    T pick(const std::vector<T>& list)
    {
        return list[static_cast<std::size_t>(uniform(0, static_cast<int>(list.size()) - 1))];
    }

    // The root can be selected too, so the selection commands also meet the case in which copying
    // and deleting do nothing.
    void select_randomly()
    {
        for (model* m : tree()) m->set_select(chance(30));
    }
    void deselect_all()
    {
        for (model* m : tree()) m->set_select(false);
    }

    void insert_new()
    {
        model* parent = any_model();
        const std::string name = "m" + std::to_string(next_name++);
        model* fresh = chance(50) ? static_cast<model*>(new group_model()) : new element_model(random_values());
        fresh->set_name(name);
        fresh->set_transform_matrix(random_matrix());
        // The group opens only after the name and matrix are set on the still unattached model.
        // Adding it to the document and linking it then form one undo step.
        history_grouping_scope group("insert");
        doc().add_data(fresh);
        parent->insert_child(uniform(0, parent->child_count()), fresh);
    }

    void move()
    {
        model* m = any_but_root();
        if (!m) return;
        std::vector<model*> targets;
        for (model* t : tree()) {
            // Moving a model below itself is refused by move_model, so such targets are left out.
            // The root always remains a target, because m is never the root, and the list is
            // therefore never empty.
            if (t != m && !t->is_descendant_of(m)) targets.push_back(t);
        }
        model* target = pick(targets);
        move_model(m, target, uniform(0, target->child_count()));
    }

    void compose()
    {
        std::vector<element_model*> candidates = element_models();
        if (candidates.size() < 2) return;
        std::shuffle(candidates.begin(), candidates.end(), rng);
        // Takes two or three models but no more than there are: with exactly two candidates the
        // range is 2 to 2.
        candidates.resize(static_cast<std::size_t>(uniform(2, std::min<int>(3, static_cast<int>(candidates.size())))));
        history_grouping_scope group("compose");
        try {
            compose_models(std::vector<model*>(candidates.begin(), candidates.end()));
        } catch (const std::invalid_argument&) {
            // A model listed with its ancestor is refused before anything changes.
        }
    }

    void divide()
    {
        std::vector<element_model*> candidates = element_models();
        if (candidates.empty()) return;
        element_model* m = pick(candidates);
        // Each element is set either way, so selections left from earlier steps do not matter. If
        // none ends up selected, divide_model returns null and the step records nothing.
        for (int i = 0; i < static_cast<int>(m->values().size()); ++i) m->select_element(i, chance(50));
        divide_model(m);
    }

    void reset_selected_matrices()
    {
        select_randomly();
        reset_matrix_of_selections();
        deselect_all();
    }

    void copy_or_delete_selection()
    {
        select_randomly();
        // The limit is tested before copying, so a tree of 99 models can still grow past 100 in
        // this step; after that only deletions are made here.
        if (chance(50) && model::count() < copy_limit)
            copy_selected_models();
        else
            delete_selected_models();
        deselect_all();
    }

    void random_step()
    {
        // Inserting has three of the twelve numbers and every other operation one, which works
        // against the deletions emptying the tree.
        switch (uniform(0, 11)) {
        case 0:
        case 10:
        case 11: insert_new(); break;
        case 1: move(); break;
        case 2: if (model* m = any_but_root(); m && model::count() < copy_limit) copy_model(m); break;
        case 3: if (model* m = any_but_root()) delete_model(m); break;
        case 4: compose(); break;
        case 5: divide(); break;
        case 6: reset_selected_matrices(); break;
        case 7: any_model()->set_transform_matrix(random_matrix()); break;
        case 8: if (model* m = any_but_root()) m->set_visible(!m->visible()); break;
        case 9: copy_or_delete_selection(); break;
        }
    }
};

TEST_P(model_tree_random_test, undo_to_the_start_and_redo_to_the_end_reproduce_every_state)
{
    for (int i = 0; i < 6; ++i) insert_new();
    // The six starting models are cleared from the history, so states[0] is the tree holding them
    // and the undo loop ends there.
    hist().clear();

    // states[k] is the tree after k recorded steps.
    std::vector<std::string> states{tree_dump()};
    for (int step = 0; step < steps_per_run; ++step) {
        // The index tells whether the step was recorded: it grows by one for a recorded step and
        // stays for one that found nothing to do or was refused.
        const int before = hist().index();
        random_step();
        ASSERT_LE(hist().index(), before + 1) << "every operation is one undo step";
        if (hist().index() == before + 1)
            states.push_back(tree_dump());
        else
            ASSERT_EQ(tree_dump(), states.back()) << "an operation that records nothing changes nothing";
    }
    // Also fails if the history dropped old records during the run, in which case undo could not
    // reach states[0].
    ASSERT_EQ(hist().count(), static_cast<int>(states.size()) - 1);

    // With three states there are two records: the first undo must give states[1] and the second
    // states[0]. One more undo has to report that nothing is left.
    for (int k = static_cast<int>(states.size()) - 2; k >= 0; --k) {
        ASSERT_TRUE(hist().undo());
        ASSERT_EQ(tree_dump(), states[static_cast<std::size_t>(k)]) << "after undoing back to state " << k;
    }
    EXPECT_FALSE(hist().undo());
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(hist().redo());
        ASSERT_EQ(tree_dump(), states[k]) << "after redoing up to state " << k;
    }
    EXPECT_FALSE(hist().redo());
}

INSTANTIATE_TEST_SUITE_P(seeds, model_tree_random_test, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u),
                         [](const ::testing::TestParamInfo<unsigned int>& info) {
                             return "seed_" + std::to_string(info.param);
                         });

} // namespace
} // namespace pelarn::test
