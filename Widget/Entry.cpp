/*
 * Builds the preview and placeholder entry on first use and returns that same object on every
 * later call.
 */
#include "Widget/Entry.h"

namespace ruvo {

const Entry& Entry::sample() {
    // A function-local static is initialised exactly once, so its dates stay fixed at the moment
    // of the first call.
    static const Entry entry = [] {
        const Date now = Date::now();
        // before(5400) gives the date 5400 seconds (an hour and a half) before that moment.
        const auto before = [now](double seconds) { return Date{now.secondsSince1970 - seconds}; };
        Entry sample;
        sample.date = now;
        sample.appStatus = SharedStore::AppStatus::running;
        sample.sortOrder = WidgetSortOrder::category;
        sample.snapshot.updatedAt = now;
        // Three items are running and two are stopped. The running ones carry ports and dates from
        // before().
        sample.snapshot.items = {
            WidgetItem("a", "my-api (dev)", "node", true, std::nullopt, 3000, before(5400)),
            WidgetItem("b", "web (dev)", "node", true, std::nullopt, 5173, before(600)),
            WidgetItem("c", "postgres", "database", false),
            WidgetItem("d", "py-svc (uvicorn)", "server", true, std::nullopt, 8000, before(60)),
            WidgetItem("e", "cache (shop)", "docker", false),
        };
        sample.snapshot.groups = {WidgetGroup("group:x", "Trabalho", 3, 2, true)};
        sample.snapshot.sessions = {
            WidgetSession("s1", "Ajustar o widget", "ruvo", WidgetSession::State::needsApproval),
            WidgetSession("s2", "Migração do banco", "my-api", WidgetSession::State::working),
        };
        return sample;
    }();
    return entry;
}

} // namespace ruvo
