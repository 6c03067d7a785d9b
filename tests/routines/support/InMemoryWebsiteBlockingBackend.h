/*
 * An in-memory test double for the observing, routine-writing and onboarding interfaces the
 * routine store depends on. Each observe call writes "open <query> <token>" to a shared journal
 * and stores a Query holding the store's callback, so a test can deliver or fail it later. It
 * returns an Observation that writes "cancel <query>" when cancelled. Each write method builds a
 * Write, appends it to writes, and then awaits ScriptedMutations::answer under the write's name,
 * which a test can hold, release or script to fail. The interface methods are const, so all
 * recorded state is mutable. ObserverOnlyBackend exposes only the observing half, forwarding to a
 * wrapped backend.
 */
#pragma once

#include "account/AccountOnboardingControlling.h"
#include "account/WebsiteBlockingDataObserving.h"
#include "account/WebsiteRoutineControlling.h"
#include "platform/async/MainActor.h"

#include "support/ScriptedMutations.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::testing {

// The routine store's backend in memory: every open and cancel of a query in
// one journal, results delivered when a test says so, writes recorded and
// answered with a scripted failure or, while held, not until released.
class InMemoryWebsiteBlockingBackend final : public WebsiteBlockingDataObserving,
                                             public WebsiteRoutineControlling,
                                             public AccountOnboardingControlling {
public:
    // One per open. It keeps the token and callback so a test can answer the query after the store
    // has opened it.
    template <class Value>
    struct Query {
        std::string tokenRawValue{};
        OnUpdate<Value> onUpdate{};

        // Calls the store's callback synchronously on the caller's thread; the store decides when
        // the value takes effect.
        void deliver(Value value) { onUpdate(std::move(value)); }
        // Sends the error as the unexpected alternative of the callback's argument.
        void fail(std::exception_ptr error) { onUpdate(std::unexpected(std::move(error))); }
    };

    // One record type for all four writes. Fields a write does not use stay default, so an
    // expected Write must leave them default too.
    struct Write {
        std::string name{};
        std::string tokenRawValue{};
        std::string id{};
        std::optional<MacRoutineDraft> draft{};
        std::optional<std::string> blocklistName{};
        std::vector<std::string> strings{};  // urls, or blocklist ids
        std::vector<std::string> selectedFilters{};

        bool operator==(const Write&) const = default;
    };

    // The scripted answers are bound to the actor's context, so released or failed writes resume
    // on the main actor.
    explicit InMemoryWebsiteBlockingBackend(platform::MainActor& mainActor) : mutations(mainActor.context()) {}

    mutable ScriptedMutations mutations;

    // Each observe passes the query name that appears in the journal lines openAll and cancelAll
    // spell out.
    std::shared_ptr<FocusSessionObservation> observeBlocklists(
        const AuthToken& token, OnUpdate<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const override {
        return open(blocklistQueries, "blocked_lists:getBlocklists", token, std::move(onUpdate));
    }
    std::shared_ptr<FocusSessionObservation> observeFilters(
        const AuthToken& token, OnUpdate<std::vector<WebsiteFilter>> onUpdate) const override {
        return open(filterQueries, "filters:getFilters", token, std::move(onUpdate));
    }
    std::shared_ptr<FocusSessionObservation> observeScheduledSessions(
        const AuthToken& token,
        OnUpdate<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const override {
        return open(routineQueries, "scheduled_sessions:getScheduledSessions", token, std::move(onUpdate));
    }
    std::shared_ptr<FocusSessionObservation> observeUserSettings(
        const AuthToken& token, OnUpdate<std::optional<WebsiteBlockingUserSettings>> onUpdate) const override {
        return open(settingsQueries, "user_settings:getUserSettings", token, std::move(onUpdate));
    }

    // Each write records first and then awaits its scripted answer, so a held or failing write is
    // still listed.
    boost::asio::awaitable<void> updateScheduledSession(AuthToken token, std::string routineId,
                                                        MacRoutineDraft draft) const override {
        Write write{.name = "scheduled_sessions:updateScheduledSession",
                    .tokenRawValue = token.rawValue,
                    .id = routineId,
                    .draft = draft};
        co_await record(std::move(write));
    }
    boost::asio::awaitable<void> updateBlocklist(AuthToken token, std::string blocklistId, std::string name,
                                                 std::vector<std::string> siteURLs,
                                                 std::vector<std::string> filterIds) const override {
        // The name always arrives as a string, so blocklistName is set on every blocklist write.
        Write write{.name = "blocked_lists:updateBlocklist",
                    .tokenRawValue = token.rawValue,
                    .id = blocklistId,
                    .blocklistName = name,
                    .strings = siteURLs,
                    .selectedFilters = filterIds};
        co_await record(std::move(write));
    }
    boost::asio::awaitable<void> updateFocusSessionBlocklists(AuthToken token, std::string sessionId,
                                                              std::vector<std::string> blocklistIds) const override {
        Write write{.name = "focus_sessions:updateFocusSessionBlocklists",
                    .tokenRawValue = token.rawValue,
                    .id = sessionId,
                    .strings = blocklistIds};
        co_await record(std::move(write));
    }
    // Only the name and token are recorded; the other fields stay default.
    boost::asio::awaitable<void> ensureOnboardingProvisioned(AuthToken token) const override {
        Write write{.name = "user_settings:ensureOnboardingProvisioned", .tokenRawValue = token.rawValue};
        co_await record(std::move(write));
    }

    // "open <query> <token>" and "cancel <query>", in the order they happened.
    mutable std::vector<std::string> journal;
    // Appended before the answer is awaited, so a write still suspended in a hold already appears
    // here.
    mutable std::vector<Write> writes;
    // Queries are never removed, cancelled ones included. Index n is the nth start's query, which
    // lets a test answer a query the store has since cancelled.
    mutable std::vector<std::shared_ptr<Query<std::optional<std::vector<WebsiteBlocklist>>>>> blocklistQueries;
    mutable std::vector<std::shared_ptr<Query<std::vector<WebsiteFilter>>>> filterQueries;
    mutable std::vector<std::shared_ptr<Query<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>>>
        routineQueries;
    mutable std::vector<std::shared_ptr<Query<std::optional<WebsiteBlockingUserSettings>>>> settingsQueries;

private:
    // Keeps a reference to the backend's journal and so must not outlive the backend.
    class Observation final : public FocusSessionObservation {
    public:
        Observation(std::vector<std::string>& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
        // Writes the cancel line each time it is called.
        void cancel() override { journal_.push_back("cancel " + name_); }

    private:
        std::vector<std::string>& journal_;
        std::string name_;
    };

    // Appends to the journal, stores the query and returns its observation, in that order, so the
    // journal lists opens in call order.
    template <class Value>
    std::shared_ptr<FocusSessionObservation> open(std::vector<std::shared_ptr<Query<Value>>>& queries,
                                                  const std::string& name, const AuthToken& token,
                                                  OnUpdate<Value> onUpdate) const {
        journal.push_back("open " + name + " " + token.rawValue);
        queries.push_back(std::make_shared<Query<Value>>(Query<Value>{token.rawValue, std::move(onUpdate)}));
        return std::make_shared<Observation>(journal, name);
    }

    // The name is copied before write is moved into writes, because it is still needed to look up
    // the scripted answer.
    boost::asio::awaitable<void> record(Write write) const {
        const std::string name = write.name;
        writes.push_back(std::move(write));
        co_await mutations.answer(name);
    }
};

// Observes only: the store must fall back to the unavailable controllers.
class ObserverOnlyBackend final : public WebsiteBlockingDataObserving {
public:
    // Forwards each observation to the wrapped backend, so its journal and query lists still
    // record them; it implements no writing or onboarding interface.
    explicit ObserverOnlyBackend(std::shared_ptr<InMemoryWebsiteBlockingBackend> backend)
        : backend_(std::move(backend)) {}

    std::shared_ptr<FocusSessionObservation> observeBlocklists(
        const AuthToken& token, OnUpdate<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const override {
        return backend_->observeBlocklists(token, std::move(onUpdate));
    }
    std::shared_ptr<FocusSessionObservation> observeFilters(
        const AuthToken& token, OnUpdate<std::vector<WebsiteFilter>> onUpdate) const override {
        return backend_->observeFilters(token, std::move(onUpdate));
    }
    std::shared_ptr<FocusSessionObservation> observeScheduledSessions(
        const AuthToken& token,
        OnUpdate<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const override {
        return backend_->observeScheduledSessions(token, std::move(onUpdate));
    }
    std::shared_ptr<FocusSessionObservation> observeUserSettings(
        const AuthToken& token, OnUpdate<std::optional<WebsiteBlockingUserSettings>> onUpdate) const override {
        return backend_->observeUserSettings(token, std::move(onUpdate));
    }

private:
    std::shared_ptr<InMemoryWebsiteBlockingBackend> backend_;
};

}  // namespace tidewell::testing
