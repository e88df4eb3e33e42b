#pragma once

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

namespace ruvo {

class AppModel;
class ViewContext;

// Which container of views (the popover, the desktop panel) started the inline edit of a name that the model holds
// now. Both show the same rows: a name field that opened in each would take the keyboard from the window the user
// works in, and the focus it lost would end the edit in both. A view that starts an edit claims it while it asks
// the model; the field then opens in that container alone. An edit that nobody claimed opens wherever its row is.
// One per model, made at its first use. Main thread only.
class RenameOrigin : public QObject {
    Q_OBJECT
public:
    static RenameOrigin& of(AppModel& model);

    // While it lives, an edit that the model starts belongs to the container of `context`.
    class Claim {
    public:
        explicit Claim(ViewContext& context);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        RenameOrigin& origin_;
        QPointer<const ViewContext> previous_;
        std::optional<std::string> before_;
    };

    // Whether the edit of `id` opens its field in the container of `context`.
    bool opensIn(const ViewContext& context, const std::string& id);

private:
    explicit RenameOrigin(AppModel& model);

    struct Owner {
        std::string id;
        QPointer<const ViewContext> container;
    };

    AppModel& model_;
    QPointer<const ViewContext> claiming_;
    std::optional<Owner> owner_;
};

} // namespace ruvo
