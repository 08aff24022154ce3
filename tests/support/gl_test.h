// A GoogleTest fixture for tests that draw for real: a hidden window's GL context and an
// initialised renderer. Without a context the test fails when it runs under its own Xvfb
// (bz_add_gl_test sets BZ_GL_REQUIRED: a context should have opened there); elsewhere it
// is skipped, and ctest reports it as skipped, not passed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/window_platform.h"
#include "engine/render/renderer.h"

namespace bz::test {

inline bool GlRequired() {
    const char* v = std::getenv("BZ_GL_REQUIRED");
    return v && *v && std::string(v) != "0";
}

// Ends the test when no GL context or display could be had: a failure or a skip (above).
#define BZ_GL_UNAVAILABLE(why)                   \
    do {                                         \
        if (::bz::test::GlRequired()) FAIL() << why; \
        GTEST_SKIP() << why;                     \
    } while (0)

// A hidden 64 x 64 window with a current GL context; null, with the reason in error, when
// none could be had (the caller ends its test with BZ_GL_UNAVAILABLE).
inline std::unique_ptr<GlWindow> OpenHiddenWindow(std::string& error) {
    WindowOptions hidden;
    hidden.visible = false;
    hidden.width = 64;
    hidden.height = 64;
    Result<std::unique_ptr<GlWindow>> window = GlWindow::Create(hidden);
    error = window.message();
    return window ? std::move(*window) : nullptr;
}

class GlTest : public ::testing::Test {
protected:
    // A derived SetUp calls this first and returns when IsSkipped() (or a failure) says so.
    void SetUp() override {
        std::string error;
        window = OpenHiddenWindow(error);
        if (!window) BZ_GL_UNAVAILABLE("no GL context: " << error);
        ASSERT_EQ(renderer.Init().message(), "");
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
