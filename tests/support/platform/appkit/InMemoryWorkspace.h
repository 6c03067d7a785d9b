/*
 * Fakes of a workspace and its running applications. The workspace keeps launched applications in
 * launch order, reports them as RunningApplication, records opened URLs, and runs its activation
 * observers only when a test calls activateApplication. Each application exposes public fields
 * through which a test sets how hiding behaves and reads back the hide and terminate requests it
 * received.
 */
#pragma once

#include "platform/appkit/Workspace.h"

#include <map>

namespace tidewell::platform {

// Records every request; a test decides whether hiding works.
class InMemoryRunningApplication final : public RunningApplication {
public:
    explicit InMemoryRunningApplication(std::optional<std::string> bundleId) : identifier(std::move(bundleId)) {}

    std::optional<std::string> bundleIdentifier() const override { return identifier; }
    bool isTerminated() const override { return terminated; }
    // hidingOffered is reported as is and does not affect what hide does.
    bool offersHiding() const override { return hidingOffered; }
    bool hide() override;
    bool terminate() override;

    std::optional<std::string> identifier;
    bool hidingOffered = true;
    // Decides both the result of hide and whether hidden becomes true.
    bool hideSucceeds = true;
    bool hidden = false;
    bool terminated = false;
    // Counts every call, successful or not.
    int hideRequests = 0;
    int terminateRequests = 0;
};

// A workspace whose applications and activations a test or preview controls.
class InMemoryWorkspace final : public Workspace {
public:
    std::shared_ptr<InMemoryRunningApplication> launch(std::optional<std::string> bundleIdentifier);
    void quit(const std::shared_ptr<RunningApplication>& application);
    // Runs every observer, as an activation of any application would.
    void activateApplication();

    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
    WorkspaceObserverToken addDidActivateApplicationObserver(std::function<void()> action) override;
    void removeObserver(WorkspaceObserverToken token) override;
    bool open(const URL& url) override;

    // Lets a test check that observers were removed, for example that the count returns to 0.
    std::size_t observerCount() const { return observers_.size(); }

    std::vector<URL> openedURLs;
    // Answer of every open; the URL is recorded either way.
    bool openSucceeds = true;

private:
    std::vector<std::shared_ptr<RunningApplication>> applications_;
    std::map<WorkspaceObserverToken, std::function<void()>> observers_;
    // Next observer token; 1 is the first one handed out.
    WorkspaceObserverToken nextToken_ = 1;
};

}  // namespace tidewell::platform
