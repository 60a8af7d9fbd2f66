#include "platform/linux/links/LinkText.h"

#include "core/Url.h"
#include "core/UrlStandard.h"

namespace quarn::LinkText {

std::optional<std::string> read(std::string_view text, Refusal* why)
{
    auto link = UrlStandard::href(text);
    // What browsers write is a link the program reads; one that were not
    // would be refused rather than handed on unread.
    if (link && !Url::parse(*link))
        link.reset();
    Refusal refusal = Refusal::notALink;
    if (link && link->size() > maxLinkLength) {
        link.reset();
        refusal = Refusal::tooLong;
    }
    if (!link && why)
        *why = refusal;
    return link;
}

} // namespace quarn::LinkText
