#pragma once

#include "Base/Localization.h"

#include <memory>
#include <string>
#include <string_view>

namespace ruvo {

// Orders names the way the desktop's file browser lists them: by the language's collation, letter
// case aside, with runs of digits compared by their value ("web 2" before "web 10"). Not for use
// from several threads at once.
class NameCollator {
public:
    explicit NameCollator(Language language);
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

    // Bytes whose plain order is the collation order; equal keys for names the collation does not
    // tell apart. Cheaper than comparing when one name takes part in many comparisons.
    std::string sortKey(std::string_view name) const;
    // Negative, zero or positive.
    int compare(std::string_view a, std::string_view b) const;

private:
    struct Collator;
    std::unique_ptr<Collator> collator_;
};

} // namespace ruvo
