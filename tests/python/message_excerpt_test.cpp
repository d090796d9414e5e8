// A name of 200 kB reaches every door a script can reach, and each refusal it
// meets quotes the name as an excerpt, the binding's own refusal of a call's
// arguments too: the message stays short, under 1,000 characters (a name quoted
// whole took the window minutes to show), and still shows how the name starts, so
// that the user knows which object is meant.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

const char* const prepare_doors = R"(
import os, pelarn_api as P
d = P.get_document()
folder = FOLDER
NAME = 'start of the name ' + 'n' * 200000

# A native document with a mesh of that name whose name property is a bad escape.
m = P.polygon_mesh.new()
m.name = NAME
good = os.path.join(folder, 'good.pelarn')
d.save(good)
with open(good, encoding='utf-8') as f:
    text = f.read()
plain = '<property name="name">' + NAME + '</property>'
assert plain in text
with open(os.path.join(folder, 'bad.pelarn'), 'w', encoding='utf-8') as f:
    f.write(text.replace(plain, '<property name="name" form="bytes">' + NAME + '%</property>'))
d.init()

# An MQO file whose object of that name has a value the reader refuses.
with open(os.path.join(folder, 'bad.mqo'), 'w', encoding='utf-8') as f:
    f.write('Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nObject "' + NAME +
            '" {\r\n\tmirror_axis 9\r\n}\r\nEof\r\n')

)";

// A door, what a script does there, and how the quoted text starts: the name itself,
// or the folder of a file named with it.
struct door_case {
    const char* door;
    const char* statement;
    const char* start;
};

void PrintTo(const door_case& c, std::ostream* os) { *os << c.door; }

class message_excerpt_test : public script_application_test, public ::testing::WithParamInterface<door_case> {};

TEST_P(message_excerpt_test, a_refusal_quoting_a_huge_name_stays_short_and_shows_its_start)
{
    const std::string folder = make_temp_dir("pelarn-message-excerpt");
    std::string script = std::string(prepare_doors) + R"(
try:
    STATEMENT
    print('no refusal')
except Exception as e:
    message = str(e)
    print(len(message) < 1000, START in message, message[:60] if len(message) < 1000 else len(message))
)";
    script.replace(script.find("FOLDER"), 6, "'" + folder + "'");
    script.replace(script.find("STATEMENT"), 9, GetParam().statement);
    script.replace(script.find("START"), 5, GetParam().start);
    const script_result r = run(script);
    EXPECT_EQ(r.out.substr(0, 10), "True True ") << r.out << r.err;
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(doors, message_excerpt_test, ::testing::Values(
    door_case{"native_load", "d.load(os.path.join(folder, 'bad.pelarn'))", "'\"start of the name nnnn'"},
    door_case{"native_save", "d.save(os.path.join(folder, NAME + '.pelarn'))", "'\"' + folder + '/star'"},
    door_case{"import", "d.import_other_file(os.path.join(folder, 'bad.mqo'))", "'\"start of the name nnnn'"},
    door_case{"script_refusal", "P.image(2, 2).save(os.path.join(folder, NAME + '.png'))", "folder + '/star'"},
    // Calls no overload takes: the binding's refusal quotes each argument it shows as an excerpt.
    door_case{"refused_function_argument", "P.get_document(NAME)", "\"'start of the name nnnn\""},
    door_case{"refused_constructor_argument", "P.image(NAME, 2)", "\"'start of the name nnnn\""},
    door_case{"refused_keyword_argument", "P.image(2, 2).scale(1, height=NAME)", "\"height='start of the name nnnn\""}),
    [](const ::testing::TestParamInfo<door_case>& info) { return std::string(info.param.door); });

} // namespace
} // namespace pelarn::test
