#pragma once
// The interface tests' App: a new drawing with fake platform services, an
// empty folder of the test's own for what it writes, and the dialogs it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_core/tests/test_folder.hpp"

namespace quillmere::app::testing {

// A new drawing's App whose platform services are fakes; services, when
// given, is set to point at them.
inline App fake_app(FakeServices** services = nullptr) {
    App app = new_app();
    auto fake = std::make_unique<FakeServices>();
    if (services) *services = fake.get();
    app.services = std::move(fake);
    return app;
}

using core::fixtures::test_folder;

class AppTest : public ::testing::Test {
protected:
    AppTest() : folder(test_folder()) {
        app = fake_app(&services);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~AppTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    template <class D>
    D* shown_dialog() {
        return app.shown_dialog ? std::get_if<D>(&*app.shown_dialog) : nullptr;
    }
    template <class D>
    D* next_dialog() {
        return app.next_dialog ? std::get_if<D>(&*app.next_dialog) : nullptr;
    }

    const std::filesystem::path folder;
    FakeServices* services = nullptr;
    App app;
};

}  // namespace quillmere::app::testing
