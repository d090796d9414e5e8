// The check every int parameter of the scripting modules passes: a number outside the
// 32-bit range raises OverflowError, at either edge and where cutting it to 32 bits
// would leave a small, plausible number (2**32+1 would become 1); a str TypeError.
#pragma once
#include <string>

#include <gtest/gtest.h>

namespace pelarn::test {

// `statement` holds "{}" where the number goes; `raised_by` gives "<type>: <message>"
// of what a statement raises.
template <class RaisedBy>
void expect_integer_argument_errors(const std::string& statement, RaisedBy raised_by)
{
    const auto raised_with = [&](const std::string& number) {
        std::string filled = statement;
        filled.replace(filled.find("{}"), 2, number);
        return raised_by(filled);
    };
    for (const char* number : {"2**31", "-2**31-1", "2**32+1", "2**64", "-2**64"}) {
        const std::string raised = raised_with(number);
        EXPECT_EQ(raised.substr(0, 15), "OverflowError: ") << number << ": " << raised;
        EXPECT_NE(raised.find("outside the range of the integer argument"), std::string::npos) << raised;
    }
    EXPECT_EQ(raised_with("'1'").substr(0, 11), "TypeError: ");
}

} // namespace pelarn::test
