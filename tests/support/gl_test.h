// A GoogleTest fixture for tests that draw for real: a hidden window's GL context and an
// initialised renderer. Without a display the test is skipped, not failed (the gl tests
// run under xvfb-run; see bz_add_gl_test).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/window_platform.h"
#include "engine/render/renderer.h"

namespace bz::test {

class GlTest : public ::testing::Test {
protected:
    // A derived SetUp calls this first and returns when IsSkipped() (or a failure) says so.
    void SetUp() override {
        WindowOptions hidden;
        hidden.visible = false;
        hidden.width = 64;
        hidden.height = 64;
        std::string error;
        window = GlWindow::Create(hidden, &error);
        if (!window) GTEST_SKIP() << "no GL context: " << error;
        ASSERT_TRUE(renderer.Init(&error)) << error;
    }
    // The renderer's GL objects go while the context is still current.
    void TearDown() override {
        if (window) renderer.Release();
    }
    // SetUp ended early (skipped or failed): the derived SetUp should stop too.
    bool NotReady() const { return IsSkipped() || HasFatalFailure(); }

    std::unique_ptr<GlWindow> window;
    Renderer renderer;
};

}  // namespace bz::test
