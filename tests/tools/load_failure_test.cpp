// What soundcheck says when the module does not load. The side-by-side
// failure cannot be made to happen here (Wine only warns about a missing
// assembly), so the text is checked for the error codes themselves.
#include <gtest/gtest.h>

#include "load_failure.h"

namespace {

TEST(LoadFailure, GivesTheErrorInWordsAndNamesSimConnectForSideBySideErrors) {
    struct Case {
        DWORD error;
        bool namesSimConnect;
    };
    const Case cases[] = {
        {ERROR_MOD_NOT_FOUND, false},
        {ERROR_BAD_EXE_FORMAT, false},
        {ERROR_SXS_CANT_GEN_ACTCTX, true},  // 14001
        {14000, true},
        {13999, false},
        {15000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::string text = LoadFailureText("C:\\sim\\Varnek_Q7T2.dll", c.error);
        std::string words = WindowsErrorText(c.error);
        EXPECT_FALSE(words.empty());
        EXPECT_EQ(0u, text.find("soundcheck: cannot load C:\\sim\\Varnek_Q7T2.dll: " + words + " (error " +
                                std::to_string(c.error) + ")\n"))
            << text;
        EXPECT_EQ(c.namesSimConnect, text.find("SimConnect, which is not installed") != std::string::npos) << text;
    }
}

}  // namespace
