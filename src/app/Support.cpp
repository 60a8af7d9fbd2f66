#include "app/Support.h"

#include "platform/Mail.h"

#include <string>

namespace quarn {

const std::optional<Url>& supportURL()
{
    static const std::optional<Url> url = Url::parse("mailto:" + std::string(supportAddress));
    return url;
}

void writeToSupport(Mail* mail, std::function<void(bool)> done)
{
    if (!mail)
        return done(false);
    Mail::Message message;
    message.recipients.emplace_back(supportAddress);
    mail->compose(message, std::move(done));
}

} // namespace quarn
