#pragma once
// A module's side of its entries (base/module.h): the answer the work
// gives, or its failure, put into the reply, and nothing thrown out.

#include "base/module.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tallimer {

// A failure with a status of the module's own (kModuleOwnFailure and up).
class ModuleFailure : public std::runtime_error {
public:
    ModuleFailure(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

namespace detail {

// What a reply points into, kept until the release entry frees it.
struct HeldAnswer {
    std::string data;
    std::string message;
};

inline void Fail(TallimerReply* reply, int status, const char* message) noexcept
{
    reply->status = status;
    try {
        auto* held = new HeldAnswer{{}, message};
        reply->owner = held;
        reply->message = held->message.data();
        reply->messageSize = held->message.size();
    } catch (...) {
        // No room for the message either: the status says what happened.
        reply->status = kModuleOutOfMemory;
    }
}

} // namespace detail

// Fills reply with the record work() gives back; when work throws, with a
// ModuleFailure's status and message, kModuleOutOfMemory and
// outOfMemory for std::bad_alloc, and kModuleFailed with the message of
// any other exception.
template <class Work>
void Answer(TallimerReply* reply, Work&& work, const char* outOfMemory) noexcept
{
    *reply = TallimerReply{kModuleDone, nullptr, 0, nullptr, 0, nullptr};
    try {
        auto* held = new detail::HeldAnswer{std::forward<Work>(work)(), {}};
        reply->owner = held;
        reply->data = held->data.data();
        reply->size = held->data.size();
    } catch (const ModuleFailure& failure) {
        detail::Fail(reply, failure.status(), failure.what());
    } catch (const std::bad_alloc&) {
        detail::Fail(reply, kModuleOutOfMemory, outOfMemory);
    } catch (const std::exception& error) {
        detail::Fail(reply, kModuleFailed, error.what());
    } catch (...) {
        detail::Fail(reply, kModuleFailed, "unknown failure");
    }
}

// What a module's release entry does.
inline void ReleaseAnswer(TallimerReply* reply) noexcept
{
    delete static_cast<detail::HeldAnswer*>(reply->owner);
    *reply = TallimerReply{kModuleDone, nullptr, 0, nullptr, 0, nullptr};
}

} // namespace tallimer
