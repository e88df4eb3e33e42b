/*
 * Looks up the Claude session category's style and resolves its tint against the palette.
 */
#include "AppUI/Views/ClaudeLook.h"

#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/Look.h"

namespace ruvo::ClaudeLook {

QColor tint(const QPalette& palette, Language language) {
    return Look::tint(CategoryStyle::of(claudeSessionCategory, language).tint, palette);
}

} // namespace ruvo::ClaudeLook
