#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

/** Runs a test in a process whose locale writes a decimal comma, as a host
    does that runs under a German or French desktop and switches the C
    library to the user's locale; restores the previous locales afterwards. */
class CommaLocale : public ::testing::Test
{
protected:
    static constexpr const char* localeName = "de_DE.UTF-8";

    void SetUp() override
    {
        previousCLocale = std::setlocale (LC_ALL, nullptr);
        ASSERT_NE (std::setlocale (LC_ALL, localeName), nullptr)
            << localeName << " is not installed (scripts/setup installs locales-all)";
        ASSERT_STREQ (std::localeconv()->decimal_point, ",") << "the test's locale has no decimal comma";
    }

    void TearDown() override
    {
        std::locale::global (previousCppLocale);
        std::setlocale (LC_ALL, previousCLocale.c_str());
    }

    /** Also switches the C++ library's global locale, as some hosts do. */
    void switchCppLocaleToo() { std::locale::global (std::locale (localeName)); }

private:
    std::string previousCLocale;
    std::locale previousCppLocale;
};
