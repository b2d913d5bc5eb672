#include "quillmere_app/shell/job_thread.hpp"

#include <cxxabi.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace quillmere::app {
namespace {

thread_local std::string t_thread_name;
thread_local bool t_worker = false;

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

std::string kernel_name(std::string_view name) { return std::string(name.substr(0, 15)); }

// glibc ends a thread by unwinding with no exception object behind it, so
// the reference its catch binds is null: the sanitizer's null check must not
// take that for a fault.
extern "C" __attribute__((no_sanitize("null"))) void* thread_entry(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    t_thread_name = start->name;
    t_worker = true;
    pthread_setname_np(pthread_self(), kernel_name(start->name).c_str());
    std::function<void()> body = std::move(start->body);
    start.reset();
    // An exception that leaves a job ends the job alone, as its internal
    // failures do: the unwinding has closed its channel, and its owner sees
    // a job that stopped.
    try {
        body();
    } catch (const abi::__forced_unwind&) {
        throw;  // the thread's own end
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Quillmere: a background job stopped: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Quillmere: a background job stopped\n");
    }
    return nullptr;
}

}  // namespace

std::string_view current_thread_name() { return t_thread_name; }
bool on_worker_thread() { return t_worker; }

void name_thread(std::thread& thread, std::string_view name) {
    pthread_setname_np(thread.native_handle(), kernel_name(name).c_str());
}

std::expected<void, std::string> spawn_named_thread(std::string name, std::function<void()> body) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(body)});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, thread_entry, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) return std::unexpected(std::string(std::strerror(error)));
    start.release();  // the thread owns it now
    return {};
}

}  // namespace quillmere::app
