// A test fixture with a private temporary folder, removed after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "temp_dir_support.h"

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_tmp.Path().empty());
        m_dir = m_tmp.Path();
    }

    test_support::TempDir m_tmp;
    std::string m_dir;
};
