#pragma once

#include "Base/LatestSignal.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace ruvo {

class DetectionContext;

enum class ProviderEvent { changed };

class ProviderError : public std::exception {
public:
    enum class Kind { launchFailed, notRunning, missingLaunchSpec, unsupported };

    static ProviderError launchFailed(std::string message) {
        return ProviderError(Kind::launchFailed, std::move(message));
    }
    static ProviderError notRunning() { return ProviderError(Kind::notRunning); }
    static ProviderError missingLaunchSpec() { return ProviderError(Kind::missingLaunchSpec); }
    static ProviderError unsupported() { return ProviderError(Kind::unsupported); }

    Kind kind() const { return kind_; }
    // The launch failure's message; empty for the other kinds.
    const std::string& message() const { return message_; }
    const char* what() const noexcept override;

    bool operator==(const ProviderError& other) const { return kind_ == other.kind_ && message_ == other.message_; }

private:
    explicit ProviderError(Kind kind, std::string message = {}) : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

using ProviderEvents = LatestSignal<ProviderEvent>;

// Every source of items. The calls block; the application runs them off its main thread.
// Implementations guard their own state and hold no lock across a wait or a call out.
class ProcessProvider {
public:
    virtual ~ProcessProvider() = default;

    // Constant for the provider's life; read without waiting for the provider.
    virtual ProcessCategory category() const = 0;
    // The provider's own type name, the id that routes its items ("NodeProvider", ...).
    virtual std::string typeName() const = 0;
    // The items found in this refresh; may throw (the registry treats that as no items).
    virtual std::vector<DetectedItem> detect(const DetectionContext& context) = 0;
    // Throw ProviderError.
    virtual void start(const DetectedItem& item) = 0;
    virtual void stop(const DetectedItem& item, bool force) = 0;
    // Announcements of changes outside a refresh. The default is a stream that is already finished.
    virtual std::shared_ptr<ProviderEvents> events() const;
};

} // namespace ruvo
